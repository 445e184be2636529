/*
 * Joins three sources under one system root: the menu's desktop entries, dpkg's file lists, which
 * tell the package that owns a path, and its status text, which tells whether that package is
 * installed. desktopApplications() goes through them in that order and stops early when one gives
 * it nothing to go on. packagesOwning() needs the lists alone, and both scan them through
 * forEachFileList(). The root is put in front of paths opened on disk but not of paths compared
 * with list lines, since the lists spell paths as the target system does.
 */
#include "inventory/DpkgDatabase.h"

#include "inventory/internal/DesktopEntryFolder.h"
#include "inventory/internal/PackageNames.h"
#include "platform/FolderEntries.h"
#include "platform/TextFile.h"
#include "support/CheckedNumber.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <sys/stat.h>
#include <unordered_map>

namespace korvane {

namespace {

constexpr std::string_view entryFolder = "/usr/share/applications";
// dpkg's status file of a large system is a few megabytes, a package's file
// list rarely more than one.
constexpr std::size_t statusLimit = std::size_t{64} << 20;
constexpr std::size_t listLimit = std::size_t{32} << 20;

// Calls `line` with each line of `text`, without its line break.
template <class Function> void forEachLine(std::string_view text, Function&& line)
{
    // Empty lines are passed on, as status paragraphs end at them, but a final line break adds no
    // empty line: "a\n\nb\n" gives "a", "" and "b".
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        line(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
}

// Calls `list` with each installed package's name and the lines of its file
// list (the paths it installed, as the target system spells them), reading
// dpkg's lists under `root`; false when their folder cannot be read.
template <class Function> bool forEachFileList(const std::string& root, Function&& list)
{
    const std::string info = root + "/var/lib/dpkg/info";
    const auto names = platform::folderEntryNames(info);
    if (!names) {
        return false;
    }
    for (const std::string& name : *names) {
        if (!name.ends_with(".list") || name.starts_with('.')) {
            continue;
        }
        const auto text = platform::readTextFile(info + "/" + name, listLimit);
        // One unreadable list only leaves its own package out; the result stays true, since false
        // stands for the folder as a whole.
        if (!text) {
            continue;
        }
        // Drops the five characters of ".list": "libc6:amd64.list" gives "libc6:amd64", so the
        // architecture stays in the name handed on.
        const std::string package = name.substr(0, name.size() - 5);
        forEachLine(*text, [&](std::string_view line) { list(package, line); });
    }
    return true;
}

// Takes the text only when all of it is a number: "2048" gives 2097152, while "", "12 kB" and "-1"
// give none. from_chars() reads a minus sign, hence the test for a negative value.
std::optional<std::int64_t> kibibytes(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return clampedCast<std::int64_t>(
        saturatingMultiply(static_cast<std::uint64_t>(value), std::uint64_t{1024}));
}

} // namespace

// An empty root for "/" keeps m_root + "/var/lib/dpkg" from starting with two slashes.
DpkgDatabase::DpkgDatabase(std::string systemRoot)
    : m_root(systemRoot == "/" ? std::string() : std::move(systemRoot))
{
}

DpkgDatabase DpkgDatabase::standard(const PathContext& context)
{
    return DpkgDatabase(context.systemRoot);
}

std::vector<DpkgDatabase::Package> DpkgDatabase::installedPackages(std::string_view statusText)
{
    std::vector<Package> packages;
    Package current;
    bool installed = false;
    // Ends a paragraph. Without the reset, a paragraph lacking a Status or Version line would take
    // over the one before it; with it, several blank lines in a row add nothing.
    const auto finish = [&] {
        if (installed && internal::isPackageToken(current.name) &&
            internal::isPackageToken(current.architecture)) {
            packages.push_back(std::move(current));
        }
        current = Package{};
        installed = false;
    };
    forEachLine(statusText, [&](std::string_view line) {
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            finish();
            return;
        }
        if (line.front() == ' ' || line.front() == '\t') {
            return; // a continuation of a long field
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            return;
        }
        const std::string_view key = line.substr(0, colon);
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') {
            value.remove_prefix(1);
        }
        if (key == "Package") {
            current.name = std::string(value);
        } else if (key == "Architecture") {
            current.architecture = std::string(value);
        } else if (key == "Status") {
            // The space before the word matters: "install ok installed" counts, "install ok
            // half-installed" and "deinstall ok config-files" do not.
            installed = value.ends_with(" installed");
        } else if (key == "Version" && internal::isVersionText(value)) {
            current.version = std::string(value);
        } else if (key == "Installed-Size") {
            current.installedBytes = kibibytes(value);
        }
    });
    // The last paragraph may end without a blank line.
    finish();
    return packages;
}

std::vector<DpkgDatabase::DesktopApplication>
DpkgDatabase::onePerPackage(std::vector<DesktopApplication> applications)
{
    const auto indexed = [](const DesktopApplication& application) {
        return internal::IndexedEntry{application.entryPath, application.desktopID,
                                      application.entry};
    };
    // Holds indexes rather than moved entries, because later comparisons still read the chosen
    // ones from `applications`. The key is the bare name, so two architectures of one package
    // share a single place.
    std::map<std::string, std::size_t> chosen; // package name to index in `applications`
    for (std::size_t index = 0; index < applications.size(); ++index) {
        const std::string& package = applications[index].package.name;
        const auto [found, first] = chosen.emplace(package, index);
        if (!first &&
            internal::standsForPackageBefore(indexed(applications[index]),
                                             indexed(applications[found->second]), package)) {
            found->second = index;
        }
    }
    std::vector<DesktopApplication> kept;
    for (std::size_t index = 0; index < applications.size(); ++index) {
        if (chosen.at(applications[index].package.name) == index) {
            kept.push_back(std::move(applications[index]));
        }
    }
    return kept;
}

std::map<std::string, std::string>
DpkgDatabase::packagesOwning(const std::set<std::string>& paths) const
{
    std::map<std::string, std::string> owners;
    if (paths.empty()) {
        return owners;
    }
    // Debian's merged /usr: the lists keep the paths the packages were
    // built with, "/bin/bash" for what lies at "/usr/bin/bash".
    struct stat bin {};
    // lstat() looks at /bin itself; stat() would follow the link and never report one.
    const bool mergedUsr = ::lstat((m_root + "/bin").c_str(), &bin) == 0 && S_ISLNK(bin.st_mode);
    static constexpr std::string_view mergedFolders[] = {
        "/usr/bin/", "/usr/sbin/", "/usr/lib/", "/usr/lib32/", "/usr/lib64/", "/usr/libx32/"};
    // Each way a list may spell a path, to the path; looked up without
    // copying the lines, of which a system's lists hold hundreds of
    // thousands.
    std::unordered_map<std::string_view, const std::string*> spellings;
    for (const std::string& path : paths) {
        spellings.emplace(path, &path);
        if (mergedUsr && std::ranges::any_of(mergedFolders, [&](std::string_view folder) {
                return path.starts_with(folder);
            })) {
            // Cuts "/usr", so "/usr/bin/sh" is also found as "/bin/sh". The key is a view into the
            // string held by `paths`, which outlives the map.
            spellings.emplace(std::string_view(path).substr(4), &path);
        }
    }
    forEachFileList(m_root, [&](const std::string& package, std::string_view line) {
        const auto found = spellings.find(line);
        if (found != spellings.end()) {
            // emplace() keeps the first owner when several lists name the same path. The caller's
            // own spelling is the key, whichever spelling the list used.
            owners.emplace(*found->second, package);
        }
    });
    return owners;
}

std::vector<DpkgDatabase::DesktopApplication> DpkgDatabase::desktopApplications() const
{
    std::vector<DesktopApplication> applications;
    std::vector<internal::IndexedEntry> entries;
    internal::readDesktopEntries(m_root + std::string(entryFolder), entries);
    std::erase_if(entries, [](const internal::IndexedEntry& indexed) {
        return !internal::isShownApplication(indexed.entry);
    });
    if (entries.empty()) {
        return applications;
    }

    // Which package's file list names each entry, as the target system
    // spells the path.
    std::map<std::string, std::string> owners; // entry path on the system to list stem
    // These keys are the only paths looked for: an entry with the stem "editor" waits as
    // "/usr/share/applications/editor.desktop", without the root. An empty owner means that none
    // is found yet.
    for (const internal::IndexedEntry& indexed : entries) {
        owners.emplace(std::string(entryFolder) + "/" + indexed.stem + ".desktop", std::string());
    }
    const bool listed =
        forEachFileList(m_root, [&](const std::string& package, std::string_view line) {
            if (!line.starts_with(entryFolder)) {
                return;
            }
            const auto found = owners.find(std::string(line));
            if (found != owners.end() && found->second.empty()) {
                found->second = package;
            }
        });
    if (!listed) {
        return applications;
    }

    const auto status = platform::readTextFile(m_root + "/var/lib/dpkg/status", statusLimit);
    if (!status) {
        return applications;
    }
    std::map<std::string, Package> byName; // "<name>:<arch>", and "<name>" for a single arch
    std::map<std::string, int> architectures;
    for (Package& package : installedPackages(*status)) {
        ++architectures[package.name];
        // Copied under the qualified name before it is moved under the bare one; the other way
        // round would store an emptied package.
        byName[package.name + ":" + package.architecture] = package;
        byName[package.name] = std::move(package);
    }
    for (internal::IndexedEntry& indexed : entries) {
        const std::string& stem =
            owners.at(std::string(entryFolder) + "/" + indexed.stem + ".desktop");
        if (stem.empty()) {
            continue;
        }
        // Lists are named like "bash" or like "libc6:amd64", and `byName` holds both forms. With
        // libc6 installed for amd64 and i386, "libc6" alone would give whichever came last in the
        // status text, so it is refused.
        const bool qualified = stem.find(':') != std::string::npos;
        if (!qualified && architectures[stem] > 1) {
            continue; // an unqualified list of a name installed twice is not dpkg's form
        }
        const auto package = byName.find(stem);
        // A list can remain for a package whose status is no longer installed; its entry is left
        // out.
        if (package == byName.end()) {
            continue;
        }
        applications.push_back({std::move(indexed.path), std::move(indexed.stem),
                                std::move(indexed.entry), package->second});
    }
    return applications;
}

} // namespace korvane
