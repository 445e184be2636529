/*
 * Builds a table of callable drive operations, wired either to the store and the disk or to demo
 * data. In the live set the store operations forward straight to DriveStore, while measuring runs
 * in a fixed order: a listing test, the sized walk, the btrfs subvolumes, then the volume's
 * totals. Measuring returns its DriveScan without storing it; keeping it takes a separate call to
 * saveScan. In the demo set the records come from DemoDrives, and the saving calls report success
 * without keeping anything. The lambdas hold their captures as shared pointers or copies, so the
 * table can outlive the call that built it.
 */
#include "services/DriveServices.h"

#include "demo/DemoDrives.h"
#include "demo/DemoScenario.h"
#include "drives/BtrfsSubvolumes.h"
#include "drives/DriveFinder.h"
#include "inventory/ApplicationScanner.h"
#include "paths/PathContext.h"
#include "platform/MountTable.h"
#include "platform/UniqueFd.h"
#include "scan/HomeFolderSizer.h"
#include "sizing/DirectorySizer.h"
#include "store/DriveStore.h"
#include "support/CancellationError.h"
#include "support/Clock.h"
#include "support/Localized.h"
#include "system/VolumeInspector.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::app {

namespace {

// Whether the folder at `path` can be opened and its entries read.
bool canList(const std::string& path)
{
    platform::UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        return false;
    }
    DIR* stream = ::fdopendir(folder.get());
    if (!stream) {
        return false;
    }
    // From here closedir closes the descriptor, as fdopendir took it over. Releasing it earlier
    // would leak it when fdopendir fails; keeping it would close it twice.
    folder.release();
    // readdir returns null both at the end of a folder and on an error, and sets errno only for
    // the error. Clearing it first tells them apart: null with errno still 0 counts as listed,
    // null with EIO does not.
    errno = 0;
    const bool listed = ::readdir(stream) != nullptr || errno == 0;
    ::closedir(stream);
    return listed;
}

// Fields not set here keep their defaults.
InstalledApplication demoApplication(std::string name, std::string bundleIdentifier,
                                     std::string path, std::int64_t bytes)
{
    InstalledApplication application;
    application.name = std::move(name);
    application.bundleIdentifier = std::move(bundleIdentifier);
    application.path = std::move(path);
    application.applicationBytes = bytes;
    return application;
}

} // namespace

std::string DriveError::description() const
{
    switch (kind) {
    case Kind::notAllowed:
        return localized("Korvane wasn't allowed to read “%@”. Check that your account may read "
                         "the drive, then check again.",
                         "A drive could not be listed; the inserted text is the drive's name",
                         {driveName});
    // Leaves the switch for the text below, which therefore also serves as the fallback for a kind
    // without a case of its own.
    case Kind::notReadable:
        break;
    }
    return localized("Korvane couldn't read “%@”. Check it's still connected, then try again.",
                     "A drive could not be read; the inserted text is the drive's name",
                     {driveName});
}

DriveServices DriveServices::live(std::shared_ptr<DriveStore> store, std::function<Date()> now,
                                  std::shared_ptr<const FolderChangeLog> changeLog)
{
    DriveServices services;
    // Shared because a std::function must be copyable: copies of the table then use one finder,
    // which lives as long as the last of them.
    auto finder = std::make_shared<const DriveFinder>(DriveFinder::standard());
    services.connected = [finder] { return finder->drives(); };
    services.knownDrives = [store] { return store->knownDrives(); };
    services.saveKnownDrive = [store](const KnownDrive& drive) {
        return store->saveKnownDrive(drive);
    };
    services.forgetDrive = [store](const std::string& driveID) {
        return store->forgetDrive(driveID);
    };
    services.scans = [store](const std::string& driveID) {
        return store->driveScans(driveID, std::nullopt);
    };
    services.saveScan = [store](const DriveScan& scan) { return store->saveDriveScan(scan); };
    services.measure =
        [now, changeLog](
            const Drive& drive, const std::optional<FolderSizes>& previous,
            std::stop_token stop) -> std::expected<DriveScan, DriveError> {
        // The listing only tests that the drive may be read at all.
        if (!canList(drive.mountPath)) {
            // Any failed listing ends here, whatever its errno, so a mount folder that has
            // vanished is reported with the same kind as one the account may not read.
            return std::unexpected(DriveError{DriveError::Kind::notAllowed, drive.name});
        }
        HomeFolderSizer sizer(drive.mountPath, DirectorySizer{}, changeLog);
        sizer.isDrive = true;
        DriveScan scan;
        scan.driveID = drive.id;
        // Taken before the walk starts, so a folder that changes during a long walk changed after
        // the scan's date, not before it.
        scan.date = now();
        // Both the walk and the subvolume sizing receive the stop token, so both sit inside the
        // try. Only CancellationError becomes a DriveError; another exception passes on to the
        // caller.
        try {
            FolderSizes folders = sizer.measure(previous, {}, {}, stop);
            // A btrfs drive's subvolumes are folders of its own that the
            // walk of one device passes by.
            addSubvolumeSizes(
                folders,
                btrfsSubvolumes(drive.mountPath,
                                platform::readMountTable().value_or(std::vector<platform::MountPoint>{})),
                liveSubvolumeQuota, DirectorySizer{}, stop);
            scan.folders = std::move(folders);
        } catch (const CancellationError&) {
            // Ended early (the drive went away, or the program is closing):
            // a part of the drive is no measurement of it.
            return std::unexpected(DriveError{DriveError::Kind::notReadable, drive.name});
        }
        // The figures that came with the drive are the fallback. Fresh ones from the mounted
        // volume replace both together, so total and available space come from the same reading.
        scan.totalBytes = drive.totalBytes;
        scan.availableBytes = drive.availableBytes;
        if (const auto stats = VolumeInspector{}.stats(drive.mountPath)) {
            scan.totalBytes = stats->totalBytes;
            scan.availableBytes = stats->availableBytes;
        }
        return scan;
    };
    services.applications = [](const Drive& drive) -> std::vector<InstalledApplication> {
        const std::string folder = drive.mountPath + "/Applications";
        struct stat status {};
        // Tests only that something with this name exists, without following a link. What it is,
        // and whether it can be read, is left to the scanner.
        if (::lstat(folder.c_str(), &status) != 0) {
            return {};
        }
        try {
            const ApplicationScanner scanner(std::vector<std::string>{folder},
                                             PathContext::current().home, DirectorySizer{});
            return scanner.scan().applications;
        } catch (const CancellationError&) {
            return {};
        }
    };
    return services;
}

// Only the scenario's time is used, copied into the lambdas, so they do not depend on the scenario
// object staying alive.
DriveServices DriveServices::demo(const DemoScenario& scenario)
{
    DriveServices services;
    const Date scenarioNow = scenario.now();
    services.connected = [] { return DemoDrives::drives(); };
    services.knownDrives =
        [scenarioNow]() -> std::expected<StoreRead<std::vector<KnownDrive>>, DatabaseError> {
        return StoreRead<std::vector<KnownDrive>>{DemoDrives::knownDrives(scenarioNow), {}};
    };
    services.saveKnownDrive = [](const KnownDrive&) -> std::expected<void, DatabaseError> {
        return {};
    };
    services.forgetDrive = [](const std::string&) -> std::expected<void, DatabaseError> {
        return {};
    };
    services.scans = [scenarioNow](const std::string& driveID)
        -> std::expected<StoreRead<std::vector<DriveScan>>, DatabaseError> {
        return StoreRead<std::vector<DriveScan>>{DemoDrives::scans(driveID, scenarioNow), {}};
    };
    // Hands the scan back as it came, with its identifier unchanged, whereas the live operation
    // returns what the store made of it.
    services.saveScan = [](const DriveScan& scan) -> std::expected<DriveScan, DatabaseError> {
        return scan;
    };
    services.measure =
        [scenarioNow](const Drive& drive, const std::optional<FolderSizes>&,
                      std::stop_token) -> std::expected<DriveScan, DriveError> {
        // Neither the previous sizes nor the stop token matter here, as nothing is walked. A drive
        // without demo scans has nothing to return and counts as notReadable.
        std::vector<DriveScan> scans = DemoDrives::scans(drive.id, scenarioNow);
        if (scans.empty()) {
            return std::unexpected(DriveError{DriveError::Kind::notReadable, drive.name});
        }
        // Taking the last element relies on DemoDrives::scans listing the oldest first.
        DriveScan newest = std::move(scans.back());
        // The copy is dated by the system clock rather than scenarioNow, so it carries the moment
        // of the call while its sizes stay those of the stored scan.
        newest.date = SystemClock{}.now();
        return newest;
    };
    services.applications = [](const Drive& drive) -> std::vector<InstalledApplication> {
        // Only the archive drive carries applications; the other demo drives get an empty list.
        if (drive.id != DemoDrives::archiveID) {
            return {};
        }
        // A video editor and an audio workstation, as AppImages carried on the drive.
        const std::string folder = drive.mountPath + "/Applications/";
        return {demoApplication("Kdenlive", "org.kde.kdenlive", folder + "Kdenlive.AppImage",
                                6'400'000'000),
                demoApplication("Ardour", "org.ardour.Ardour", folder + "Ardour.AppImage",
                                3'100'000'000)};
    };
    return services;
}

} // namespace korvane::app
