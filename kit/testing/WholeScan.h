#pragma once

// A whole scan as the application runs its first one: every recipe given,
// every access tier, the home's folders measured beside them and waited for.

#include "recipes/ClassificationRule.h"
#include "scan/FileSystemScanner.h"
#include "scan/ScannerEnvironment.h"

#include <vector>

namespace korvane::testing {

inline ScanResult wholeScan(const ScannerEnvironment& environment,
                            const std::vector<ClassificationRule>& rules)
{
    ScanRequest request;
    request.kind = ScanKind::full;
    request.enabledTiers = {AccessTier::standard, AccessTier::downloads, AccessTier::appData,
                            AccessTier::fullDiskAccess};
    request.rules = rules;
    request.measuresFolders = true;
    ScanResult scan = FileSystemScanner(environment, DirectorySizer{}).run(request, {});
    if (scan.pendingFolders) {
        scan.folders = scan.pendingFolders->get();
    }
    return scan;
}

} // namespace korvane::testing
