#pragma once

// The drives model's only route to the world outside the application: the
// mounted drives, the remembered drives and their measurements in the
// history, the measuring of one drive and the applications on a drive. Built
// once per start of the services, live over the history store or for Demo
// Mode over the scenario (which never reaches the disk or the history).
//
// Every operation captures only immutable state and may be called from any
// thread; all of them block (call them off the main thread).

#include "records/Drive.h"
#include "records/DriveScan.h"
#include "records/FolderSizes.h"
#include "records/InstalledApplication.h"
#include "records/KnownDrive.h"
#include "store/DatabaseError.h"
#include "store/UnreadableRecord.h"
#include "support/Date.h"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace korvane {
class DemoScenario;
class DriveStore;
class FolderChangeLog;
} // namespace korvane

namespace korvane::app {

// Why a drive could not be measured; both carry the drive's display name.
struct DriveError {
    enum class Kind {
        notAllowed,  // the drive's folder could not be listed
        notReadable, // nothing could be read of it
    };
    Kind kind = Kind::notReadable;
    std::string driveName;

    bool operator==(const DriveError&) const = default;
    std::string description() const;
};

struct DriveServices {
    // The mounted drives of every kind, as the drive finder lists them. Never fails.
    std::function<std::vector<Drive>()> connected;
    // Every remembered drive.
    std::function<std::expected<StoreRead<std::vector<KnownDrive>>, DatabaseError>()> knownDrives;
    std::function<std::expected<void, DatabaseError>(const KnownDrive&)> saveKnownDrive;
    // Deletes the drive's record and its measurements.
    std::function<std::expected<void, DatabaseError>(const std::string& driveID)> forgetDrive;
    // Every stored measurement of a drive, oldest first.
    std::function<std::expected<StoreRead<std::vector<DriveScan>>, DatabaseError>(
        const std::string& driveID)>
        scans;
    // Stores a measurement; returns it with the identifier the history gave it.
    std::function<std::expected<DriveScan, DatabaseError>(const DriveScan&)> saveScan;
    // A new measurement (identifier 0) of the drive's top-level folders, reusing
    // the previous sizes of folders that did not change. A stop requested
    // while it runs ends it with notReadable and no partial result.
    std::function<std::expected<DriveScan, DriveError>(
        const Drive&, const std::optional<FolderSizes>& previous, std::stop_token stop)>
        measure;
    // The applications in the drive's top-level "Applications" folder; empty
    // when there is none or it cannot be scanned.
    std::function<std::vector<InstalledApplication>(const Drive&)> applications;

    // Over the history store's drive records, with `now` dating measurements
    // and `changeLog` (may be null) proving folders unchanged since the
    // previous measurement.
    static DriveServices live(std::shared_ptr<DriveStore> store, std::function<Date()> now,
                              std::shared_ptr<const FolderChangeLog> changeLog = nullptr);
    // The demo drives of the scenario; saving and forgetting do nothing.
    static DriveServices demo(const DemoScenario& scenario);
};

} // namespace korvane::app
