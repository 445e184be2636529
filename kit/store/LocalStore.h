#pragma once

// The local history: the one owner of the history database, serving every
// store interface. Built once per set of services, over the history file
// (onDisk) or, in Demo Mode, over an empty database in memory (inMemory).
//
// Threads: the store runs every operation on its own executor thread, one at
// a time, in the order they were called; a call blocks its caller until its
// operation has run (call from worker threads, never the user interface's).
// Operations never interleave, so no transaction spans two of them. Calls made
// from inside an operation on the executor thread run at once.
//
// Destroying the store finishes the operations already queued, then closes the
// connection; an in-memory history is lost then.
//
// A history whose schema version is newer than this program knows is opened
// as it is, without adding tables: reads work and every write fails with
// DatabaseError::Kind::newerSchema.
//
// An operation record saved in progress (preparing, committing, rollingBack)
// is held for the process that saves it until a save finishes it, so that the
// repair of another copy of the program (holdStopped) leaves a running
// removal's record alone. On disk the holds are lock files in the folder
// "running" beside the database (made, mode 0700, on the first hold); a
// record in progress whose hold cannot be taken is not saved (an `open`
// error), so its removal stops before anything moves.

#include "store/BudgetStore.h"
#include "store/DatabaseError.h"
#include "store/DriveStore.h"
#include "store/HistoryTable.h"
#include "store/LocalDataManaging.h"
#include "store/OperationStore.h"
#include "store/ReceiptStore.h"
#include "store/RecoverySessionStore.h"
#include "store/SnapshotStore.h"
#include "store/WatchStore.h"
#include "support/SerialExecutor.h"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

namespace internal {
class HistoryDatabase;
class OperationHolds;
}

class LocalStore final : public SnapshotStore,
                         public ReceiptStore,
                         public OperationStore,
                         public BudgetStore,
                         public WatchStore,
                         public RecoverySessionStore,
                         public LocalDataManaging,
                         public DriveStore {
public:
    // The store over the database file at `path`. Creates the missing folders
    // above it (mode 0700) and the file itself (mode 0600; SQLite gives its
    // write-ahead-log and shared-memory files the same mode). An existing
    // folder that holds the file, the file and its journal files lose any
    // access of group and others when they are the user's (never through a
    // link). Then opens the file and brings its tables up to date; a history
    // of a newer schema is only read, and never written, not even its header. Fails with `open`
    // when a folder or the connection cannot be made, and with `step` when a pragma or the schema
    // fails (DatabaseError::isDamaged() tells whether the file is damaged).
    // Waits up to the busy time-out for a lock another process holds.
    static std::expected<std::shared_ptr<LocalStore>, DatabaseError>
    onDisk(const std::string& path);

    // An empty store in memory, at the current schema version.
    static std::expected<std::shared_ptr<LocalStore>, DatabaseError> inMemory();

    ~LocalStore() override;
    LocalStore(const LocalStore&) = delete;
    LocalStore& operator=(const LocalStore&) = delete;

    // The database file's path; none in memory.
    const std::optional<std::string>& fileURL() const;
    // True when the stored schema is newer than this program's: only reads work.
    bool isReadOnly() const;

    // The schema version stored in the database (0 when unreadable).
    std::expected<std::int64_t, DatabaseError> schemaVersion();
    // The number of rows of one of the history's tables.
    std::expected<std::int64_t, DatabaseError> rowCount(HistoryTable table);

    // SnapshotStore
    std::expected<StorageSnapshot, DatabaseError>
    saveSnapshot(const StorageSnapshot& snapshot) override;
    std::expected<StoreRead<std::vector<StorageSnapshot>>, DatabaseError>
    snapshots(std::optional<Date> since) override;
    std::expected<StoreRead<std::optional<StorageSnapshot>>, DatabaseError>
    latestSnapshot() override;
    std::expected<void, DatabaseError> compact(Date now) override;
    std::expected<void, DatabaseError> saveFolders(const FolderSizes& folders,
                                                   std::int64_t snapshotID) override;
    std::expected<void, DatabaseError> saveSystemFacts(const SystemFacts& facts,
                                                       std::int64_t snapshotID) override;

    // ReceiptStore
    std::expected<void, DatabaseError> saveReceipt(const CleanupReceipt& receipt) override;
    std::expected<bool, DatabaseError> updateReceipt(const CleanupReceipt& receipt) override;
    std::expected<StoreRead<std::vector<CleanupReceipt>>, DatabaseError> receipts() override;
    std::expected<void, DatabaseError> deleteReceipt(const Uuid& id) override;
    std::expected<void, DatabaseError> deleteAllReceipts() override;

    // OperationJournal, OperationStore
    std::expected<void, DatabaseError> saveOperation(const OperationRecord& record) override;
    std::expected<StoreRead<std::vector<OperationRecord>>, DatabaseError> operations() override;
    std::expected<void, DatabaseError> deleteOperation(const Uuid& id) override;
    std::expected<bool, DatabaseError> updateOperation(const OperationRecord& record) override;
    std::optional<OperationHold> holdStopped(const Uuid& id) override;

    // BudgetStore
    std::expected<StoreRead<std::vector<BudgetRule>>, DatabaseError> budgets() override;
    std::expected<void, DatabaseError> saveBudget(const BudgetRule& budget) override;
    std::expected<void, DatabaseError> deleteBudget(const Uuid& id) override;
    std::expected<StoreRead<std::vector<BudgetViolation>>, DatabaseError> violations() override;
    std::expected<void, DatabaseError> saveViolation(const BudgetViolation& violation) override;

    // WatchStore
    std::expected<StoreRead<std::vector<RegrowthWatch>>, DatabaseError> watches() override;
    std::expected<void, DatabaseError> saveWatch(const RegrowthWatch& watch) override;
    std::expected<void, DatabaseError> deleteWatch(const Uuid& id) override;

    // RecoverySessionStore
    std::expected<StoreRead<std::optional<RecoverySession>>, DatabaseError>
    pendingRecoverySession() override;
    std::expected<void, DatabaseError> saveRecoverySession(const RecoverySession& session) override;
    std::expected<void, DatabaseError> clearRecoverySession() override;

    // LocalDataManaging
    std::expected<LocalDataStatistics, DatabaseError> statistics() override;
    std::expected<void, DatabaseError> eraseAll() override;

    // DriveStore
    std::expected<StoreRead<std::vector<KnownDrive>>, DatabaseError> knownDrives() override;
    std::expected<void, DatabaseError> saveKnownDrive(const KnownDrive& drive) override;
    std::expected<DriveScan, DatabaseError> saveDriveScan(const DriveScan& scan) override;
    std::expected<StoreRead<std::vector<DriveScan>>, DatabaseError>
    driveScans(const std::string& driveID, std::optional<Date> since) override;
    std::expected<void, DatabaseError> forgetDrive(const std::string& driveID) override;

private:
    LocalStore(std::unique_ptr<internal::HistoryDatabase> database,
               std::optional<std::string> runningFolder);

    // Runs operation(database) on the executor and waits for its result.
    template <class Operation> auto perform(Operation&& operation);
    // perform(write) for a write of `record`, with the hold of a record in
    // progress taken before and let go after (OperationHolds).
    template <class Write>
    auto writeOperation(const OperationRecord& record, Write&& write)
        -> decltype(write(std::declval<internal::HistoryDatabase&>()));

    std::unique_ptr<internal::HistoryDatabase> m_database; // used only on m_executor's thread
    std::unique_ptr<internal::OperationHolds> m_holds;
    // Declared last so that it goes first: its destructor runs the queued
    // operations while the database is still open.
    SerialExecutor m_executor;
};

} // namespace korvane
