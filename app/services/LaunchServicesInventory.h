#pragma once

// The live answer to the kit's questions about installed and running
// applications: the application bundles ("*.app") under the application
// roots with their Info.plist identifiers, the application images there by
// the names their file names tell, and the bundles and images of this
// user's running processes. On a system without either every set is empty
// and every question is answered "no".
//
// The sets are filled when the inventory is made and never refreshed; the
// service bundle makes a new inventory each time one is asked for.
// Immutable afterwards; may be read from any thread.

#include "inventory/ApplicationInventory.h"
#include "platform/ToolRunning.h"

#include <map>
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
    // `proc`; a running image is named by its identifier only when `tools`
    // can read it.
    explicit LaunchServicesInventory(const std::vector<std::string>& roots,
                                     std::optional<std::set<std::string>> running = std::nullopt,
                                     const std::string& proc = "/proc",
                                     const platform::ToolRunning* tools = nullptr);

    // The bundle identifiers of the bundles whose programs this user runs:
    // each process of the real user id whose executable (/proc/PID/exe) lies
    // inside a "*.app" bundle, named by that bundle's Info.plist.
    static std::set<std::string> runningBundleIdentifiers(const std::string& proc = "/proc");
    // The same processes by process id, each with its bundle's identifier.
    static std::map<int, std::string> runningBundleProcesses(const std::string& proc = "/proc");
    // The bundle identifier of the process whose /proc folder is
    // `processFolder`, when it is this user's and runs a program inside a
    // "*.app" bundle; none otherwise.
    static std::optional<std::string> bundleIdentifierOfProcess(const std::string& processFolder);

    // The identifiers of the application images this user runs (found by
    // AppImage::runningImagePaths), read from the images with `tools`.
    static std::set<std::string> runningImageIdentifiers(const std::string& proc,
                                                         const platform::ToolRunning& tools);

    // runningBundleIdentifiers() and runningImageIdentifiers(), each with the
    // application's name (the bundle's Info.plist, the image's desktop entry).
    static std::map<std::string, std::string> runningBundles(const std::string& proc = "/proc");
    static std::map<std::string, std::string> runningImages(const std::string& proc,
                                                            const platform::ToolRunning& tools);

    bool isInstalled(std::string_view bundleID) const override;
    bool isRunning(std::string_view bundleID) const override;
    // The running bundles and images with their names; a given running set
    // with no names.
    std::map<std::string, std::string> runningApplications() const override;
    // The installed identifiers that begin with `prefix` (case-sensitive), ascending.
    std::vector<std::string> installedBundleIDs(std::string_view prefix) const override;
    // Compared without regard to case, against the bundles' names without ".app".
    bool isInstalledNamed(std::string_view appName) const override;

    const std::set<std::string>& installed() const { return m_installed; }
    const std::set<std::string>& running() const { return m_running; }
    const std::set<std::string>& appNames() const { return m_appNames; }

private:
    std::set<std::string> m_installed;
    std::set<std::string> m_running;
    std::map<std::string, std::string> m_runningNames;
    std::set<std::string> m_appNames; // lower-cased
};

// The developer folder of an installed Xcode ("Contents/Developer" of the
// bundle with the identifier "com.apple.dt.Xcode" under `roots`), when it
// exists; none otherwise (always so on this system).
std::optional<std::string> developerDirectory(const std::vector<std::string>& roots);

} // namespace korvane::app
