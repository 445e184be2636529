/*
 * Runs DriveServices in its two forms. The live form measures real temporary folders that stand
 * for mounted drives and keeps its results in an in-memory LocalStore, with a clock passed in so
 * that dates are fixed. The demo form answers from a DemoScenario and the DemoDrives tables, and
 * saving or forgetting leaves those answers as they were.
 */
#include "services/DriveServices.h"

#include "demo/DemoDrives.h"
#include "demo/DemoScenario.h"
#include "recipes/RuleStore.h"
#include "store/LocalStore.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace korvane::app::drive_services_test {
namespace {

// The sizes of 7 and 3 bytes are far from any real file system's. A measurement that merely copied
// them from the drive would be noticed.
Drive driveAt(const std::string& mountPath)
{
    Drive drive;
    drive.id = "path:" + mountPath;
    drive.name = "Fixture";
    drive.mountPath = mountPath;
    drive.totalBytes = 7;
    drive.availableBytes = 3;
    return drive;
}

// Follows one drive through its life: measured, saved, listed, remembered and forgotten. The files
// are laid out first, because measuring reads the folder as it is at that moment.
TEST(DriveServicesTest, liveMeasuringReadsTheDriveAndTheHistoryKeepsIt)
{
    korvane::testing::TempDir drive;
    drive.writeFile("Photos/a.jpg", std::string(20'000, 'p'));
    drive.writeFile("Music/b.mp3", std::string(9000, 'm'));
    drive.writeFile(".hidden/c", std::string(9000, 'h'));
    auto store = LocalStore::inMemory();
    ASSERT_TRUE(store);
    const DriveServices services = DriveServices::live(*store, [] { return Date{1000}; });

    const auto scan = services.measure(driveAt(drive.path().string()), std::nullopt, {});
    ASSERT_TRUE(scan) << scan.error().description();
    // A fresh measurement carries id 0, meaning not yet stored; saveScan returns the copy that has
    // its real id.
    EXPECT_EQ(scan->id, 0);
    EXPECT_EQ(scan->driveID, "path:" + drive.path().string());
    EXPECT_EQ(scan->date, Date{1000});
    // The capacities are the file system's, not the listing's.
    EXPECT_GT(scan->totalBytes, 7);
    ASSERT_TRUE(scan->folders);
    // Lower bounds, because a size counted in disk blocks is larger than the content: 20,000 bytes
    // fill five blocks of 4096, which is 20,480.
    EXPECT_GE(scan->folders->bytes.at("Photos"), 20'000);
    EXPECT_GE(scan->folders->bytes.at("Music"), 9000);
    // Hidden folders at the top of the drive are left out of the list by name.
    EXPECT_FALSE(scan->folders->bytes.contains(".hidden"));

    const auto saved = services.saveScan(*scan);
    ASSERT_TRUE(saved);
    EXPECT_NE(saved->id, 0);
    const auto scans = services.scans(scan->driveID);
    ASSERT_TRUE(scans);
    // Comparing whole lists shows that the scan was stored once and reads back exactly as saveScan
    // returned it.
    EXPECT_EQ(scans->value, std::vector<DriveScan>{*saved});

    KnownDrive known{driveAt(drive.path().string()), Date{5}};
    ASSERT_TRUE(services.saveKnownDrive(known));
    // Forgetting a drive must also drop its scans, as both lists are empty afterwards.
    ASSERT_TRUE(services.forgetDrive(known.id()));
    EXPECT_TRUE(services.knownDrives()->value.empty());
    EXPECT_TRUE(services.scans(scan->driveID)->value.empty());
}

TEST(DriveServicesTest, liveMeasuringOfAnUnlistableDriveFailsWithItsName)
{
    korvane::testing::TempDir folder;
    auto store = LocalStore::inMemory();
    ASSERT_TRUE(store);
    const DriveServices services = DriveServices::live(*store, [] { return Date{1}; });
    // The folder "gone" is never made, so there is nothing to list. The error carries the drive's
    // display name, not its path.
    const auto scan = services.measure(driveAt((folder / "gone").string()), std::nullopt, {});
    ASSERT_FALSE(scan);
    EXPECT_EQ(scan.error(), (DriveError{DriveError::Kind::notAllowed, "Fixture"}));
    EXPECT_NE(scan.error().description().find("“Fixture”"), std::string::npos);
    // Without an Applications folder nothing is scanned.
    EXPECT_TRUE(services.applications(driveAt(folder.path().string())).empty());
}

TEST(DriveServicesTest, demoDrivesComeFromTheScenarioAndChangeNothing)
{
    auto rules = RuleStore::bundled();
    ASSERT_TRUE(rules);
    // A fixed time makes the scenario's dates, and so the comparisons below, the same on every
    // run.
    const DemoScenario scenario(Date{1'000'000'000}, *rules);
    const DriveServices services = DriveServices::demo(scenario);

    EXPECT_EQ(services.connected(), DemoDrives::drives());
    EXPECT_EQ(services.knownDrives()->value, DemoDrives::knownDrives(scenario.now()));
    DriveScan scan;
    scan.driveID = "anything";
    // The demo hands the scan back unchanged, without giving it a new id.
    EXPECT_EQ(services.saveScan(scan), scan);
    EXPECT_TRUE(services.saveKnownDrive(KnownDrive{}));
    EXPECT_TRUE(services.forgetDrive(std::string(DemoDrives::archiveID)));
    EXPECT_EQ(services.knownDrives()->value, DemoDrives::knownDrives(scenario.now()));

    Drive archive;
    archive.id = std::string(DemoDrives::archiveID);
    archive.name = "Archive SSD";
    archive.mountPath = "/media/demo/Archive SSD";
    const auto measured = services.measure(archive, std::nullopt, {});
    ASSERT_TRUE(measured);
    // Measuring in the demo repeats the newest stored scan, with the same id and folders, but
    // dates it later than the scenario's present.
    const std::vector<DriveScan> stored = DemoDrives::scans(archive.id, scenario.now());
    EXPECT_EQ(measured->id, stored.back().id);
    EXPECT_EQ(measured->folders, stored.back().folders);
    EXPECT_GT(measured->date, scenario.now());

    Drive backupDisk;
    backupDisk.id = std::string(DemoDrives::timeMachineID);
    backupDisk.name = "Backup Disk";
    const auto failed = services.measure(backupDisk, std::nullopt, {});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), (DriveError{DriveError::Kind::notReadable, "Backup Disk"}));
    EXPECT_EQ(failed.error().description(),
              "Korvane couldn't read “Backup Disk”. Check it's still connected, then try again.");
    // Shows that the name takes part in comparing errors; without that, the comparison with
    // "Backup Disk" above would prove nothing about the name.
    EXPECT_NE(failed.error(), (DriveError{DriveError::Kind::notReadable, "Other"}));

    const auto applications = services.applications(archive);
    // Fatal, so that the indexing below stays within the list.
    ASSERT_EQ(applications.size(), 2u);
    EXPECT_EQ(applications[0].bundleIdentifier, "org.kde.kdenlive");
    EXPECT_EQ(applications[0].path, "/media/demo/Archive SSD/Applications/Kdenlive.AppImage");
    EXPECT_EQ(applications[1].applicationBytes, 3'100'000'000);
    EXPECT_TRUE(services.applications(backupDisk).empty());
}

} // namespace
} // namespace korvane::app::drive_services_test
