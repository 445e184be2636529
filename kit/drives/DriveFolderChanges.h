#pragma once

// What changed in the top-level folders of an external drive, from its
// stored scans: the events of the Activity page, e.g. "Footage on “Archive
// SSD” grew 48 GB".

#include "records/DriveScan.h"
#include "records/StorageEvent.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace korvane {

// Compares each scan with folders with the one before it (by date, stable;
// scans without folders are dropped first, so A, B without folders, C
// compares C with A) and makes one folderChange event per top-level folder
// that both scans measured fully and that grew or shrank by at least
// `minimumBytes` (reported at exactly the minimum; an unchanged folder never). Folders new in the
// later scan, names with "/" and names unreadable or partial in either scan are passed over. Events
// of earlier pairs come first. The id is "drive:<driveID>:<whole seconds of the later
// scan>:<folder>".
std::vector<StorageEvent> folderChangeEvents(std::string_view driveName,
                                             std::vector<DriveScan> scans,
                                             std::int64_t minimumBytes);

// Whether `event` is one of folderChangeEvents(), by its id.
bool isDriveFolderEvent(const StorageEvent& event);

} // namespace korvane
