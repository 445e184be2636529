#pragma once

// Whether a file the largest-files finder listed may be ticked for removal
// and, when not, which kind of place forbids it: backups, what a package
// manager or tool keeps (ManagedPlaces), cloud folders, what applications and
// tools manage, the system's folders and the protected areas of other drives,
// and drives that are backups, shares, images or read-only.
// Path tests are exact-byte substring and prefix tests on the standardized
// path (links not resolved); the drive kind is asked only when no path test
// matched.

#include "records/Drive.h"
#include "tools/DuplicateLocationRisk.h"
#include "tools/LargestFilesResult.h"

#include <functional>
#include <optional>
#include <string>

namespace korvane::app {

using DriveKindLookup = std::function<std::optional<Drive::Kind>(const std::string& path)>;

std::optional<DuplicateLocationRisk> largestFileRemovalRisk(const LargestFileItem& item,
                                                            const std::string& home,
                                                            const DriveKindLookup& driveKind);

} // namespace korvane::app
