#pragma once

// Regrowth watches on cleaned recipes.
//
// Every call is synchronous: it runs on the store's own thread, after the calls
// queued before it, and returns its result to the caller, who waits meanwhile
// (call from a worker thread, never the user interface's). Any thread may call
// at any time. Failures are DatabaseError values; rows that do not decode are
// left out of reads and handed back in StoreRead::unreadable.

#include "records/RegrowthWatch.h"
#include "records/Uuid.h"
#include "store/DatabaseError.h"
#include "store/UnreadableRecord.h"

#include <expected>
#include <vector>

namespace korvane {

class WatchStore {
public:
    virtual ~WatchStore() = default;

    // Oldest createdAt first; equal dates keep the order the rows were read in.
    virtual std::expected<StoreRead<std::vector<RegrowthWatch>>, DatabaseError> watches() = 0;
    // Creates or replaces (by id).
    virtual std::expected<void, DatabaseError> saveWatch(const RegrowthWatch& watch) = 0;
    virtual std::expected<void, DatabaseError> deleteWatch(const Uuid& id) = 0;
};

} // namespace korvane
