#pragma once

// The live answer to the kit's questions about installed and running
// applications: the application bundles ("*.app") under the application
// roots with their Info.plist identifiers, the application images there by
// the names their file names tell, and the applications of this user's
// running processes: the bundles their programs lie in, and what the
// desktop knows them by (RunningApplicationFinder: desktop entries,
// Flatpaks, snaps, images). On a system without bundles every bundle set is
// empty and every question of them is answered "no".
//
// The sets are filled when the inventory is made and never refreshed; the
// service bundle makes a new inventory each time one is asked for.
// Immutable afterwards; may be read from any thread.

#include "inventory/ApplicationInventory.h"
#include "inventory/RunningApplicationFinder.h"
#include "platform/ProcessTable.h"
#include "platform/ToolRunning.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::app {

class LaunchServicesInventory final : public ApplicationInventory {
public:
    // Finds the bundles and images under `roots` (three folder levels deep).
    // Without a `running` set, the running processes are looked up below
    // `proc`, with the system's desktop entries but none of a home's; a
    // running image is named by its identifier only when `tools` can read
    // it.
    explicit LaunchServicesInventory(const std::vector<std::string>& roots,
                                     std::optional<std::set<std::string>> running = std::nullopt,
                                     const std::string& proc = "/proc",
                                     const platform::ToolRunning* tools = nullptr);
    // The running applications as `finder` reads them, with the bundles
    // among its processes.
    LaunchServicesInventory(const std::vector<std::string>& roots,
                            const RunningApplicationFinder& finder);

    // The bundles whose programs this user runs, each with its name (the
    // Info.plist's, else the folder's): each process of the real user id
    // whose executable (/proc/PID/exe) lies inside a "*.app" bundle.
    static std::map<std::string, std::string> runningBundles(const std::string& proc = "/proc");
    // The same of one reading of the processes.
    static std::map<std::string, std::string>
    runningBundles(const platform::ProcessReading& processes);
    // The identifier of the bundle a program lies in; none outside a bundle.
    static std::optional<std::string> bundleIdentifierOfExecutable(const std::string& executable);

    bool isInstalled(std::string_view bundleID) const override;
    bool isRunning(std::string_view bundleID) const override;
    // The running bundles and images with their names; a given running set
    // with no names.
    std::map<std::string, std::string> runningApplications() const override;
    // False when not every process of this user could be read.
    bool knowsRunningApplications() const override { return m_runningKnown; }
    // The installed identifiers that begin with `prefix` (case-sensitive), ascending.
    std::vector<std::string> installedBundleIDs(std::string_view prefix) const override;
    // Compared without regard to case, against the bundles' names without ".app".
    bool isInstalledNamed(std::string_view appName) const override;

    const std::set<std::string>& installed() const { return m_installed; }
    const std::set<std::string>& running() const { return m_running; }
    const std::set<std::string>& appNames() const { return m_appNames; }

private:
    void findInstalled(const std::vector<std::string>& roots);
    void takeRunning(const RunningApplicationFinder& finder);

    std::set<std::string> m_installed;
    std::set<std::string> m_running;
    std::map<std::string, std::string> m_runningNames;
    std::set<std::string> m_appNames; // lower-cased
    bool m_runningKnown = true;
};

// The developer folder of an installed Xcode ("Contents/Developer" of the
// bundle with the identifier "com.apple.dt.Xcode" under `roots`), when it
// exists; none otherwise (always so on this system).
std::optional<std::string> developerDirectory(const std::vector<std::string>& roots);

} // namespace korvane::app
