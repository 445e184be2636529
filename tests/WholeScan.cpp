#include "WholeScan.h"

#include "platform/XdgTrash.h"

#include <unistd.h>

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

ScannerEnvironment homeVolumeEnvironment(const std::string& home, const std::string& systemRoot)
{
    ScannerEnvironment environment = ScannerEnvironment::live();
    environment.context.home = home;
    environment.context.systemRoot = systemRoot;
    environment.context.temporaryDirectory = std::nullopt;
    environment.volumeURL = home;
    environment.trashLocations = std::make_shared<platform::XdgTrash>(
        platform::XdgTrash::Environment{home, std::nullopt, ::getuid(), {}});
    return environment;
}

} // namespace korvane::main_road
