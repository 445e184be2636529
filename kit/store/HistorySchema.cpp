#include "store/HistorySchema.h"

#include "store/SQLiteDatabase.h"

#include <charconv>
#include <string>

namespace korvane::HistorySchema {

namespace {

// Version 1: snapshots with their measurements, receipts, alerts with their
// violations, regrowth watches and the recovery session.
constexpr std::string_view script1 =
    R"sql(CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS snapshots (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    date REAL NOT NULL,
    kind TEXT NOT NULL,
    volume_json TEXT NOT NULL,
    os_version TEXT NOT NULL,
    os_build TEXT NOT NULL,
    coverage_json TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS snapshots_date ON snapshots(date);
CREATE TABLE IF NOT EXISTS measurements (
    snapshot_id INTEGER NOT NULL REFERENCES snapshots(id) ON DELETE CASCADE,
    rule_id TEXT NOT NULL,
    json TEXT NOT NULL,
    PRIMARY KEY (snapshot_id, rule_id)
);
CREATE TABLE IF NOT EXISTS receipts (id TEXT PRIMARY KEY, date REAL NOT NULL, json TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS budgets (id TEXT PRIMARY KEY, json TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS violations (id TEXT PRIMARY KEY, budget_id TEXT NOT NULL, date REAL NOT NULL, json TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS watches (id TEXT PRIMARY KEY, json TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS recovery_sessions (id TEXT PRIMARY KEY, json TEXT NOT NULL);
INSERT OR IGNORE INTO meta (key, value) VALUES ('schema_version', '1');)sql";

// Version 2: the journals of removal operations.
constexpr std::string_view script2 = R"sql(CREATE TABLE IF NOT EXISTS operations (
    id TEXT PRIMARY KEY,
    kind TEXT NOT NULL,
    status TEXT NOT NULL,
    date REAL NOT NULL,
    json TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS operations_date ON operations(date);
UPDATE meta SET value = '2' WHERE key = 'schema_version' AND CAST(value AS INTEGER) < 2;)sql";

// Version 3: the folder sizes of a snapshot.
constexpr std::string_view script3 = R"sql(CREATE TABLE IF NOT EXISTS folder_sizes (
    snapshot_id INTEGER PRIMARY KEY REFERENCES snapshots(id) ON DELETE CASCADE,
    json TEXT NOT NULL
);
UPDATE meta SET value = '3' WHERE key = 'schema_version' AND CAST(value AS INTEGER) < 3;)sql";

// Version 4: the system facts of a snapshot.
constexpr std::string_view script4 = R"sql(CREATE TABLE IF NOT EXISTS system_facts (
    snapshot_id INTEGER PRIMARY KEY REFERENCES snapshots(id) ON DELETE CASCADE,
    json TEXT NOT NULL
);
UPDATE meta SET value = '4' WHERE key = 'schema_version' AND CAST(value AS INTEGER) < 4;)sql";

// Version 5: known external drives and their scans.
constexpr std::string_view script5 =
    R"sql(CREATE TABLE IF NOT EXISTS drives (id TEXT PRIMARY KEY, json TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS drive_scans (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    drive_id TEXT NOT NULL,
    date REAL NOT NULL,
    json TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS drive_scans_drive ON drive_scans(drive_id, date);
UPDATE meta SET value = '5' WHERE key = 'schema_version' AND CAST(value AS INTEGER) < 5;)sql";

// Version 6: a snapshot's volume_json may carry "reservedBytes", the free
// blocks kept for root, and its used space then leaves them out. No table
// changes; the version keeps a release that counts the reserve as used from
// adding snapshots to this history, whose used space would jump between its
// rows and the rows of this release.
constexpr std::string_view script6 =
    R"sql(UPDATE meta SET value = '6' WHERE key = 'schema_version' AND CAST(value AS INTEGER) < 6;)sql";

} // namespace

const std::array<std::string_view, 6> scripts{script1, script2, script3,
                                              script4, script5, script6};

std::expected<void, DatabaseError> migrate(SQLiteDatabase& database)
{
    for (std::string_view script : scripts) {
        if (auto ran = database.execute(script); !ran) {
            return ran;
        }
    }
    return {};
}

std::int64_t parseVersion(std::string_view text)
{
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
            return 0;
        }
    }
    std::int64_t version = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, version);
    if (text.empty() || error != std::errc() || stop != end) {
        return 0;
    }
    return version;
}

std::expected<std::int64_t, DatabaseError> storedVersion(SQLiteDatabase& database)
{
    auto hasMeta =
        database.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'meta'");
    if (!hasMeta) {
        return std::unexpected(hasMeta.error());
    }
    auto found = hasMeta->step();
    if (!found) {
        return std::unexpected(found.error());
    }
    if (!*found) {
        return 0;
    }

    auto query = database.prepare("SELECT value FROM meta WHERE key = 'schema_version'");
    if (!query) {
        return std::unexpected(query.error());
    }
    std::int64_t version = 0;
    auto read =
        query->forEachRow([&](const SQLiteStatement& row) { version = parseVersion(row.text(0)); });
    if (!read) {
        return std::unexpected(read.error());
    }
    return version;
}

} // namespace korvane::HistorySchema
