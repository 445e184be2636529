#include "WholeScan.h"

namespace korvane::main_road {

ScanResult wholeScan(const ScannerEnvironment& environment,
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

} // namespace korvane::main_road
