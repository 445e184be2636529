#pragma once

// A whole scan as the application runs its first one: every recipe of the
// built-in set, every access tier, the home's folders measured beside them
// and waited for.

#include "recipes/ClassificationRule.h"
#include "scan/FileSystemScanner.h"
#include "scan/ScannerEnvironment.h"

#include <vector>

namespace korvane::main_road {

ScanResult wholeScan(const ScannerEnvironment& environment,
                     const std::vector<ClassificationRule>& rules);

// The live environment of a home that is a volume of its own (mounted at
// `home`): the system's places below the empty folder `systemRoot`, no
// temporary folder, the home's volume and its own Trash.
ScannerEnvironment homeVolumeEnvironment(const std::string& home, const std::string& systemRoot);

} // namespace korvane::main_road
