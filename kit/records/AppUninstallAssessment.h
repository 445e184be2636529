#pragma once

// What the uninstaller found out about an application before the user
// confirms its uninstall.

#include "records/ApplicationExternalComponent.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

struct AppUninstallAssessment {
    std::vector<ApplicationExternalComponent> externalComponents; // stay behind
    bool requiresAdministratorHelper = false; // the bundle moves only through the helper
    std::optional<std::string> vendorUninstaller;
    // In a sub-folder of an Applications folder and needs an administrator,
    // which the helper does not serve.
    bool administratorNeededInFolder = false;

    bool hasExternalComponents() const { return !externalComponents.empty(); }
    bool operator==(const AppUninstallAssessment&) const = default;
};

} // namespace korvane
