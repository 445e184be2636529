#pragma once

// The history store's operations on its connection, run synchronously. Only
// LocalStore uses this class, from its executor thread, one call at a time;
// it has no lock of its own.
//
// Conventions of every operation: records are stored as their JSON text
// (sorted keys, dates as seconds since 1970); UUIDs are bound as upper-case
// text, dates as doubles, row ids as integers; every value is a bound
// parameter. Statements that belong together run in one immediate transaction
// that rolls back unless committed. Rows that do not decode are skipped and
// reported; a write to a history of a newer schema is refused before it runs.

#include "records/BudgetRule.h"
#include "records/BudgetViolation.h"
#include "records/CleanupReceipt.h"
#include "records/DriveScan.h"
#include "records/FolderSizes.h"
#include "records/KnownDrive.h"
#include "records/OperationRecord.h"
#include "records/RecoverySession.h"
#include "records/RegrowthWatch.h"
#include "records/StorageSnapshot.h"
#include "records/SystemFacts.h"
#include "records/Uuid.h"
#include "store/DatabaseError.h"
#include "store/HistoryTable.h"
#include "store/LocalDataStatistics.h"
#include "store/SQLiteDatabase.h"
#include "store/SQLiteTransaction.h"
#include "store/UnreadableRecord.h"
#include "support/Date.h"
#include "support/Json.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace korvane::internal {

class HistoryDatabase {
public:
    // Opens the file at `filePath` (its folder must exist), or a database in
    // memory when there is none, and brings the tables up to date. A history
    // whose stored schema version is above the current one is not migrated:
    // it opens for reading only (see readOnlyVersion()).
    static std::expected<HistoryDatabase, DatabaseError>
    open(std::optional<std::string> filePath,
         std::chrono::milliseconds busyTimeout = SQLiteDatabase::defaultBusyTimeout);

    const std::optional<std::string>& filePath() const { return m_filePath; }
    // The stored version when it is newer than this program's; none otherwise.
    std::optional<std::int64_t> readOnlyVersion() const { return m_readOnlyVersion; }

    std::expected<std::int64_t, DatabaseError> schemaVersion();

    // Snapshots.
    std::expected<StorageSnapshot, DatabaseError> saveSnapshot(const StorageSnapshot& snapshot);
    std::expected<void, DatabaseError> saveFolders(const FolderSizes& folders,
                                                   std::int64_t snapshotID);
    std::expected<void, DatabaseError> saveSystemFacts(const SystemFacts& facts,
                                                       std::int64_t snapshotID);
    std::expected<StoreRead<std::vector<StorageSnapshot>>, DatabaseError>
    snapshots(std::optional<Date> since);
    std::expected<StoreRead<std::optional<StorageSnapshot>>, DatabaseError> latestSnapshot();
    std::expected<void, DatabaseError> compact(Date now);

    // Receipts, operations, alerts, watches, the recovery session.
    std::expected<void, DatabaseError> saveReceipt(const CleanupReceipt& receipt);
    std::expected<bool, DatabaseError> updateReceipt(const CleanupReceipt& receipt);
    std::expected<StoreRead<std::vector<CleanupReceipt>>, DatabaseError> receipts();
    std::expected<void, DatabaseError> deleteReceipt(const Uuid& id);
    std::expected<void, DatabaseError> deleteAllReceipts();
    std::expected<void, DatabaseError> saveOperation(const OperationRecord& record);
    std::expected<bool, DatabaseError> updateOperation(const OperationRecord& record);
    std::expected<StoreRead<std::vector<OperationRecord>>, DatabaseError> operations();
    std::expected<void, DatabaseError> deleteOperation(const Uuid& id);
    std::expected<StoreRead<std::vector<BudgetRule>>, DatabaseError> budgets();
    std::expected<void, DatabaseError> saveBudget(const BudgetRule& budget);
    std::expected<void, DatabaseError> deleteBudget(const Uuid& id);
    std::expected<StoreRead<std::vector<BudgetViolation>>, DatabaseError> violations();
    std::expected<void, DatabaseError> saveViolation(const BudgetViolation& violation);
    std::expected<StoreRead<std::vector<RegrowthWatch>>, DatabaseError> watches();
    std::expected<void, DatabaseError> saveWatch(const RegrowthWatch& watch);
    std::expected<void, DatabaseError> deleteWatch(const Uuid& id);
    std::expected<StoreRead<std::optional<RecoverySession>>, DatabaseError>
    pendingRecoverySession();
    std::expected<void, DatabaseError> saveRecoverySession(const RecoverySession& session);
    std::expected<void, DatabaseError> clearRecoverySession();

    // Drives.
    std::expected<StoreRead<std::vector<KnownDrive>>, DatabaseError> knownDrives();
    std::expected<void, DatabaseError> saveKnownDrive(const KnownDrive& drive);
    std::expected<DriveScan, DatabaseError> saveDriveScan(const DriveScan& scan);
    std::expected<StoreRead<std::vector<DriveScan>>, DatabaseError>
    driveScans(const std::string& driveID, std::optional<Date> since);
    std::expected<void, DatabaseError> thinDriveScans(Date now);
    std::expected<void, DatabaseError> forgetDrive(const std::string& driveID);

    // Statistics and erasing.
    std::expected<LocalDataStatistics, DatabaseError> statistics();
    std::expected<void, DatabaseError> eraseAll();
    std::expected<std::int64_t, DatabaseError> rowCount(HistoryTable table);

private:
    HistoryDatabase(SQLiteDatabase database, std::optional<std::string> filePath,
                    std::optional<std::int64_t> readOnlyVersion);

    // Fails with newerSchema when this history may only be read.
    std::expected<void, DatabaseError> checkWritable() const;

    // Runs `body` (returning std::expected<T, DatabaseError>) in one immediate
    // transaction; commits when it succeeds, rolls back otherwise.
    template <class Body> auto transaction(Body&& body) -> std::invoke_result_t<Body&>
    {
        auto begun = SQLiteTransaction::begin(m_database);
        if (!begun) {
            return std::unexpected(begun.error());
        }
        auto result = body();
        if (!result) {
            return result; // the guard rolls back
        }
        if (auto committed = begun->commit(); !committed) {
            return std::unexpected(committed.error());
        }
        return result;
    }

    // Runs a statement and steps through its rows, calling onRow for each.
    template <class OnRow>
    std::expected<void, DatabaseError>
    forEachRow(std::string_view sql, std::initializer_list<SQLValue> values, OnRow&& onRow)
    {
        auto statement = m_database.prepare(sql, values);
        if (!statement) {
            return std::unexpected(statement.error());
        }
        return statement->forEachRow(std::forward<OnRow>(onRow));
    }

    // Reads `sql`, whose columns are a row key (0) and a JSON record (1), into
    // the records that decode; the others are reported under `table`.
    template <class T>
    std::expected<StoreRead<std::vector<T>>, DatabaseError>
    readRecords(std::string_view sql, HistoryTable table,
                std::initializer_list<SQLValue> values = {})
    {
        StoreRead<std::vector<T>> read;
        auto walked = forEachRow(sql, values, [&](const SQLiteStatement& row) {
            if (auto record =
                    decodeRecord<T>(row.textView(1), table, row.text(0), read.unreadable)) {
                read.value.push_back(std::move(*record));
            }
        });
        if (!walked) {
            return std::unexpected(walked.error());
        }
        return read;
    }

    // Runs a write of one statement, with the writable check.
    std::expected<void, DatabaseError> write(std::string_view sql,
                                             std::initializer_list<SQLValue> values);
    // write() of an UPDATE; whether it found a row to change.
    std::expected<bool, DatabaseError> update(std::string_view sql,
                                              std::initializer_list<SQLValue> values);

    std::expected<void, DatabaseError> reduceFolderSizes(std::int64_t beforeSnapshotID);
    std::expected<void, DatabaseError> deleteSnapshots(const std::vector<std::int64_t>& ids);
    // The snapshots a read would leave out: their row or one of their
    // measurements does not decode.
    std::expected<std::set<std::int64_t>, DatabaseError> unreadableSnapshotIDs();
    std::expected<StoreRead<std::vector<StorageSnapshot>>, DatabaseError>
    snapshotsFrom(double lowerBound);

    // The record in `json`, or none after adding an UnreadableRecord.
    template <class T>
    static std::optional<T> decodeRecord(std::string_view json, HistoryTable table, std::string key,
                                         std::vector<UnreadableRecord>& unreadable)
    {
        auto record = decodeJsonText<T>(json);
        if (!record) {
            unreadable.push_back(
                UnreadableRecord{table, std::move(key), std::move(record.error())});
            return std::nullopt;
        }
        return std::move(*record);
    }

    // The system facts in `json`, each field that does not decode left absent
    // and added as an UnreadableRecord; none, after adding one, when the text
    // is not JSON or not an object.
    static std::optional<SystemFacts>
    decodeSystemFactsRecord(std::string_view json, const std::string& key,
                            std::vector<UnreadableRecord>& unreadable);

    SQLiteDatabase m_database;
    std::optional<std::string> m_filePath;
    std::optional<std::int64_t> m_readOnlyVersion;
};

} // namespace korvane::internal
