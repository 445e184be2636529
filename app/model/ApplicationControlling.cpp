#include "model/ApplicationControlling.h"

#include "inventory/ApplicationInventory.h"
#include "inventory/RunningApplicationFinder.h"
#include "model/ModelTask.h"
#include "platform/ProcessToolRunner.h"
#include "platform/ProcfsProcessTable.h"
#include "services/LaunchServicesInventory.h"

#include <QCoreApplication>
#include <QTimer>
#include <csignal>

namespace korvane::app {

LiveApplicationControl::LiveApplicationControl(
    InventorySource inventory, std::shared_ptr<const RunningApplicationFinder> finder)
    : m_inventory(std::move(inventory))
    , m_finder(finder ? std::move(finder)
                      : std::make_shared<const RunningApplicationFinder>(
                            std::make_shared<platform::ProcfsProcessTable>(), "/", std::string(),
                            std::make_shared<const platform::ProcessToolRunner>()))
{
}

std::set<std::string> RunningApplications::identifiers() const
{
    std::set<std::string> identifiers;
    for (const auto& [identifier, name] : names) {
        identifiers.insert(identifier);
    }
    return identifiers;
}

std::optional<std::string> RunningApplications::name(const std::string& bundleID) const
{
    const auto found = names.find(bundleID);
    if (found == names.end() || found->second.empty()) {
        return std::nullopt;
    }
    return found->second;
}

bool ApplicationControlling::isRunning(const std::string& bundleID) const
{
    return runningApplications().contains(bundleID);
}

std::set<std::string> ApplicationControlling::runningBundleIdentifiers() const
{
    return runningApplications().identifiers();
}

std::optional<std::string> ApplicationControlling::localizedName(const std::string& bundleID) const
{
    return runningApplications().name(bundleID);
}

RunningApplications LiveApplicationControl::runningApplications() const
{
    const auto inventory = m_inventory ? m_inventory()
                                       : std::make_shared<const LaunchServicesInventory>(
                                             std::vector<std::string>{}, *m_finder);
    return {inventory->runningApplications(), inventory->knowsRunningApplications()};
}

int LiveApplicationControl::signalProcesses(const std::string& bundleID, int signal) const
{
    if (bundleID.empty()) {
        return 0;
    }
    std::set<platform::ProcessIdentity> processes;
    for (const platform::ProcessFacts& facts :
         m_finder->processes().thisUsersProcesses().processes) {
        if (facts.executable &&
            LaunchServicesInventory::bundleIdentifierOfExecutable(*facts.executable) == bundleID) {
            processes.insert(facts.identity);
        }
    }
    const RunningApplicationFinder::Reading reading = m_finder->read();
    if (const auto found = reading.applications.find(bundleID);
        found != reading.applications.end()) {
        processes.insert(found->second.processes.begin(), found->second.processes.end());
    }
    return static_cast<int>(
        m_finder->processes()
            .signal(std::vector<platform::ProcessIdentity>(processes.begin(), processes.end()),
                    signal)
            .size());
}

void LiveApplicationControl::terminate(const std::string& bundleID)
{
    signalProcesses(bundleID, SIGTERM);
}

void LiveApplicationControl::forceTerminate(const std::string& bundleID)
{
    signalProcesses(bundleID, SIGKILL);
}

DemoApplicationControl::DemoApplicationControl(std::set<std::string> running,
                                               std::set<std::string> refusesToQuit,
                                               std::map<std::string, std::string> names)
    : m_running(std::move(running))
    , m_refusesToQuit(std::move(refusesToQuit))
    , m_names(std::move(names))
{
}

const std::map<std::string, std::string>& DemoApplicationControl::demoApplicationNames()
{
    static const std::map<std::string, std::string> names{
        {"com.spotify.client", "Spotify"},
        {"org.mozilla.firefox", "Firefox"},
        {"org.mozilla.Thunderbird", "Thunderbird"},
        {demoBrowserBundleID, "Zen Browser"},
    };
    return names;
}

RunningApplications DemoApplicationControl::runningApplications() const
{
    std::scoped_lock lock(m_lock);
    RunningApplications running;
    for (const std::string& identifier : m_running) {
        const auto name = m_names.find(identifier);
        running.names.emplace(identifier, name == m_names.end() ? std::string() : name->second);
    }
    return running;
}

void DemoApplicationControl::terminate(const std::string& bundleID)
{
    if (m_refusesToQuit.contains(bundleID) || !QCoreApplication::instance()) {
        return;
    }
    // Asked from any thread; the quit is timed on the main thread's loop.
    std::weak_ptr<DemoApplicationControl> weak = weak_from_this();
    detail::postToMainThread([weak, bundleID] {
        QTimer::singleShot(600, QCoreApplication::instance(), [weak, bundleID] {
            if (auto control = weak.lock()) {
                std::scoped_lock lock(control->m_lock);
                control->m_running.erase(bundleID);
            }
        });
    });
}

void DemoApplicationControl::forceTerminate(const std::string& bundleID)
{
    std::scoped_lock lock(m_lock);
    m_running.erase(bundleID);
}

} // namespace korvane::app
