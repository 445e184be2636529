#include "store/HistorySchema.h"

#include "store/SQLiteDatabase.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane::history_schema_test {
namespace {

SQLiteDatabase memoryDatabase()
{
    auto database = SQLiteDatabase::open(std::string(SQLiteDatabase::inMemoryPath));
    if (!database) {
        ADD_FAILURE() << database.error().description();
        std::abort();
    }
    return std::move(*database);
}

std::vector<std::string> column(SQLiteDatabase& database, std::string_view sql)
{
    std::vector<std::string> values;
    auto statement = database.prepare(sql);
    EXPECT_TRUE(statement.has_value());
    if (statement) {
        EXPECT_TRUE(statement->forEachRow(
            [&](const SQLiteStatement& row) { values.push_back(row.text(0)); }));
    }
    return values;
}

std::vector<std::string> schemaObjects(SQLiteDatabase& database)
{
    return column(database,
                  "SELECT type || ' ' || name || ' ' || IFNULL(sql, '') FROM sqlite_master "
                  "ORDER BY type, name");
}

TEST(HistorySchemaTest, scriptsAreTheFixedTextsOfTheFileFormat)
{
    // Sizes and line counts of the stored scripts; a changed byte changes the
    // format of every history already on disk.
    struct Expected {
        std::size_t bytes;
        std::size_t lines;
        std::string_view lastLine;
    };
    const Expected expected[] = {
        {1144, 23, "INSERT OR IGNORE INTO meta (key, value) VALUES ('schema_version', '1');"},
        {317, 9,
         "UPDATE meta SET value = '2' WHERE key = 'schema_version' AND CAST(value AS INTEGER) < "
         "2;"},
        {236, 5,
         "UPDATE meta SET value = '3' WHERE key = 'schema_version' AND CAST(value AS INTEGER) < "
         "3;"},
        {236, 5,
         "UPDATE meta SET value = '4' WHERE key = 'schema_version' AND CAST(value AS INTEGER) < "
         "4;"},
        {403, 9,
         "UPDATE meta SET value = '5' WHERE key = 'schema_version' AND CAST(value AS INTEGER) < "
         "5;"},
        {88, 1,
         "UPDATE meta SET value = '6' WHERE key = 'schema_version' AND CAST(value AS INTEGER) < "
         "6;"},
    };
    for (std::size_t i = 0; i < HistorySchema::scripts.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const std::string_view script = HistorySchema::scripts[i];
        EXPECT_EQ(script.size(), expected[i].bytes);
        EXPECT_EQ(static_cast<std::size_t>(std::count(script.begin(), script.end(), '\n')) + 1,
                  expected[i].lines);
        EXPECT_TRUE(script.ends_with(expected[i].lastLine));
        EXPECT_EQ(script.find('\r'), std::string_view::npos);
        EXPECT_EQ(script.find('\t'), std::string_view::npos);
    }
}

TEST(HistorySchemaTest, newDatabaseGetsEveryTableAndIndexAndVersionSix)
{
    SQLiteDatabase database = memoryDatabase();
    ASSERT_TRUE(HistorySchema::migrate(database));
    EXPECT_EQ(column(database,
                     "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                     "'sqlite_%' ORDER BY name"),
              (std::vector<std::string>{"budgets", "drive_scans", "drives", "folder_sizes",
                                        "measurements", "meta", "operations", "receipts",
                                        "recovery_sessions", "snapshots", "system_facts",
                                        "violations", "watches"}));
    EXPECT_EQ(column(database,
                     "SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE "
                     "'sqlite_%' ORDER BY name"),
              (std::vector<std::string>{"drive_scans_drive", "operations_date", "snapshots_date"}));
    EXPECT_EQ(HistorySchema::storedVersion(database), 6);

    // Running the scripts again changes nothing.
    const auto before = schemaObjects(database);
    ASSERT_TRUE(HistorySchema::migrate(database));
    EXPECT_EQ(schemaObjects(database), before);
    EXPECT_EQ(column(database, "SELECT key || '=' || value FROM meta"),
              std::vector<std::string>{"schema_version=6"});
}

TEST(HistorySchemaTest, storedVersionIsRaisedButNeverLowered)
{
    struct Case {
        const char* name;
        const char* setup; // run after script 1
        std::int64_t version;
    };
    const Case cases[] = {
        {"first release", "", 6},
        {"version row missing", "DELETE FROM meta;", 6},
        {"not a number counts as 0", "UPDATE meta SET value = 'three';", 6},
        {"newer release keeps its number", "UPDATE meta SET value = '7';", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SQLiteDatabase database = memoryDatabase();
        ASSERT_TRUE(database.execute(HistorySchema::scripts[0]));
        ASSERT_TRUE(database.execute(c.setup));
        ASSERT_TRUE(HistorySchema::migrate(database));
        EXPECT_EQ(HistorySchema::storedVersion(database), c.version);
    }
}

TEST(HistorySchemaTest, versionTextReadsOnlyAsAPlainSignedDecimal)
{
    struct Case {
        std::string_view text;
        std::int64_t version;
    };
    const Case cases[] = {
        {"5", 5},
        {"+4", 4},
        {"-2", -2},
        {"", 0},
        {"abc", 0},
        {"4a", 0},
        {" 4", 0},
        {"4 ", 0},
        {"+-4", 0},
        {"++4", 0},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", 0},
        {"+", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(HistorySchema::parseVersion(c.text), c.version);
    }

    SQLiteDatabase database = memoryDatabase();
    EXPECT_EQ(HistorySchema::storedVersion(database), 0); // no meta table yet
}

TEST(HistorySchemaTest, keysAndCascadesHoldTheRowsTogether)
{
    SQLiteDatabase database = memoryDatabase();
    ASSERT_TRUE(HistorySchema::migrate(database));
    ASSERT_TRUE(database.execute(
        "INSERT INTO snapshots (id, date, kind, volume_json, os_version, os_build, coverage_json) "
        "VALUES (1, 0, 'quick', '{}', '', '', '{}');"
        "INSERT INTO measurements VALUES (1, 'a', '{}');"
        "INSERT INTO folder_sizes VALUES (1, '{}');"
        "INSERT INTO system_facts VALUES (1, '{}');"
        "INSERT INTO budgets VALUES ('B', '{}');"
        "INSERT INTO violations VALUES ('V', 'B', 0, '{}');"
        "INSERT INTO drives VALUES ('D', '{}');"
        "INSERT INTO drive_scans (drive_id, date, json) VALUES ('D', 0, '{}');"));

    // Rows of a snapshot that does not exist are refused.
    for (const char* sql : {"INSERT INTO measurements VALUES (9, 'a', '{}')",
                            "INSERT INTO folder_sizes VALUES (9, '{}')",
                            "INSERT INTO system_facts VALUES (9, '{}')"}) {
        SCOPED_TRACE(sql);
        auto refused = database.run(sql);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().kind, DatabaseError::Kind::step);
    }
    // One measurement per recipe and snapshot, unless replaced.
    EXPECT_FALSE(database.run("INSERT INTO measurements VALUES (1, 'a', '{\"x\":1}')").has_value());
    EXPECT_TRUE(database.run("INSERT OR REPLACE INTO measurements VALUES (1, 'a', '{\"x\":1}')"));

    // Deleting a snapshot takes its rows along; alerts and drives have no such link.
    ASSERT_TRUE(
        database.execute("DELETE FROM snapshots; DELETE FROM budgets; DELETE FROM drives;"));
    EXPECT_EQ(column(database,
                     "SELECT (SELECT COUNT(*) FROM measurements) || (SELECT COUNT(*) FROM "
                     "folder_sizes) || (SELECT COUNT(*) FROM system_facts) || (SELECT "
                     "COUNT(*) FROM violations) || (SELECT COUNT(*) FROM drive_scans)"),
              std::vector<std::string>{"00011"});
}

} // namespace
} // namespace korvane::history_schema_test
