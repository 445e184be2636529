#pragma once

// What the privacy page shows of the local history, and erasing it.
//
// Every call is synchronous: it runs on the store's own thread, after the calls
// queued before it, and returns its result to the caller, who waits meanwhile
// (call from a worker thread, never the user interface's). Any thread may call
// at any time. Failures are DatabaseError values; rows that do not decode are
// left out of reads and handed back in StoreRead::unreadable.

#include "store/DatabaseError.h"
#include "store/LocalDataStatistics.h"

#include <expected>

namespace korvane {

class LocalDataManaging {
public:
    virtual ~LocalDataManaging() = default;

    // Counts of snapshots, receipts, operations, alerts and watches, the oldest
    // snapshot's date, the database files' bytes and where they are.
    virtual std::expected<LocalDataStatistics, DatabaseError> statistics() = 0;

    // Deletes every stored record in one transaction (all or nothing), keeping
    // the schema and its version. A file database is then compacted so that
    // nothing erased stays readable in the database file or its write-ahead
    // log; a failure of that step is reported although the records are gone.
    // Ids handed out later stay above every id used before.
    virtual std::expected<void, DatabaseError> eraseAll() = 0;
};

} // namespace korvane
