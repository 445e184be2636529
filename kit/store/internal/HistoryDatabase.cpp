#include "store/internal/HistoryDatabase.h"

#include "store/HistorySchema.h"
#include "support/Localized.h"

#include <array>
#include <cerrno>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>

namespace korvane::internal {

HistoryDatabase::HistoryDatabase(SQLiteDatabase database, std::optional<std::string> filePath,
                                 std::optional<std::int64_t> readOnlyVersion)
    : m_database(std::move(database))
    , m_filePath(std::move(filePath))
    , m_readOnlyVersion(readOnlyVersion)
{
}

std::expected<HistoryDatabase, DatabaseError>
HistoryDatabase::open(std::optional<std::string> filePath, std::chrono::milliseconds busyTimeout)
{
    // A later release may have laid the tables out differently, or kept a
    // journal of another kind; adding our tables, writing rows or even
    // switching the file to a write-ahead log could corrupt its history. So
    // the version of an existing file is read first on a connection that
    // cannot write, and a newer history keeps that connection.
    struct stat status {};
    if (filePath && ::stat(filePath->c_str(), &status) == 0) {
        auto probe = SQLiteDatabase::open(*filePath, busyTimeout, SQLiteDatabase::Access::readOnly);
        if (!probe) {
            return std::unexpected(probe.error());
        }
        auto stored = HistorySchema::storedVersion(*probe);
        if (!stored) {
            return std::unexpected(stored.error());
        }
        if (*stored > HistorySchema::currentVersion) {
            return HistoryDatabase(std::move(*probe), std::move(filePath), *stored);
        }
    }

    auto database = SQLiteDatabase::open(
        filePath ? *filePath : std::string(SQLiteDatabase::inMemoryPath), busyTimeout);
    if (!database) {
        return std::unexpected(database.error());
    }

    // Read again under this connection: another copy of a later release may
    // have upgraded the file in between.
    auto stored = HistorySchema::storedVersion(*database);
    if (!stored) {
        return std::unexpected(stored.error());
    }
    if (*stored > HistorySchema::currentVersion) {
        if (auto queryOnly = database->execute("PRAGMA query_only=ON;"); !queryOnly) {
            return std::unexpected(queryOnly.error());
        }
        return HistoryDatabase(std::move(*database), std::move(filePath), *stored);
    }

    if (auto migrated = HistorySchema::migrate(*database); !migrated) {
        return std::unexpected(migrated.error());
    }
    return HistoryDatabase(std::move(*database), std::move(filePath), std::nullopt);
}

std::expected<void, DatabaseError> HistoryDatabase::checkWritable() const
{
    if (m_readOnlyVersion) {
        return std::unexpected(DatabaseError::newerSchema(*m_readOnlyVersion));
    }
    return {};
}

std::expected<void, DatabaseError> HistoryDatabase::write(std::string_view sql,
                                                          std::initializer_list<SQLValue> values)
{
    if (auto writable = checkWritable(); !writable) {
        return writable;
    }
    if (auto ran = m_database.run(sql, values); !ran) {
        return std::unexpected(ran.error());
    }
    return {};
}

std::expected<bool, DatabaseError> HistoryDatabase::update(std::string_view sql,
                                                           std::initializer_list<SQLValue> values)
{
    if (auto written = write(sql, values); !written) {
        return std::unexpected(written.error());
    }
    return m_database.changes() > 0;
}

std::expected<std::int64_t, DatabaseError> HistoryDatabase::schemaVersion()
{
    return HistorySchema::storedVersion(m_database);
}

std::expected<std::int64_t, DatabaseError> HistoryDatabase::rowCount(HistoryTable table)
{
    // The table name comes from our own enumeration, never from outside.
    std::int64_t count = 0;
    auto counted = forEachRow("SELECT COUNT(*) FROM " + std::string(tableName(table)), {},
                              [&](const SQLiteStatement& row) { count = row.integer(0); });
    if (!counted) {
        return std::unexpected(counted.error());
    }
    return count;
}

namespace {

// The size of a file, 0 when it is missing or cannot be read.
std::int64_t fileBytes(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return 0;
    }
    return static_cast<std::int64_t>(status.st_size);
}

} // namespace

std::expected<LocalDataStatistics, DatabaseError> HistoryDatabase::statistics()
{
    LocalDataStatistics statistics;
    auto snapshots = forEachRow(
        "SELECT COUNT(*), MIN(date) FROM snapshots", {}, [&](const SQLiteStatement& row) {
            statistics.snapshotCount = row.integer(0);
            if (statistics.snapshotCount > 0) {
                statistics.oldestSnapshot = Date::fromSecondsSince1970(row.real(1));
            }
        });
    if (!snapshots) {
        return std::unexpected(snapshots.error());
    }

    if (m_filePath) {
        statistics.databaseBytes = fileBytes(*m_filePath) + fileBytes(*m_filePath + "-wal") +
                                   fileBytes(*m_filePath + "-shm");
    }

    const std::array<std::pair<HistoryTable, std::int64_t*>, 4> counts{{
        {HistoryTable::receipts, &statistics.receiptCount},
        {HistoryTable::operations, &statistics.operationCount},
        {HistoryTable::budgets, &statistics.budgetCount},
        {HistoryTable::watches, &statistics.watchCount},
    }};
    for (const auto& [table, count] : counts) {
        auto rows = rowCount(table);
        if (!rows) {
            return std::unexpected(rows.error());
        }
        *count = *rows;
    }

    statistics.location = m_filePath
                              ? *m_filePath
                              : localized("In memory (Demo Mode)",
                                          "Where the local history is kept while Demo Mode is on");
    return statistics;
}

std::expected<void, DatabaseError> HistoryDatabase::eraseAll()
{
    if (auto writable = checkWritable(); !writable) {
        return writable;
    }

    // Freed pages are overwritten with zeros while erasing, so that even a
    // compaction that fails afterwards leaves no erased record readable.
    if (auto secure = m_database.execute("PRAGMA secure_delete=ON;"); !secure) {
        return secure;
    }
    struct SecureDeleteOff {
        SQLiteDatabase& database;
        ~SecureDeleteOff() { (void)database.execute("PRAGMA secure_delete=OFF;"); }
    } secureDeleteOff{m_database};

    // Dependent rows first, so no foreign key is ever in the way.
    constexpr std::array<HistoryTable, 12> erased{
        HistoryTable::measurements,     HistoryTable::folderSizes, HistoryTable::systemFacts,
        HistoryTable::snapshots,        HistoryTable::receipts,    HistoryTable::operations,
        HistoryTable::budgets,          HistoryTable::violations,  HistoryTable::watches,
        HistoryTable::recoverySessions, HistoryTable::driveScans,  HistoryTable::drives,
    };
    auto deleted = transaction([&]() -> std::expected<void, DatabaseError> {
        for (HistoryTable table : erased) {
            if (auto ran = m_database.run("DELETE FROM " + std::string(tableName(table))); !ran) {
                return std::unexpected(ran.error());
            }
        }
        return {};
    });
    if (!deleted || !m_filePath) {
        return deleted;
    }

    // Give the freed pages back to the file system, then copy the compacted
    // database out of the write-ahead log and empty the log, which would
    // otherwise still hold the pages as they were before the erase.
    if (auto vacuumed = m_database.execute("VACUUM;"); !vacuumed) {
        return vacuumed;
    }
    bool checkpointBlocked = false;
    auto checkpointed =
        forEachRow("PRAGMA wal_checkpoint(TRUNCATE);", {},
                   [&](const SQLiteStatement& row) { checkpointBlocked = row.integer(0) != 0; });
    if (!checkpointed) {
        return checkpointed;
    }
    if (checkpointBlocked) {
        // Another connection is still reading the old pages.
        return std::unexpected(DatabaseError::step(sqlite3_errstr(SQLITE_BUSY), SQLITE_BUSY));
    }
    return {};
}

} // namespace korvane::internal
