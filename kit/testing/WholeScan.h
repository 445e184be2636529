#pragma once

// A whole scan as the application runs its first one: every recipe given,
// every access tier, the home's folders measured beside them and waited for.

#include "platform/XdgTrash.h"
#include "recipes/ClassificationRule.h"
#include "scan/FileSystemScanner.h"
#include "scan/ScannerEnvironment.h"

#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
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

// The live environment of a home that is a volume of its own (mounted at
// `home`): the system's places below the empty folder `systemRoot`, no
// temporary folder, the home's volume and its own Trash.
inline ScannerEnvironment homeVolumeEnvironment(const std::string& home,
                                                const std::string& systemRoot)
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

} // namespace korvane::testing
