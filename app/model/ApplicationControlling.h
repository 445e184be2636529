#pragma once

// The running applications, as the clean-up and the uninstaller need them:
// whether one runs, its name, and asking it to quit. Live over this
// computer's applications; in Demo Mode a fixed set behind a lock.
//
// Every reading of the running applications reads the processes anew (and,
// live, the applications installed: a whole inventory), which takes a
// while: a check asks once, from a worker, and takes all its answers from
// that one reading (runningApplications()); the three conveniences each make
// a reading of their own.
//
// Thread safety: every member may be called from any thread.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace korvane {
class ApplicationInventory;
class RunningApplicationFinder;
}

namespace korvane::app {

// One reading of the running applications and every answer it gives.
struct RunningApplications {
    std::map<std::string, std::string> names; // by identifier; empty when unknown
    // False when not every process could be read: an application not named
    // may still run.
    bool complete = true;

    bool contains(const std::string& bundleID) const
    {
        return !bundleID.empty() && names.contains(bundleID);
    }
    std::set<std::string> identifiers() const;
    // The display name; none when not running or without a name.
    std::optional<std::string> name(const std::string& bundleID) const;
};

class ApplicationControlling {
public:
    virtual ~ApplicationControlling() = default;

    // The applications running now: one reading.
    virtual RunningApplications runningApplications() const = 0;

    bool isRunning(const std::string& bundleID) const;
    std::set<std::string> runningBundleIdentifiers() const;
    // The running application's display name; none when it is not running
    // or has no name.
    std::optional<std::string> localizedName(const std::string& bundleID) const;
    // Asks every running application with that identifier to quit.
    virtual void terminate(const std::string& bundleID) = 0;
    // Ends them without asking.
    virtual void forceTerminate(const std::string& bundleID) = 0;
};

// This computer's applications, as the services' inventory sees them: the
// bundles and the applications this user runs (RunningApplicationFinder:
// desktop entries, Flatpaks, snaps, application images), with their names,
// and an end to this user's processes of an application: those that run a
// program inside a bundle with the identifier, and those the finder knows
// by it.
//
// Quitting asks politely: SIGTERM to each such process of this user. Forcing
// sends SIGKILL; the storage tools only force after the user confirmed that
// unsaved work is lost. Each process is signalled through the finder's
// process table, by a pidfd and only while the process started then still
// lives, so a process id reused in the meantime is never signalled.
class LiveApplicationControl final : public ApplicationControlling {
public:
    using InventorySource = std::function<std::shared_ptr<const ApplicationInventory>()>;

    // Without a `finder`, the processes of /proc with the system's desktop
    // entries (no home's), images read with the system's tools.
    explicit LiveApplicationControl(
        InventorySource inventory,
        std::shared_ptr<const RunningApplicationFinder> finder = nullptr);

    // Sends `signal` to this user's processes that run the application with
    // the identifier, each once; how many were signalled.
    int signalProcesses(const std::string& bundleID, int signal) const;

    // One inventory's running applications; without an inventory, the
    // finder's and the bundles among its processes.
    RunningApplications runningApplications() const override;
    void terminate(const std::string& bundleID) override;
    void forceTerminate(const std::string& bundleID) override;

private:
    InventorySource m_inventory;
    std::shared_ptr<const RunningApplicationFinder> m_finder;
};

// The demo control: a running set that only shrinks. A polite quit takes
// 0.6 s (timed on the main thread, while the control exists) unless the
// application refuses; a forced one is immediate.
class DemoApplicationControl final : public ApplicationControlling,
                                     public std::enable_shared_from_this<DemoApplicationControl> {
public:
    DemoApplicationControl(std::set<std::string> running, std::set<std::string> refusesToQuit,
                           std::map<std::string, std::string> names);

    // Spotify, Firefox, Thunderbird and Zen Browser by identifier.
    static const std::map<std::string, std::string>& demoApplicationNames();
    // The web browser the storage tools' demo control reports as running.
    static constexpr const char* demoBrowserBundleID = "app.zen_browser.zen";

    RunningApplications runningApplications() const override;
    void terminate(const std::string& bundleID) override;
    void forceTerminate(const std::string& bundleID) override;

private:
    mutable std::mutex m_lock;
    std::set<std::string> m_running; // guarded by m_lock
    const std::set<std::string> m_refusesToQuit;
    const std::map<std::string, std::string> m_names;
};

} // namespace korvane::app
