#pragma once

// Where a journalled removal writes its operation record: before anything
// moves and after every change.
//
// Every call is synchronous: it runs on the store's own thread, after the calls
// queued before it, and returns its result to the caller, who waits meanwhile
// (call from a worker thread, never the user interface's). Any thread may call
// at any time. Failures are DatabaseError values; rows that do not decode are
// left out of reads and handed back in StoreRead::unreadable.

#include "records/OperationRecord.h"
#include "store/DatabaseError.h"

#include <expected>

namespace korvane {

class OperationJournal {
public:
    virtual ~OperationJournal() = default;

    // Creates or replaces (by id) the record. Returns only once the row is
    // committed (and, on a file database, on the disk).
    virtual std::expected<void, DatabaseError> saveOperation(const OperationRecord& record) = 0;
};

} // namespace korvane
