/*
 * Checks two kinds of text shown for drives: the line for a drive that is not connected, and the
 * events made from comparing folder sizes between scans. Times are fixed seconds since 1970 and
 * the status line is given its locale and time zone, so results do not depend on when or where the
 * tests run. The expected strings are English, which the environment registered below provides.
 */
#include "drives/DriveFolderChanges.h"
#include "drives/DriveStatusText.h"
#include "testing/EnglishTexts.h"

#include <gtest/gtest.h>

namespace korvane::drive_texts_test {
namespace {

// Initialised before main(), so the environment is registered before the tests start; GoogleTest
// takes ownership of it.
[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new testing::EnglishTexts);

Date at(double seconds)
{
    return Date::fromSecondsSince1970(seconds);
}

TEST(DriveStatusTextTest, saysWhenAnUnpluggedDriveWasLastChecked)
{
    const TextLocale utc{"en_US", "UTC"};
    const double today9 = 1'717'923'600; // 2024-06-09 09:00 UTC, a Sunday
    const Drive drive{"U", "Archive", "/media/Archive", 10, 5, Drive::Kind::external};
    // "U" is among the connected drives, so there is no text; the cases below ask for "other",
    // which is not.
    EXPECT_EQ(statusText(DriveStatus::of("U", std::vector{drive}, at(today9)), at(today9), utc),
              std::nullopt);
    struct Case {
        const char* name;
        std::optional<Date> lastChecked;
        Date now;
        std::string expected;
    };
    // Calendar days decide, not hours passed: 23:59 on Sunday and 00:01 on Monday are two minutes
    // apart but give "yesterday". Three days back gives the weekday, thirty the date.
    const Case cases[] = {
        {"never", std::nullopt, at(today9), "Not connected · never checked"},
        {"earlier today", at(today9), at(today9 + 8 * 3600),
         "Not connected · last checked earlier today"},
        {"just before midnight", at(today9 + 14 * 3600 + 59 * 60), at(today9 + 15 * 3600 + 60),
         "Not connected · last checked yesterday"},
        {"a weekday", at(today9), at(today9 + 3 * 86'400), "Not connected · last checked Sunday"},
        {"long ago", at(today9), at(today9 + 30 * 86'400), "Not connected · last checked June 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            statusText(DriveStatus::of("other", std::vector{drive}, c.lastChecked), c.now, utc),
            c.expected);
    }
}

// `partial` stays absent by default, which is distinct from an empty list.
DriveScan scan(double seconds, std::map<std::string, std::int64_t> bytes,
               std::vector<std::string> unreadable = {},
               std::optional<std::vector<std::string>> partial = std::nullopt)
{
    DriveScan result;
    result.driveID = "D";
    result.date = at(seconds);
    FolderSizes folders;
    folders.bytes = std::move(bytes);
    folders.unreadable = std::move(unreadable);
    folders.partial = std::move(partial);
    result.folders = std::move(folders);
    return result;
}

TEST(DriveFolderChangesTest, reportsTopLevelFoldersThatChangedByAtLeastTheMinimum)
{
    constexpr std::int64_t minimum = 500'000'000;
    // "Footage" grows by exactly the minimum and counts; "Nearly" falls one byte short. "New" and
    // "Gone" are each in one scan only, so they have no change to report, and "Footage/raw" is
    // passed over as a subfolder despite its huge growth.
    const std::vector<DriveScan> scans{
        scan(1'700'000'000.9, {{"Footage", 10'500'000'000},
                               {"Old", 9'000'000'000},
                               {"Nearly", 10'499'999'999},
                               {"New", 5'000'000'000},
                               {"Footage/raw", 1'000'000'000'000}}),
        scan(1'600'000'000, {{"Footage", 10'000'000'000},
                             {"Old", 11'000'000'000},
                             {"Nearly", 10'000'000'000},
                             {"Gone", 1'000'000'000},
                             {"Footage/raw", 1}}),
    };
    const auto events = folderChangeEvents("Archive SSD", scans, minimum);
    ASSERT_EQ(events.size(), 2u);
    std::map<std::string, StorageEvent> byID;
    for (const StorageEvent& event : events) {
        byID.emplace(event.id, event);
    }
    // The id carries whole seconds with the .9 dropped, not rounded up, while the event's date
    // keeps the fraction.
    const StorageEvent& grew = byID.at("drive:D:1700000000:Footage");
    EXPECT_EQ(grew.title, "Footage on “Archive SSD” grew 500 MB");
    EXPECT_EQ(grew.deltaBytes, 500'000'000);
    EXPECT_EQ(grew.kind, StorageEvent::Kind::folderChange);
    EXPECT_EQ(grew.detail, "A folder on an external drive. Korvane only measures it here.");
    EXPECT_EQ(grew.confidence, Confidence::high);
    EXPECT_TRUE(grew.isMeasured);
    EXPECT_EQ(grew.date, at(1'700'000'000.9));
    const StorageEvent& shrank = byID.at("drive:D:1700000000:Old");
    EXPECT_EQ(shrank.title, "Old on “Archive SSD” shrank 2 GB");
    EXPECT_EQ(shrank.deltaBytes, -2'000'000'000);

    // The same scans oldest first give the same events.
    const std::vector<DriveScan> reversed{scans[1], scans[0]};
    EXPECT_EQ(folderChangeEvents("Archive SSD", reversed, minimum), events);
}

TEST(DriveFolderChangesTest, passesOverScansWithoutFoldersAndFoldersNotFullyMeasured)
{
    DriveScan withoutFolders = scan(2'000, {});
    // An empty map would still be a measurement; reset() makes the scan one without folders.
    withoutFolders.folders.reset();
    // The scan at 3,000 is compared with the one at 1,000, each folder growing by 4,000. "B" was
    // unreadable in the older scan and "C" partial in the newer, so one doubtful side is enough to
    // drop a folder.
    const std::vector<DriveScan> scans{
        scan(1'000, {{"A", 1'000}, {"B", 1'000}, {"C", 1'000}, {"D", 1'000}}, {"B"}),
        withoutFolders,
        scan(3'000, {{"A", 5'000}, {"B", 5'000}, {"C", 5'000}, {"D", 5'000}}, {}, {{"C"}}),
    };
    const auto events = folderChangeEvents("Drive", scans, 1'000);
    ASSERT_EQ(events.size(), 2u) << "A and D, C with A across the scan without folders";
    EXPECT_EQ(events[0].id, "drive:D:3000:A");
    EXPECT_EQ(events[1].id, "drive:D:3000:D");
    EXPECT_TRUE(folderChangeEvents("Drive", {scans[0]}, 1).empty());
    // With a minimum of 0 a change of 0 would reach it, so unchanged folders have to be left out
    // separately.
    EXPECT_TRUE(folderChangeEvents("Drive", {scans[0], scans[0]}, 0).empty())
        << "unchanged folders are never events";
}

} // namespace
} // namespace korvane::drive_texts_test
