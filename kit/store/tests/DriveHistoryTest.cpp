#include "StoreTesting.h"
#include "store/LocalStore.h"
#include "support/TextLocale.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <vector>

namespace korvane::drive_history_test {
namespace {

using namespace korvane::testing;

std::vector<std::int64_t> idsOf(const std::vector<DriveScan>& scans)
{
    std::vector<std::int64_t> ids;
    for (const auto& scan : scans) {
        ids.push_back(scan.id);
    }
    return ids;
}

TEST(DriveHistoryTest, knownDrivesAreSortedAsAFileManagerSortsNames)
{
    const TextLocale previous = TextLocale::current();
    TextLocale::setCurrent(TextLocale{"en_US", "UTC"});
    auto store = memoryStore();
    must(store->saveKnownDrive(makeDrive("A", "Backup 10")));
    must(store->saveKnownDrive(makeDrive("B", "Backup 2")));
    must(store->saveKnownDrive(makeDrive("C", "archive")));
    std::vector<std::string> names;
    for (const auto& known : must(store->knownDrives()).value) {
        names.push_back(known.drive.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"archive", "Backup 2", "Backup 10"}));

    // Saving a drive again replaces it.
    KnownDrive renamed = makeDrive("A", "Zeta");
    renamed.lastSeen = day(19'100);
    must(store->saveKnownDrive(renamed));
    const auto drives = must(store->knownDrives()).value;
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives.back(), renamed);
    TextLocale::setCurrent(previous);
}

TEST(DriveHistoryTest, recordingAScanReducesOnlyThatDrivesPreviousScan)
{
    auto store = memoryStore();
    const DriveScan first = must(store->saveDriveScan(makeDriveScan("D", day(10))));
    const DriveScan other = must(store->saveDriveScan(makeDriveScan("E", day(11))));
    // The stored record carries its row id.
    EXPECT_GT(first.id, 0);
    EXPECT_EQ(must(store->driveScans("D", std::nullopt)).value, std::vector{first});

    const DriveScan second = must(store->saveDriveScan(makeDriveScan("D", day(12))));
    EXPECT_GT(second.id, other.id);
    DriveScan reduced = first;
    reduced.folders = first.folders->compacted();
    EXPECT_EQ(must(store->driveScans("D", std::nullopt)).value, (std::vector{reduced, second}));
    EXPECT_EQ(must(store->driveScans("E", std::nullopt)).value, std::vector{other});

    // Only scans at or after the date.
    EXPECT_EQ(must(store->driveScans("D", day(11))).value, std::vector{second});
    EXPECT_EQ(must(store->driveScans("D", day(12))).value, std::vector{second});
    EXPECT_TRUE(must(store->driveScans("nobody", std::nullopt)).value.empty());
}

TEST(DriveHistoryTest, anUnreadablePreviousScanDoesNotKeepTheNewOneOut)
{
    TempDir temp;
    const std::string path = (temp / "history.sqlite").string();
    auto store = must(LocalStore::onDisk(path));
    const DriveScan first = must(store->saveDriveScan(makeDriveScan("D", day(10))));
    SQLiteDatabase raw = rawConnection(path);
    must(raw.run("UPDATE drive_scans SET json = '{\"id\": \"one\"}' WHERE id = ?",
                 {SQLValue::integer(first.id)}));

    const DriveScan second = must(store->saveDriveScan(makeDriveScan("D", day(12))));
    const auto read = must(store->driveScans("D", std::nullopt));
    EXPECT_EQ(read.value, std::vector{second});
    ASSERT_EQ(read.unreadable.size(), 1u);
    EXPECT_EQ(read.unreadable[0].table, HistoryTable::driveScans);
    EXPECT_EQ(read.unreadable[0].key, std::to_string(first.id));
    // The bad row is left exactly as it was.
    EXPECT_EQ(queryText(raw, "SELECT json FROM drive_scans WHERE id = " + std::to_string(first.id)),
              "{\"id\": \"one\"}");
}

TEST(DriveHistoryTest, thinningWorksPerDriveWithTheSnapshotAges)
{
    const double today = 20'000 * 86'400.0 + 43'200; // noon, far from a day's edges
    const Date now = Date::fromSecondsSince1970(today);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, double>> scans; // drive, age in seconds (oldest first)
        std::vector<int> survivors;
    };
    const Case cases[] = {
        {"younger than 30 days: all kept",
         {{"D", 29 * 86'400.0}, {"D", 29 * 86'400.0 - 10}},
         {0, 1}},
        {"same UTC day 100 days ago: the later stays",
         {{"D", 100 * 86'400.0 - 3'600}, {"D", 100 * 86'400.0 - 7'200}},
         {1}},
        {"same day, two drives: both stay",
         {{"D", 100 * 86'400.0 - 3'600}, {"E", 100 * 86'400.0 - 7'200}},
         {0, 1}},
        {"exactly 30 days old goes by its day", {{"D", 2'592'000 + 10}, {"D", 2'592'000}}, {1}},
        {"exactly 365 days old goes by its week", {{"D", 31'536'000 + 10}, {"D", 31'536'000}}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = memoryStore();
        std::vector<DriveScan> saved;
        for (const auto& [drive, age] : c.scans) {
            saved.push_back(must(store->saveDriveScan(
                makeDriveScan(drive, Date::fromSecondsSince1970(today - age)))));
        }
        must(store->compact(now));
        std::vector<std::int64_t> expected;
        for (int index : c.survivors) {
            expected.push_back(saved[index].id);
        }
        std::vector<std::int64_t> kept = idsOf(must(store->driveScans("D", std::nullopt)).value);
        for (std::int64_t id : idsOf(must(store->driveScans("E", std::nullopt)).value)) {
            kept.push_back(id);
        }
        std::sort(kept.begin(), kept.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(kept, expected);
    }
}

TEST(DriveHistoryTest, thinningKeepsTheReadableScanOfADay)
{
    TempDir temp;
    const std::string path = (temp / "history.sqlite").string();
    auto store = must(LocalStore::onDisk(path));
    const DriveScan earlier = must(store->saveDriveScan(makeDriveScan("D", day(300.25))));
    const DriveScan later = must(store->saveDriveScan(makeDriveScan("D", day(300.75))));
    SQLiteDatabase raw = rawConnection(path);
    must(raw.run("UPDATE drive_scans SET json = '[]' WHERE id = ?", {SQLValue::integer(later.id)}));

    must(store->compact(day(340)));
    EXPECT_EQ(must(store->rowCount(HistoryTable::driveScans)), 1);
    EXPECT_EQ(idsOf(must(store->driveScans("D", std::nullopt)).value), std::vector{earlier.id});
}

TEST(DriveHistoryTest, forgettingADriveRemovesItAndItsScansOnly)
{
    auto store = memoryStore();
    must(store->saveKnownDrive(makeDrive("D", "Backup")));
    must(store->saveKnownDrive(makeDrive("E", "Photos")));
    must(store->saveDriveScan(makeDriveScan("D", day(10))));
    must(store->saveDriveScan(makeDriveScan("D", day(11))));
    const DriveScan kept = must(store->saveDriveScan(makeDriveScan("E", day(12))));
    must(store->saveDriveScan(makeDriveScan("never saved", day(13))));

    must(store->forgetDrive("D"));
    must(store->forgetDrive("never saved")); // no drive row: its scans still go
    const auto drives = must(store->knownDrives()).value;
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].id(), "E");
    EXPECT_TRUE(must(store->driveScans("D", std::nullopt)).value.empty());
    EXPECT_EQ(must(store->driveScans("E", std::nullopt)).value, std::vector{kept});
    EXPECT_EQ(must(store->rowCount(HistoryTable::driveScans)), 1);
}

} // namespace
} // namespace korvane::drive_history_test
