/*
 * Supplies the fictional external drives of the demo and their scan history. Everything is
 * computed from the given time and a number of days before it, so the same inputs give the same
 * drives and scans. Folder sizes come first and free space is derived to match them, which keeps
 * the drive list, the folder list and the history consistent with each other.
 */
#include "demo/DemoDrives.h"

#include "demo/DemoScenario.h"

#include <cmath>
#include <utility>

namespace korvane::DemoDrives {

namespace {

constexpr std::int64_t archiveTotal = 2'000'000'000'000;
constexpr std::int64_t largeDiskTotal = 4'000'000'000'000;
// The photos disk is not connected: this is both its last seen date and the point where its
// history ends.
constexpr double photosLastSeenDaysAgo = 4.2;

std::int64_t bytes(double gigabytes)
{
    return DemoScenario::bytes(gigabytes);
}

// The archive's folders d days before now, with their size in gigabytes.
std::vector<std::pair<std::string, double>> archiveFolders(double d)
{
    // Sizes move in steps, not gradually. Footage gains 48 GB between the scans of day 3 and day
    // 2, and projects gain 6 GB between day 5 and day 4.
    const double footage2026 = d <= 2 ? 600 : 552;
    const double projects = d <= 4 ? 306 : 300;
    return {
        {"Footage", 300 + footage2026},
        {"Footage/2026", footage2026},
        {"Footage/2025", 300},
        {"Projects", projects},
        {"Projects/Client work", projects - 40},
        {"Music collection", 120},
        {"Installers", 34},
    };
}

// Adds top-level folders only, since keys with a slash are already contained in their parents.
// Today that is 16 + 900 + 306 + 120 + 34 = 1,376 GB, the 16 being space outside the listed
// folders.
double archiveUsedGigabytes(double d)
{
    double footage = 0, projects = 0, music = 0, installers = 0;
    for (const auto& [key, value] : archiveFolders(d)) {
        if (key == "Footage")
            footage = value;
        else if (key == "Projects")
            projects = value;
        else if (key == "Music collection")
            music = value;
        else if (key == "Installers")
            installers = value;
    }
    return 16 + footage + projects + music + installers;
}

// How far the photos library has grown since the disk was last seen.
double photosGrowth(double d)
{
    // Half a gigabyte per day: 20 days ago the library was (20 - 4.2) * 0.5 = 7.9 GB smaller. Zero
    // on the day the disk was last seen, and negative for later days, which scans() never asks
    // for.
    return (d - photosLastSeenDaysAgo) * 0.5;
}

FolderSizes folderSizes(const std::vector<std::pair<std::string, double>>& folders)
{
    FolderSizes sizes;
    for (const auto& [key, gigabytes] : folders)
        sizes.bytes[key] = bytes(gigabytes);
    return sizes;
}

Date daysBefore(Date now, double days)
{
    return now.addingSeconds(-days * 86'400);
}

DriveScan archiveScan(std::string_view driveID, Date now, double d)
{
    // 0.02 days is about 29 minutes. The folder sizes are the same as for 0, so this scan still
    // agrees with the free space in drives().
    if (d == 0)
        d = 0.02; // the newest measurement is never exactly now
    return DriveScan{.id = 0,
                     .driveID = std::string(driveID),
                     .date = daysBefore(now, d),
                     .totalBytes = archiveTotal,
                     .availableBytes = archiveTotal - bytes(archiveUsedGigabytes(d)),
                     .folders = folderSizes(archiveFolders(d))};
}

DriveScan photosScan(std::string_view driveID, Date now, double d)
{
    // What the library lacks is added to the free space, so folders and free space add up to the
    // full 4,000 GB at every date.
    const double b = photosGrowth(d);
    return DriveScan{.id = 0,
                     .driveID = std::string(driveID),
                     .date = daysBefore(now, d),
                     .totalBytes = largeDiskTotal,
                     .availableBytes = bytes(1'150 + b),
                     .folders = folderSizes(
                         {{"Photo Archive", 2'600 - b}, {"Scans", 180}, {"Exports", 70}})};
}

Drive photosDrive()
{
    // The free space is the value photosScan gives for zero growth, that is, on the day the disk
    // was last seen.
    return Drive{.id = std::string(photosID),
                 .name = "Photos HDD",
                 .mountPath = std::string(DemoScenario::drivesFolder) + "/Photos HDD",
                 .totalBytes = largeDiskTotal,
                 .availableBytes = 1'150'000'000'000,
                 .kind = Drive::Kind::external};
}

} // namespace

// Connected drives only; the photos disk appears in knownDrives() instead.
std::vector<Drive> drives()
{
    return {
        Drive{.id = std::string(archiveID),
              .name = "Archive SSD",
              .mountPath = std::string(DemoScenario::drivesFolder) + "/Archive SSD",
              .totalBytes = archiveTotal,
              .availableBytes = archiveTotal - bytes(archiveUsedGigabytes(0)),
              .kind = Drive::Kind::external},
        Drive{.id = std::string(timeMachineID),
              .name = "Backup Disk",
              .mountPath = std::string(DemoScenario::drivesFolder) + "/Backup Disk",
              .totalBytes = largeDiskTotal,
              .availableBytes = 2'620'000'000'000,
              .kind = Drive::Kind::timeMachine},
    };
}

std::vector<KnownDrive> knownDrives(Date now)
{
    std::vector<KnownDrive> known;
    // The list is a temporary that lives as long as the loop, so its drives can be moved out.
    for (Drive& drive : drives())
        known.push_back({std::move(drive), now});
    known.push_back({photosDrive(), daysBefore(now, photosLastSeenDaysAgo)});
    return known;
}

const std::set<std::string>& includedIDs()
{
    // The backup disk is left out, and scans() has no history for it either.
    static const std::set<std::string> ids{std::string(archiveID), std::string(photosID)};
    return ids;
}

// Returns scans from oldest to newest, and an empty list for an ID other than the two handled
// here.
std::vector<DriveScan> scans(std::string_view driveID, Date now)
{
    // Scan days as strides: the i-th day is start + i * step in one fused
    // multiply-add, never a running sum.
    std::vector<DriveScan> history;
    if (driveID == archiveID) {
        for (int i = 0;; ++i) {
            // Runs from 14 down to exactly 0, giving 15 daily scans.
            const double d = std::fma(i, -1.0, 14.0);
            if (d < 0)
                break;
            history.push_back(archiveScan(driveID, now, d));
        }
    } else if (driveID == photosID) {
        for (int i = 0;; ++i) {
            // Gives 20, 18 and so on down to 6, eight scans in all; day 4 would fall after the
            // disk was last seen.
            const double d = std::fma(i, -2.0, 20.0);
            if (d < photosLastSeenDaysAgo)
                break;
            history.push_back(photosScan(driveID, now, d));
        }
    }
    return history;
}

} // namespace korvane::DemoDrives
