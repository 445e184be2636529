#pragma once

// The operation records of removals, for the history pages.
//
// Every call is synchronous: it runs on the store's own thread, after the calls
// queued before it, and returns its result to the caller, who waits meanwhile
// (call from a worker thread, never the user interface's). Any thread may call
// at any time. Failures are DatabaseError values; rows that do not decode are
// left out of reads and handed back in StoreRead::unreadable.

#include "records/OperationRecord.h"
#include "records/Uuid.h"
#include "store/DatabaseError.h"
#include "store/OperationJournal.h"
#include "store/UnreadableRecord.h"

#include <expected>
#include <vector>

namespace korvane {

class OperationStore : public OperationJournal {
public:
    // Newest requestedAt first (not by update or completion).
    virtual std::expected<StoreRead<std::vector<OperationRecord>>, DatabaseError> operations() = 0;
    // Deleting an id that is not stored succeeds.
    virtual std::expected<void, DatabaseError> deleteOperation(const Uuid& id) = 0;
    // Replaces the stored record of the same id, only when there is one:
    // false (nothing written) for a record that was deleted or never saved.
    // What happens to a finished record later (put back, its items deleted
    // from the Trash) goes through here, never bringing back a deleted one.
    virtual std::expected<bool, DatabaseError> updateOperation(const OperationRecord& record) = 0;
};

} // namespace korvane
