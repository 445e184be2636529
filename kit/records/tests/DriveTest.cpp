#include "records/Drive.h"

#include "HistoryRecordTesting.h"
#include "records/DriveScan.h"
#include "records/DriveStatus.h"
#include "records/KnownDrive.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace korvane::drive_test {
namespace {

using korvane::testing::keysOf;
using korvane::testing::throughJsonText;
using Kind = Drive::Kind;

Drive backupDrive(Kind kind = Kind::external)
{
    return Drive{"6A1B2C3D-0000-4000-8000-000000000001",
                 "Backup",
                 "/media/u/Backup",
                 2'000'000'000'000,
                 500'000'000'000,
                 kind};
}

TEST(DriveTest, kindsAndTheirNotes)
{
    const struct {
        Kind kind;
        const char* raw;
        std::optional<std::string> note;
    } cases[] = {
        {Kind::external, "external", std::nullopt},
        {Kind::timeMachine, "timeMachine", "Backup snapshots, managed by the system"},
        {Kind::network, "network", "Network drive: not supported"},
        {Kind::diskImage, "diskImage", "Disk image: not measured"},
        {Kind::readOnly, "readOnly", "Read-only: size only"},
    };
    ASSERT_EQ(std::size(cases), caseCount<Kind>());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(rawValue(c.kind), c.raw);
        EXPECT_EQ(Drive::note(c.kind), c.note);
        EXPECT_EQ(backupDrive(c.kind).isMeasurable(), c.kind == Kind::external);
        const Drive drive = backupDrive(c.kind);
        EXPECT_EQ(throughJsonText(drive), drive);
    }
}

TEST(DriveTest, usedBytesNeverGoesBelowZero)
{
    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    const struct {
        std::int64_t total, available, used;
    } cases[] = {
        {2'000, 500, 1'500}, {500, 2'000, 0}, {0, 0, 0}, {most, 0, most}, {0, most, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + " - " + std::to_string(c.available));
        Drive drive = backupDrive();
        drive.totalBytes = c.total;
        drive.availableBytes = c.available;
        EXPECT_EQ(drive.usedBytes(), c.used);
        EXPECT_EQ((DriveScan{1, drive.id, Date{0}, c.total, c.available, std::nullopt}.usedBytes()),
                  c.used);
    }
}

TEST(DriveTest, storedDriveIsStrict)
{
    const Json valid = toJson(KnownDrive{backupDrive(Kind::readOnly), Date{1'700'000'000.5}});
    EXPECT_EQ(keysOf(valid["drive"]),
              (std::vector<std::string>{"availableBytes", "id", "kind", "mountPath", "name",
                                        "totalBytes"}));
    EXPECT_EQ(fromJson<KnownDrive>(valid),
              (KnownDrive{backupDrive(Kind::readOnly), Date{1'700'000'000.5}}));

    const struct {
        const char* name;
        std::function<void(Json&)> change;
        const char* at;
    } cases[] = {
        {"unknown kind", [](Json& j) { j["drive"]["kind"] = "usb"; }, "drive.kind"},
        {"kind in another case", [](Json& j) { j["drive"]["kind"] = "ReadOnly"; }, "drive.kind"},
        {"no mount path", [](Json& j) { j["drive"].erase("mountPath"); }, "drive.mountPath"},
        {"negative capacity", [](Json& j) { j["drive"]["totalBytes"] = -1; }, "drive.totalBytes"},
        {"no last seen", [](Json& j) { j.erase("lastSeen"); }, "lastSeen"},
        {"no drive", [](Json& j) { j.erase("drive"); }, "drive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json json = valid;
        c.change(json);
        const auto decoded = fromJson<KnownDrive>(json);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error().codingPath, c.at);
    }
    EXPECT_EQ((KnownDrive{backupDrive(), Date{0}}.id()), backupDrive().id);
}

TEST(DriveTest, driveScanRoundTripsWithAndWithoutFolders)
{
    DriveScan scan{42, backupDrive().id, Date{1'700'000'000}, 2'000, 500, std::nullopt};
    EXPECT_FALSE(toJson(scan).contains("folders"));
    EXPECT_EQ(throughJsonText(scan), scan);

    FolderSizes folders;
    folders.bytes = {{"Photos", 1'000}, {"Caf\xE9", 20}};
    folders.unreadable = {"Private"};
    folders.partial = std::vector<std::string>{"Photos"};
    scan.folders = folders;
    EXPECT_EQ(throughJsonText(scan), scan);

    Json noDrive = toJson(scan);
    noDrive.erase("driveID");
    EXPECT_EQ(fromJson<DriveScan>(noDrive).error().kind, DecodingError::Kind::keyNotFound);
    Json badFolders = toJson(scan);
    badFolders["folders"].erase("unreadable");
    EXPECT_EQ(fromJson<DriveScan>(badFolders).error().codingPath, "folders.unreadable");
    Json nullFolders = toJson(scan);
    nullFolders["folders"] = nullptr;
    EXPECT_FALSE(fromJson<DriveScan>(nullFolders)->folders);
}

TEST(DriveTest, driveScanAsASnapshot)
{
    FolderSizes folders;
    folders.bytes = {{"Photos", 1'000}};
    const DriveScan scan{42, backupDrive().id, Date{1'700'000'000}, 2'000, 500, folders};

    const StorageSnapshot snapshot = scan.snapshot("Backup Disk");
    EXPECT_EQ(snapshot.id, 42);
    EXPECT_EQ(snapshot.date, scan.date);
    EXPECT_EQ(snapshot.kind, ScanKind::quick);
    EXPECT_EQ(snapshot.volume, (VolumeStats{"Backup Disk", 2'000, 500, 500, 500, std::nullopt}));
    EXPECT_EQ(snapshot.osVersion, "");
    EXPECT_EQ(snapshot.osBuild, "");
    EXPECT_EQ(snapshot.coverage, (ScanCoverage{{}, 0, {}, 0, 0, 1'500}));
    EXPECT_TRUE(snapshot.measurements.empty());
    EXPECT_EQ(snapshot.folders, folders);
    EXPECT_FALSE(snapshot.system);

    DriveScan overfull = scan;
    overfull.availableBytes = 3'000;
    overfull.folders.reset();
    const StorageSnapshot empty = overfull.snapshot("");
    EXPECT_EQ(empty.coverage.usedBytes, 0);
    EXPECT_FALSE(empty.folders);
    EXPECT_EQ(empty.volume.name, "");
}

TEST(DriveTest, statusTakesTheFirstConnectedDriveWithTheId)
{
    Drive first = backupDrive();
    first.name = "First";
    Drive second = backupDrive();
    second.name = "Second";
    Drive other = backupDrive();
    other.id = "path:/media/u/Other";
    const std::vector<Drive> connected{other, first, second};

    EXPECT_EQ(DriveStatus::of(first.id, connected, Date{5}),
              DriveStatus{DriveStatus::Connected{first}});
    EXPECT_TRUE(DriveStatus::of(first.id, connected, std::nullopt).isConnected());

    const DriveStatus never = DriveStatus::of("path:/media/u/Gone", connected, std::nullopt);
    EXPECT_EQ(never, DriveStatus{DriveStatus::NotConnected{std::nullopt}});
    EXPECT_FALSE(never.isConnected());
    EXPECT_EQ(DriveStatus::of("PATH:/media/u/other", connected, Date{5}),
              DriveStatus{DriveStatus::NotConnected{Date{5}}});
    EXPECT_NE(DriveStatus::of("none", {}, Date{5}), DriveStatus::of("none", {}, Date{6}));
}

} // namespace
} // namespace korvane::drive_test
