#pragma once

// The applications of the fictional computer: two fixed sets of bundle
// identifiers (the demo bundle gives it DemoScenario::installedBundleIDs()
// and DemoScenario::runningBundleIDs()). Immutable.

#include "inventory/ApplicationInventory.h"

#include <set>
#include <string>

namespace korvane {

class DemoInventory final : public ApplicationInventory {
public:
    DemoInventory(std::set<std::string> installed, std::set<std::string> running);

    // Exact matches against the sets.
    bool isInstalled(std::string_view bundleID) const override;
    bool isRunning(std::string_view bundleID) const override;
    // The running set, names unknown.
    std::map<std::string, std::string> runningApplications() const override;
    // The installed identifiers beginning with `prefix` (case-sensitive), in
    // ascending byte order; all of them for "".
    std::vector<std::string> installedBundleIDs(std::string_view prefix) const override;
    // Always false: the demo knows no application names.
    bool isInstalledNamed(std::string_view appName) const override;

private:
    std::set<std::string, std::less<>> m_installed;
    std::set<std::string, std::less<>> m_running;
};

} // namespace korvane
