#pragma once

// The uninstall the user approved.

#include "records/ApplicationExternalComponent.h"
#include "records/InstalledApplication.h"
#include "records/RemovalMethod.h"

#include <set>
#include <string>
#include <vector>

namespace korvane {

struct AppUninstallRequest {
    InstalledApplication application;               // as it was scanned
    std::set<std::string> selectedDataItemIDs;      // paths of the data items to remove with it
    std::set<std::string> runningBundleIdentifiers; // running when the request was made
    bool reviewedPaths = false;
    std::vector<ApplicationExternalComponent> externalComponents; // as shown to the user
    bool acknowledgedExternalComponents = false;
    RemovalMethod method = RemovalMethod::trash;

    bool operator==(const AppUninstallRequest&) const = default;
};

} // namespace korvane
