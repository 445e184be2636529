#include "model/ApplicationControlling.h"

#include "inventory/AppImage.h"
#include "inventory/ApplicationInventory.h"
#include "model/ModelTask.h"
#include "platform/ProcessToolRunner.h"
#include "platform/UniqueFd.h"
#include "services/LaunchServicesInventory.h"

#include <QCoreApplication>
#include <QTimer>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace korvane::app {

LiveApplicationControl::LiveApplicationControl(InventorySource inventory, std::string proc,
                                               std::shared_ptr<const platform::ToolRunning> tools)
    : m_inventory(std::move(inventory))
    , m_proc(std::move(proc))
    , m_tools(tools ? std::move(tools) : std::make_shared<const platform::ProcessToolRunner>())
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
    // The inventory knows images as well as bundles.
    const auto inventory = m_inventory ? m_inventory() : nullptr;
    if (!inventory) {
        return {LaunchServicesInventory::runningBundles(m_proc)};
    }
    return {inventory->runningApplications()};
}

namespace {

// Sends `signal` to `process` through a pidfd, if `stillTheSame` (asked
// after the pidfd is taken) confirms that the process found is the one the
// pidfd holds and that process still lives.
bool signalThroughHandle(int process, int signal, const std::function<bool()>& stillTheSame)
{
    const platform::UniqueFd handle(static_cast<int>(::syscall(SYS_pidfd_open, process, 0)));
    if (!handle) {
        return false; // ended already
    }
    if (!stillTheSame() || ::syscall(SYS_pidfd_send_signal, handle.get(), 0, nullptr, 0) != 0) {
        return false;
    }
    return ::syscall(SYS_pidfd_send_signal, handle.get(), signal, nullptr, 0) == 0;
}

} // namespace

int LiveApplicationControl::signalProcesses(const std::string& bundleID, int signal) const
{
    if (bundleID.empty()) {
        return 0;
    }
    std::set<int> signalled;
    for (const auto& [process, identifier] : LaunchServicesInventory::runningBundleProcesses(m_proc)) {
        if (identifier != bundleID) {
            continue;
        }
        const std::string folder = m_proc + "/" + std::to_string(process);
        if (signalThroughHandle(process, signal, [&] {
                return LaunchServicesInventory::bundleIdentifierOfProcess(folder) == bundleID;
            })) {
            signalled.insert(process);
        }
    }
    // Images by the identifier their desktop entries declare, each image
    // read once.
    std::map<std::string, std::optional<std::string>> identifiers;
    for (const auto& [process, image] : AppImage::runningImageProcesses(m_proc)) {
        if (signalled.contains(process)) {
            continue;
        }
        auto known = identifiers.find(image);
        if (known == identifiers.end()) {
            known = identifiers.emplace(image, AppImage::describe(image, m_tools.get()).identifier)
                        .first;
        }
        if (known->second != bundleID) {
            continue;
        }
        const std::string folder = m_proc + "/" + std::to_string(process);
        if (signalThroughHandle(process, signal,
                                [&] { return AppImage::imageOfProcess(folder) == image; })) {
            signalled.insert(process);
        }
    }
    return static_cast<int>(signalled.size());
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
