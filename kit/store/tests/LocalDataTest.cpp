#include "StoreTesting.h"
#include "store/HistorySchema.h"
#include "store/LocalStore.h"
#include "testing/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace korvane::local_data_test {
namespace {

using namespace korvane::testing;

std::string fileContents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::int64_t fileSize(const std::string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

// Fills every table, with `marker` inside a record of each kind.
void fillHistory(LocalStore& store, const std::string& marker, int snapshots = 3)
{
    for (int i = 0; i < snapshots; ++i) {
        StorageSnapshot snapshot = makeSnapshot(day(19'000 + i), 20);
        snapshot.measurements.at("rule.0").ownerName = marker;
        snapshot.folders = fullFolders();
        snapshot.folders->bytes[marker] = 1;
        snapshot.system = SystemFacts{};
        must(store.saveSnapshot(snapshot));
    }
    CleanupReceipt receipt = makeReceipt(1, day(19'000));
    receipt.actionTitle = marker;
    must(store.saveReceipt(receipt));
    OperationRecord operation = makeOperation(2, day(19'000));
    operation.subjectName = marker;
    must(store.saveOperation(operation));
    BudgetRule budget = makeBudget(3, day(19'000));
    budget.name = marker;
    must(store.saveBudget(budget));
    BudgetViolation violation = makeViolation(4, 3, day(19'001));
    violation.message = marker;
    must(store.saveViolation(violation));
    RegrowthWatch watch = makeWatch(5, day(19'000));
    watch.title = marker;
    must(store.saveWatch(watch));
    RecoverySession session = makeSession(6);
    session.guideTitle = marker;
    must(store.saveRecoverySession(session));
    must(store.saveKnownDrive(makeDrive("D", marker)));
    DriveScan scan = makeDriveScan("D", day(19'000));
    scan.folders->bytes[marker] = 2;
    must(store.saveDriveScan(scan));
}

TEST(LocalDataTest, statisticsOfAnEmptyAndOfAnInMemoryHistory)
{
    auto store = memoryStore();
    LocalDataStatistics expected;
    expected.location = "In memory (Demo Mode)";
    EXPECT_EQ(must(store->statistics()), expected);
}

TEST(LocalDataTest, statisticsCountRecordsAndMeasureTheFiles)
{
    TempDir temp;
    const std::string path = (temp / "history.sqlite").string();
    auto store = must(LocalStore::onDisk(path));
    fillHistory(*store, "marker");
    must(store->saveReceipt(makeReceipt(7, day(19'002))));

    const LocalDataStatistics statistics = must(store->statistics());
    EXPECT_EQ(statistics.snapshotCount, 3);
    EXPECT_EQ(statistics.oldestSnapshot, day(19'000));
    EXPECT_EQ(statistics.receiptCount, 2);
    EXPECT_EQ(statistics.operationCount, 1);
    EXPECT_EQ(statistics.budgetCount, 1);
    EXPECT_EQ(statistics.watchCount, 1);
    EXPECT_EQ(statistics.location, path);
    ASSERT_TRUE(statistics.databaseBytes.has_value());
    EXPECT_EQ(*statistics.databaseBytes,
              fileSize(path) + fileSize(path + "-wal") + fileSize(path + "-shm"));
    EXPECT_GT(fileSize(path + "-wal"), 0);
    EXPECT_EQ(std::hash<LocalDataStatistics>{}(statistics),
              std::hash<LocalDataStatistics>{}(statistics));
}

TEST(LocalDataTest, eraseAllEmptiesEveryTableAndKeepsTheSchema)
{
    TempDir temp;
    const std::string path = (temp / "history.sqlite").string();
    std::int64_t lastID = 0;
    {
        auto store = must(LocalStore::onDisk(path));
        fillHistory(*store, "marker", 40);
        lastID = must(store->latestSnapshot()).value->id;
    } // closing moves everything into the main file
    const auto sizeBefore = fileSize(path);

    auto store = must(LocalStore::onDisk(path));
    must(store->eraseAll());
    for (HistoryTable table : allHistoryTables) {
        SCOPED_TRACE(tableName(table));
        EXPECT_EQ(must(store->rowCount(table)), table == HistoryTable::meta ? 1 : 0);
    }
    EXPECT_EQ(store->schemaVersion(), HistorySchema::currentVersion);
    const auto statistics = must(store->statistics());
    EXPECT_EQ(statistics.snapshotCount, 0);
    EXPECT_EQ(statistics.oldestSnapshot, std::nullopt);
    EXPECT_LT(fileSize(path), sizeBefore);

    // Ids go on above every id used before.
    EXPECT_GT(must(store->saveSnapshot(makeSnapshot(day(19'100)))).id, lastID);
}

TEST(LocalDataTest, eraseAllOnTheInMemoryHistory)
{
    auto store = memoryStore();
    fillHistory(*store, "marker");
    must(store->eraseAll());
    EXPECT_EQ(must(store->statistics()).snapshotCount, 0);
    EXPECT_TRUE(must(store->knownDrives()).value.empty());
    EXPECT_EQ(must(store->pendingRecoverySession()).value, std::nullopt);
}

TEST(LocalDataTest, erasedRecordsAreInNoneOfTheDatabaseFiles)
{
    const std::string marker = "ERASE-ME-7f3a9c";
    for (bool checkpointedFirst : {false, true}) {
        SCOPED_TRACE(checkpointedFirst ? "records already in the main file"
                                       : "records still in the log");
        TempDir temp;
        const std::string path = (temp / "history.sqlite").string();
        if (checkpointedFirst) {
            auto filler = must(LocalStore::onDisk(path));
            fillHistory(*filler, marker);
        }
        auto store = must(LocalStore::onDisk(path));
        if (!checkpointedFirst) {
            fillHistory(*store, marker);
        }
        const auto containsMarker = [&] {
            std::string where;
            for (const char* suffix : {"", "-wal", "-shm"}) {
                if (fileContents(path + suffix).find(marker) != std::string::npos) {
                    where += std::string(" main") + suffix;
                }
            }
            return where;
        };
        ASSERT_NE(containsMarker(), ""); // the search would find it

        must(store->eraseAll());
        EXPECT_EQ(containsMarker(), ""); // with the store still open
        store.reset();
        EXPECT_EQ(containsMarker(), "");
    }
}

TEST(LocalDataTest, eraseAllIsAllOrNothing)
{
    TempDir temp;
    const std::string path = (temp / "history.sqlite").string();
    auto store = must(LocalStore::onDisk(path));
    fillHistory(*store, "marker");
    SQLiteDatabase raw = rawConnection(path);
    // The deletion of a table late in the order fails.
    must(raw.execute("CREATE TRIGGER refuse BEFORE DELETE ON watches BEGIN SELECT RAISE(ABORT, "
                     "'refused'); END;"));

    auto erased = store->eraseAll();
    ASSERT_FALSE(erased.has_value());
    EXPECT_EQ(erased.error().kind, DatabaseError::Kind::step);
    EXPECT_NE(erased.error().message.find("refused"), std::string::npos);
    const auto statistics = must(store->statistics());
    EXPECT_EQ(statistics.snapshotCount, 3);
    EXPECT_EQ(statistics.receiptCount, 1);
    EXPECT_EQ(must(store->rowCount(HistoryTable::measurements)), 60);

    must(raw.execute("DROP TRIGGER refuse;"));
    must(store->eraseAll());
    EXPECT_EQ(must(store->statistics()).snapshotCount, 0);
}

} // namespace
} // namespace korvane::local_data_test
