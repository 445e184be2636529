#include "services/LaunchServicesInventory.h"

#include "inventory/AppImage.h"
#include "inventory/ApplicationBundleFinder.h"
#include "platform/FolderEntries.h"
#include "platform/PropertyList.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::app {

namespace {

std::string lowercased(std::string_view text)
{
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::optional<std::string> bundleIdentifier(const std::string& bundle)
{
    const auto info = platform::readPropertyList(bundle + "/Contents/Info.plist");
    if (!info) {
        return std::nullopt;
    }
    std::optional<std::string> identifier = info->stringFor("CFBundleIdentifier");
    if (identifier && identifier->empty()) {
        return std::nullopt;
    }
    return identifier;
}

// The outermost "*.app" folder on `path`, or none.
std::optional<std::string> enclosingBundle(const std::string& path)
{
    std::filesystem::path bundle;
    for (const auto& component : std::filesystem::path(path)) {
        bundle /= component;
        if (component.extension() == ".app") {
            return bundle.string();
        }
    }
    return std::nullopt;
}

bool isNumber(std::string_view text)
{
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

LaunchServicesInventory::LaunchServicesInventory(const std::vector<std::string>& roots,
                                                 std::optional<std::set<std::string>> running,
                                                 const std::string& proc,
                                                 const platform::ToolRunning* tools)
{
    const ApplicationBundleSearch search = ApplicationBundleFinder{roots, 3}.applicationBundles();
    for (const std::string& image : search.images) {
        m_appNames.insert(
            lowercased(AppImage::fromFileName(std::filesystem::path(image).filename().string()).name));
    }
    for (const std::string& bundle : search.applications) {
        m_appNames.insert(lowercased(std::filesystem::path(bundle).stem().string()));
        if (auto identifier = bundleIdentifier(bundle)) {
            m_installed.insert(std::move(*identifier));
        }
    }
    if (running) {
        m_running = std::move(*running);
        return;
    }
    m_running = runningBundleIdentifiers(proc);
    if (tools != nullptr) {
        m_running.merge(runningImageIdentifiers(proc, *tools));
    }
}

std::set<std::string> LaunchServicesInventory::runningImageIdentifiers(
    const std::string& proc, const platform::ToolRunning& tools)
{
    std::set<std::string> identifiers;
    for (const std::string& image : AppImage::runningImagePaths(proc)) {
        if (auto identifier = AppImage::describe(image, &tools).identifier) {
            identifiers.insert(std::move(*identifier));
        }
    }
    return identifiers;
}

std::optional<std::string>
LaunchServicesInventory::bundleIdentifierOfProcess(const std::string& processFolder)
{
    struct stat status {};
    if (::stat(processFolder.c_str(), &status) != 0 || status.st_uid != ::getuid()) {
        return std::nullopt;
    }
    std::error_code error;
    const std::filesystem::path executable =
        std::filesystem::read_symlink(processFolder + "/exe", error);
    if (error) {
        return std::nullopt; // gone, or a kernel thread
    }
    const auto bundle = enclosingBundle(executable.string());
    if (!bundle) {
        return std::nullopt;
    }
    return bundleIdentifier(*bundle);
}

std::map<int, std::string> LaunchServicesInventory::runningBundleProcesses(const std::string& proc)
{
    std::map<int, std::string> processes;
    const auto entries = platform::folderEntryNames(proc);
    if (!entries) {
        return processes;
    }
    for (const std::string& name : *entries) {
        if (!isNumber(name) || name.size() > 9) {
            continue;
        }
        if (auto identifier = bundleIdentifierOfProcess(proc + "/" + name)) {
            processes.emplace(std::stoi(name), std::move(*identifier));
        }
    }
    return processes;
}

std::set<std::string> LaunchServicesInventory::runningBundleIdentifiers(const std::string& proc)
{
    std::set<std::string> identifiers;
    for (auto& [process, identifier] : runningBundleProcesses(proc)) {
        identifiers.insert(std::move(identifier));
    }
    return identifiers;
}

bool LaunchServicesInventory::isInstalled(std::string_view bundleID) const
{
    return m_installed.contains(std::string(bundleID));
}

bool LaunchServicesInventory::isRunning(std::string_view bundleID) const
{
    return m_running.contains(std::string(bundleID));
}

std::vector<std::string> LaunchServicesInventory::installedBundleIDs(std::string_view prefix) const
{
    std::vector<std::string> found;
    for (const std::string& identifier : m_installed) {
        if (identifier.starts_with(prefix)) {
            found.push_back(identifier);
        }
    }
    return found;
}

bool LaunchServicesInventory::isInstalledNamed(std::string_view appName) const
{
    return m_appNames.contains(lowercased(appName));
}

std::optional<std::string> developerDirectory(const std::vector<std::string>& roots)
{
    for (const std::string& bundle :
         ApplicationBundleFinder{roots, 3}.applicationBundles().applications) {
        if (bundleIdentifier(bundle) != "com.apple.dt.Xcode") {
            continue;
        }
        const std::string developer = bundle + "/Contents/Developer";
        struct stat status {};
        if (::stat(developer.c_str(), &status) == 0) {
            return developer;
        }
    }
    return std::nullopt;
}

} // namespace korvane::app
