/*
 * Answers which applications are installed and running from a snapshot taken in the constructor.
 * findInstalled fills the installed identifiers and lowercased names from the search roots.
 * Running applications come from a given set or from takeRunning, which combines bundles found
 * through process executables with the finder's own reading. The query methods then only look at
 * these members, so later starts, exits and installations do not show. developerDirectory stands
 * apart and searches its roots anew on each call.
 */
#include "services/LaunchServicesInventory.h"

#include "inventory/AppImage.h"
#include "inventory/ApplicationBundleFinder.h"
#include "platform/FolderEntries.h"
#include "platform/ProcfsProcessTable.h"
#include "platform/PropertyList.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::app {

namespace {

// Used on names both when they are stored and when they are looked up. The unsigned char parameter
// matters because tolower is undefined for negative values, which bytes above 127 can be as plain
// char.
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
    // An empty identifier counts as none, so it never gets into the installed set.
    if (identifier && identifier->empty()) {
        return std::nullopt;
    }
    return identifier;
}

// A bundle's identifier and display name: its Info.plist's display name or
// name, else the folder's name without ".app".
std::optional<std::pair<std::string, std::string>> bundleIdentity(const std::string& bundle)
{
    const auto info = platform::readPropertyList(bundle + "/Contents/Info.plist");
    if (!info) {
        return std::nullopt;
    }
    std::optional<std::string> identifier = info->stringFor("CFBundleIdentifier");
    // Without an identifier there is no identity, even if the bundle has a name, because the
    // identifier is the key callers store it under.
    if (!identifier || identifier->empty()) {
        return std::nullopt;
    }
    std::optional<std::string> name = info->stringFor("CFBundleDisplayName");
    if (!name || name->empty()) {
        name = info->stringFor("CFBundleName");
    }
    if (!name || name->empty()) {
        // For "/opt/Foo.app" this gives "Foo".
        name = std::filesystem::path(bundle).stem().string();
    }
    return std::pair{std::move(*identifier), std::move(*name)};
}

// Lets the set of running identifiers be derived from the name map, so the two cannot disagree.
std::set<std::string> keysOf(const std::map<std::string, std::string>& map)
{
    std::set<std::string> keys;
    for (const auto& [key, value] : map) {
        keys.insert(key);
    }
    return keys;
}

// The outermost "*.app" folder on `path`, or none.
std::optional<std::string> enclosingBundle(const std::string& path)
{
    // Rebuilds the path from its start and stops at the first match, so
    // "/opt/Outer.app/Contents/Helper.app/Contents/MacOS/tool" gives "/opt/Outer.app" and a helper
    // counts as its outer application. The match is case-sensitive.
    std::filesystem::path bundle;
    for (const auto& component : std::filesystem::path(path)) {
        bundle /= component;
        if (component.extension() == ".app") {
            return bundle.string();
        }
    }
    return std::nullopt;
}

} // namespace

LaunchServicesInventory::LaunchServicesInventory(const std::vector<std::string>& roots,
                                                 std::optional<std::set<std::string>> running,
                                                 const std::string& proc,
                                                 const platform::ToolRunning* tools)
{
    findInstalled(roots);
    // A given set replaces the look at the processes: `proc` and `tools` go unused and
    // m_runningKnown keeps its initial value.
    if (running) {
        m_running = std::move(*running);
        for (const std::string& identifier : m_running) {
            // Names are unknown here, so each identifier gets an empty one and
            // runningApplications() still has the same keys as m_running.
            m_runningNames.emplace(identifier, std::string());
        }
        return;
    }
    // The runner is only borrowed for the reading made here.
    const std::shared_ptr<const platform::ToolRunning> borrowed(
        tools, [](const platform::ToolRunning*) {});
    // The deleter above does nothing, so the caller keeps ownership of the runner. The finder is a
    // temporary that ends with this statement.
    takeRunning(RunningApplicationFinder(std::make_shared<platform::ProcfsProcessTable>(proc), "/",
                                         std::string(), tools ? borrowed : nullptr));
}

LaunchServicesInventory::LaunchServicesInventory(const std::vector<std::string>& roots,
                                                 const RunningApplicationFinder& finder)
{
    findInstalled(roots);
    takeRunning(finder);
}

void LaunchServicesInventory::findInstalled(const std::vector<std::string>& roots)
{
    const ApplicationBundleSearch search = ApplicationBundleFinder{roots, 3}.applicationBundles();
    // AppImages add only a name, not an identifier, so this search makes them known to
    // isInstalledNamed but not to isInstalled.
    for (const std::string& image : search.images) {
        m_appNames.insert(lowercased(
            AppImage::fromFileName(std::filesystem::path(image).filename().string()).name));
    }
    for (const std::string& bundle : search.applications) {
        // The folder's name is added before the identifier is read, so a bundle without a usable
        // Info.plist can still be found by name.
        m_appNames.insert(lowercased(std::filesystem::path(bundle).stem().string()));
        if (auto identifier = bundleIdentifier(bundle)) {
            m_installed.insert(std::move(*identifier));
        }
    }
}

void LaunchServicesInventory::takeRunning(const RunningApplicationFinder& finder)
{
    // Has to come first, since emplace below leaves existing keys alone. If a bundle gives
    // "org.example.foo" the name "Foo" and the finder says "foo-bin", "Foo" stays.
    m_runningNames = runningBundles(finder.processes().thisUsersProcesses());
    RunningApplicationFinder::Reading reading = finder.read();
    m_runningKnown = reading.complete;
    // A bundle's name wins over another application's with the same identifier.
    for (auto& [identifier, application] : reading.applications) {
        m_runningNames.emplace(identifier, std::move(application.name));
    }
    // Derived last, once both sources are in the map.
    m_running = keysOf(m_runningNames);
}

// Gives the identifier of the outermost bundle, so a helper's executable yields that of the
// application around it. None when the path lies in no bundle or the bundle has no usable
// identifier.
std::optional<std::string>
LaunchServicesInventory::bundleIdentifierOfExecutable(const std::string& executable)
{
    const auto bundle = enclosingBundle(executable);
    return bundle ? bundleIdentifier(*bundle) : std::nullopt;
}

std::map<std::string, std::string> LaunchServicesInventory::runningBundles(const std::string& proc)
{
    return runningBundles(platform::ProcfsProcessTable(proc).thisUsersProcesses());
}

std::map<std::string, std::string>
LaunchServicesInventory::runningBundles(const platform::ProcessReading& processes)
{
    std::map<std::string, std::string> identifiers;
    std::set<std::string> bundlesSeen;
    for (const platform::ProcessFacts& facts : processes.processes) {
        const auto bundle = facts.executable ? enclosingBundle(*facts.executable) : std::nullopt;
        // Marks a bundle as seen before its Info.plist is read, so it is read once however many
        // processes run from it, even if it proves unusable. Processes without a known executable
        // are passed over here too.
        if (!bundle || !bundlesSeen.insert(*bundle).second) {
            continue;
        }
        if (auto identity = bundleIdentity(*bundle)) {
            // insert keeps the first entry, so when two bundles share an identifier the one met
            // first gives the name.
            identifiers.insert(std::move(*identity));
        }
    }
    return identifiers;
}

// Compares the identifier exactly, including case, unlike isInstalledNamed.
bool LaunchServicesInventory::isInstalled(std::string_view bundleID) const
{
    return m_installed.contains(std::string(bundleID));
}

bool LaunchServicesInventory::isRunning(std::string_view bundleID) const
{
    return m_running.contains(std::string(bundleID));
}

// Returns a copy of the map, which callers may change freely.
std::map<std::string, std::string> LaunchServicesInventory::runningApplications() const
{
    return m_runningNames;
}

std::vector<std::string> LaunchServicesInventory::installedBundleIDs(std::string_view prefix) const
{
    std::vector<std::string> found;
    for (const std::string& identifier : m_installed) {
        // A plain text prefix, not whole dotted parts: "com.foo" also matches "com.foobar". An
        // empty prefix matches all installed identifiers.
        if (identifier.starts_with(prefix)) {
            found.push_back(identifier);
        }
    }
    return found;
}

bool LaunchServicesInventory::isInstalledNamed(std::string_view appName) const
{
    // m_appNames holds lowercased names, so the question must be lowercased too, or "Kdenlive"
    // would miss the stored "kdenlive".
    return m_appNames.contains(lowercased(appName));
}

std::optional<std::string> developerDirectory(const std::vector<std::string>& roots)
{
    for (const std::string& bundle :
         ApplicationBundleFinder{roots, 3}.applicationBundles().applications) {
        // A bundle without an identifier compares unequal and is skipped like any other
        // application.
        if (bundleIdentifier(bundle) != "com.apple.dt.Xcode") {
            continue;
        }
        const std::string developer = bundle + "/Contents/Developer";
        struct stat status {};
        // stat follows links and tests only that the path exists. A match lacking this folder does
        // not end the search; a later copy may still have it.
        if (::stat(developer.c_str(), &status) == 0) {
            return developer;
        }
    }
    return std::nullopt;
}

} // namespace korvane::app
