#pragma once

// Remembered external drives and their measurements.
//
// Every call is synchronous: it runs on the store's own thread, after the calls
// queued before it, and returns its result to the caller, who waits meanwhile
// (call from a worker thread, never the user interface's). Any thread may call
// at any time. Failures are DatabaseError values; rows that do not decode are
// left out of reads and handed back in StoreRead::unreadable.

#include "records/DriveScan.h"
#include "records/KnownDrive.h"
#include "store/DatabaseError.h"
#include "store/UnreadableRecord.h"
#include "support/Date.h"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class DriveStore {
public:
    virtual ~DriveStore() = default;

    // Sorted by the drive's name as a file manager sorts names (case ignored,
    // digit runs by value; current locale); equal names keep read order.
    virtual std::expected<StoreRead<std::vector<KnownDrive>>, DatabaseError> knownDrives() = 0;
    // Creates or replaces (by the drive's id).
    virtual std::expected<void, DatabaseError> saveKnownDrive(const KnownDrive& drive) = 0;
    // Stores the scan and returns it with its new id, which the stored record
    // carries too. The folder sizes of the drive's previous scan are reduced
    // (FolderSizes::compacted) in the same transaction; a previous scan that
    // does not decode is left as it is. All or nothing.
    virtual std::expected<DriveScan, DatabaseError> saveDriveScan(const DriveScan& scan) = 0;
    // The drive's scans at or after `since` (all without a date), oldest first.
    virtual std::expected<StoreRead<std::vector<DriveScan>>, DatabaseError>
    driveScans(const std::string& driveID, std::optional<Date> since) = 0;
    // Deletes the drive and all its scans (also scans of a drive never saved).
    virtual std::expected<void, DatabaseError> forgetDrive(const std::string& driveID) = 0;
};

} // namespace korvane
