/*
 * Checks the fictional drives and their scan histories against fixed figures. The connected
 * drives, the remembered drives and the histories are separate answers that must agree with one
 * another, so several checks compare one with another. Ages are counted back from a fixed moment
 * passed in by the test.
 */
#include "demo/DemoDrives.h"

#include <gtest/gtest.h>

namespace korvane::demo_drives_test {
namespace {

constexpr Date now = Date::fromSecondsSince1970(1'765'368'000);

TEST(DemoDrivesTest, drivesAndKnownDrives)
{
    const auto drives = DemoDrives::drives();
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].id, "DEMO-ARCHIVE-SSD");
    EXPECT_EQ(drives[0].availableBytes, 624'000'000'000);
    EXPECT_EQ(drives[0].kind, Drive::Kind::external);
    EXPECT_EQ(drives[1].id, "DEMO-TIME-MACHINE");
    EXPECT_EQ(drives[1].kind, Drive::Kind::timeMachine);
    EXPECT_EQ(drives[1].availableBytes, 2'620'000'000'000);

    const auto known = DemoDrives::knownDrives(now);
    ASSERT_EQ(known.size(), 3u);
    // The connected drives come first and in the same order. The photos drive is only remembered,
    // so it appears third and has an older date.
    EXPECT_EQ(known[0].drive, drives[0]);
    EXPECT_EQ(known[1].drive, drives[1]);
    EXPECT_EQ(known[0].lastSeen, now);
    EXPECT_EQ(known[2].id(), "DEMO-PHOTOS-HDD");
    // 4.2 days of 86,400 seconds.
    EXPECT_EQ(now.secondsSince(known[2].lastSeen), 362'880);
    EXPECT_EQ(known[2].drive.availableBytes, 1'150'000'000'000);

    EXPECT_EQ(DemoDrives::includedIDs(),
              (std::set<std::string>{"DEMO-ARCHIVE-SSD", "DEMO-PHOTOS-HDD"}));
}

TEST(DemoDrivesTest, archiveHistoryShowsNewFootageAndClientWork)
{
    const auto scans = DemoDrives::scans(DemoDrives::archiveID, now);
    ASSERT_EQ(scans.size(), 15u);
    for (std::size_t i = 0; i < scans.size(); ++i) {
        const DriveScan& scan = scans[i];
        // Scans run from oldest to newest, one a day: index 0 is 14 days old and index 14 is
        // today's.
        const double d = 14.0 - static_cast<double>(i);
        SCOPED_TRACE(d);
        EXPECT_EQ(scan.id, 0);
        EXPECT_EQ(scan.driveID, "DEMO-ARCHIVE-SSD");
        // The newest scan lies 1,728 seconds (0.02 days) back and not at the moment itself.
        EXPECT_EQ(now.secondsSince(scan.date), d == 0 ? 1'728 : d * 86'400);
        EXPECT_EQ(scan.totalBytes, 2'000'000'000'000);
        ASSERT_TRUE(scan.folders);
        const auto& folders = scan.folders->bytes;
        EXPECT_EQ(folders.size(), 7u);
        EXPECT_EQ(folders.at("Footage/2025"), 300'000'000'000);
        EXPECT_EQ(folders.at("Music collection"), 120'000'000'000);
        // Each drop in free space matches the growth of one folder. From 4 days back, client work
        // grows from 260 to 266 GB and free space falls from 678 to 672 GB. From 2 days back,
        // Footage grows from 852 to 900 GB and free space falls by the same 48 GB.
        if (d > 4) {
            EXPECT_EQ(scan.availableBytes, 678'000'000'000);
            EXPECT_EQ(folders.at("Footage"), 852'000'000'000);
            EXPECT_EQ(folders.at("Projects/Client work"), 260'000'000'000);
        } else if (d > 2) {
            EXPECT_EQ(scan.availableBytes, 672'000'000'000);
            EXPECT_EQ(folders.at("Projects"), 306'000'000'000);
            EXPECT_EQ(folders.at("Projects/Client work"), 266'000'000'000);
        } else {
            EXPECT_EQ(scan.availableBytes, 624'000'000'000);
            EXPECT_EQ(folders.at("Footage"), 900'000'000'000);
            // The two years add up to their parent: 300 GB and 600 GB make the 900 GB of Footage.
            EXPECT_EQ(folders.at("Footage/2026"), 600'000'000'000);
        }
        EXPECT_TRUE(scan.folders->unreadable.empty());
        EXPECT_FALSE(scan.folders->eventID);
    }
    // The history must end at the figure the drive list shows.
    EXPECT_EQ(scans.back().availableBytes, DemoDrives::drives()[0].availableBytes);
}

TEST(DemoDrivesTest, photosHistoryGrowsOneGigabyteEveryTwoDays)
{
    const auto scans = DemoDrives::scans(DemoDrives::photosID, now);
    ASSERT_EQ(scans.size(), 8u);
    for (std::size_t i = 0; i < scans.size(); ++i) {
        const auto step = static_cast<std::int64_t>(i);
        SCOPED_TRACE(i);
        // Steps of two days from 20 days back, so the eighth and last scan is 6 days old.
        EXPECT_EQ(now.secondsSince(scans[i].date), (20.0 - 2.0 * static_cast<double>(i)) * 86'400);
        EXPECT_EQ(scans[i].totalBytes, 4'000'000'000'000);
        // What the archive folder gains, free space loses. At each step the three folders and the
        // free space add up to the drive's 4,000 GB, for example 2,592.1 + 180 + 70 + 1,157.9 at
        // the first.
        EXPECT_EQ(scans[i].availableBytes, 1'157'900'000'000 - step * 1'000'000'000);
        EXPECT_EQ(scans[i].folders->bytes.at("Photo Archive"),
                  2'592'100'000'000 + step * 1'000'000'000);
        EXPECT_EQ(scans[i].folders->bytes.at("Scans"), 180'000'000'000);
        EXPECT_EQ(scans[i].folders->bytes.at("Exports"), 70'000'000'000);
    }
    EXPECT_EQ(scans.back().availableBytes, 1'150'900'000'000);
}

TEST(DemoDrivesTest, otherDrivesHaveNoHistory)
{
    EXPECT_TRUE(DemoDrives::scans(DemoDrives::timeMachineID, now).empty());
    // An ID the demo does not know gets an empty history, not an error.
    EXPECT_TRUE(DemoDrives::scans("path:/media/demo/Elsewhere", now).empty());
}

} // namespace
} // namespace korvane::demo_drives_test
