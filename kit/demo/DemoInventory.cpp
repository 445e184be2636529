#include "demo/DemoInventory.h"

namespace korvane {

DemoInventory::DemoInventory(std::set<std::string> installed, std::set<std::string> running)
    : m_installed(installed.begin(), installed.end())
    , m_running(running.begin(), running.end())
{
}

bool DemoInventory::isInstalled(std::string_view bundleID) const
{
    return m_installed.contains(bundleID);
}

bool DemoInventory::isRunning(std::string_view bundleID) const
{
    return m_running.contains(bundleID);
}

std::map<std::string, std::string> DemoInventory::runningApplications() const
{
    std::map<std::string, std::string> found;
    for (const std::string& id : m_running)
        found.emplace(id, std::string());
    return found;
}

std::vector<std::string> DemoInventory::installedBundleIDs(std::string_view prefix) const
{
    std::vector<std::string> found;
    for (auto id = m_installed.lower_bound(prefix);
         id != m_installed.end() && id->starts_with(prefix); ++id)
        found.push_back(*id);
    return found;
}

bool DemoInventory::isInstalledNamed(std::string_view) const
{
    return false;
}

} // namespace korvane
