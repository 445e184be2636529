#pragma once

// The external drives of Demo Mode: an archive SSD and a backup disk
// that are connected, and a photos disk last seen 4.2 days ago. Fixed data,
// dated back from the caller's `now`; no state.

#include "records/Drive.h"
#include "records/DriveScan.h"
#include "records/KnownDrive.h"
#include "support/Date.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::DemoDrives {

inline constexpr std::string_view archiveID = "DEMO-ARCHIVE-SSD";
inline constexpr std::string_view photosID = "DEMO-PHOTOS-HDD";
inline constexpr std::string_view timeMachineID = "DEMO-TIME-MACHINE";

// The connected drives: the archive SSD, then the backup disk.
std::vector<Drive> drives();
// The connected drives seen at `now`, then the photos disk seen 4.2 days before.
std::vector<KnownDrive> knownDrives(Date now);
// The drives Demo Mode treats as included by the user.
const std::set<std::string>& includedIDs();
// A drive's measurements, oldest first: 15 for the archive SSD, 8 for the
// photos disk, none for any other drive (the backup disk included).
std::vector<DriveScan> scans(std::string_view driveID, Date now);

} // namespace korvane::DemoDrives
