#pragma once

// The history of measured snapshots of the startup disk.
//
// Every call is synchronous: it runs on the store's own thread, after the calls
// queued before it, and returns its result to the caller, who waits meanwhile
// (call from a worker thread, never the user interface's). Any thread may call
// at any time. Failures are DatabaseError values; rows that do not decode are
// left out of reads and handed back in StoreRead::unreadable.

#include "records/FolderSizes.h"
#include "records/StorageSnapshot.h"
#include "records/SystemFacts.h"
#include "store/DatabaseError.h"
#include "store/UnreadableRecord.h"
#include "support/Date.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

namespace korvane {

class SnapshotStore {
public:
    virtual ~SnapshotStore() = default;

    // Stores the snapshot with its measurements, folder sizes and system facts
    // in one transaction, and returns it with its new id (greater than every id
    // handed out before; the given id is ignored). When it has folder sizes,
    // those of the nearest earlier snapshot that has them are reduced
    // (FolderSizes::compacted). All or nothing.
    virtual std::expected<StorageSnapshot, DatabaseError>
    saveSnapshot(const StorageSnapshot& snapshot) = 0;

    // Every snapshot taken at or after `since` (all without a date), complete,
    // oldest first. A snapshot whose row or one of whose measurements does not
    // decode is left out whole; one whose folder sizes or system facts do not
    // decode is returned without them. Both are reported.
    virtual std::expected<StoreRead<std::vector<StorageSnapshot>>, DatabaseError>
    snapshots(std::optional<Date> since) = 0;

    // The newest readable snapshot; none in an empty history.
    virtual std::expected<StoreRead<std::optional<StorageSnapshot>>, DatabaseError>
    latestSnapshot() = 0;

    // Thins the history as of `now`: drive scans first (their deletions stand
    // even if the rest fails), then snapshots. Keeps every snapshot younger than
    // 30 days, the newest of each UTC day up to 365 days, and the newest of
    // each seven-day period (starting Thursdays 00:00 UTC) before that. A run
    // that deletes nothing writes nothing.
    virtual std::expected<void, DatabaseError> compact(Date now) = 0;

    // Adds or replaces the folder sizes of a stored snapshot and reduces those
    // of the nearest earlier snapshot that has them; in one transaction. Fails
    // (step, foreign key) when no snapshot has that id.
    virtual std::expected<void, DatabaseError> saveFolders(const FolderSizes& folders,
                                                           std::int64_t snapshotID) = 0;

    // Adds or replaces the system facts of a stored snapshot.
    virtual std::expected<void, DatabaseError> saveSystemFacts(const SystemFacts& facts,
                                                               std::int64_t snapshotID) = 0;
};

} // namespace korvane
