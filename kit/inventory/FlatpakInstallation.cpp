/*
 * Reads the applications and runtimes of an installation from its folder tree, and works out which
 * runtimes nothing needs. A deployment lies under "app" or "runtime" by id, architecture and
 * branch, with its metadata below "active". applications() follows only the "current" link of an
 * app, while unusedRuntimeFolders() walks the app's branches on disk, so that what a branch that
 * is not current runs on is kept too. That function must be given all installations at once, as an
 * app in one may run on a runtime of another.
 */
#include "inventory/FlatpakInstallation.h"

#include "inventory/internal/DesktopEntryFolder.h"
#include "inventory/internal/PackageNames.h"
#include "inventory/KeyFile.h"
#include "platform/FolderEntries.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

// The visible subfolders of `folder` (no links), in byte order.
std::vector<std::string> subfolders(const std::string& folder)
{
    std::vector<std::string> found;
    const auto names = platform::folderEntryNames(folder);
    if (!names) {
        return found;
    }
    for (const std::string& name : *names) {
        struct stat status {};
        // lstat() does not follow links, so the "current" link in an app's folder is not taken for
        // an architecture.
        if (internal::isPackageToken(name) &&
            ::lstat(platform::pathInFolder(folder, name).c_str(), &status) == 0 &&
            S_ISDIR(status.st_mode)) {
            found.push_back(name);
        }
    }
    return found;
}

std::optional<KeyFile> metadataOf(const std::string& deployFolder)
{
    const auto text = platform::readTextFile(deployFolder + "/active/metadata", KeyFile::maximumBytes);
    return text ? KeyFile::parse(*text, KeyFile::Keys::glib) : std::nullopt;
}

// A ref as written in metadata ("org.gnome.Platform/x86_64/45"), or none.
std::optional<std::string> refValue(const KeyFile::Group* group, std::string_view key)
{
    if (group == nullptr) {
        return std::nullopt;
    }
    const auto value = group->value(key);
    return value && internal::isPackageRef(*value, 3) ? value : std::nullopt;
}

std::vector<std::string> extensionPointsOf(const KeyFile& metadata)
{
    // The space at the end keeps the "ExtensionOf" group out: "Extension
    // org.gnome.Platform.Locale" gives the point "org.gnome.Platform.Locale".
    constexpr std::string_view prefix = "Extension ";
    std::vector<std::string> points;
    for (const KeyFile::Group& group : metadata.groups) {
        if (group.name.starts_with(prefix) &&
            internal::isPackageToken(std::string_view(group.name).substr(prefix.size()))) {
            points.push_back(group.name.substr(prefix.size()));
        }
    }
    return points;
}

// The version of the first <release> of an application's metainfo: the
// releases are listed newest first. Only the attribute is looked for; the
// document is not otherwise read.
std::optional<std::string> metainfoVersion(const std::string& files, const std::string& id)
{
    // The first file that can be read decides: when it has no usable version, the later names are
    // not tried.
    for (const std::string& name :
         {"share/metainfo/" + id + ".metainfo.xml", "share/metainfo/" + id + ".appdata.xml",
          "share/appdata/" + id + ".appdata.xml"}) {
        const auto text = platform::readTextFile(files + "/" + name, 1 << 20);
        if (!text) {
            continue;
        }
        // The space after the name keeps the enclosing "releases" element from matching.
        const std::size_t release = text->find("<release ");
        if (release == std::string::npos) {
            return std::nullopt;
        }
        // The search stays within this one tag, or a release without a version would take the
        // attribute of a later element.
        const std::size_t tagEnd = text->find('>', release);
        const std::string_view tag = std::string_view(*text).substr(
            release, tagEnd == std::string::npos ? std::string::npos : tagEnd - release);
        const std::size_t attribute = tag.find("version=\"");
        if (attribute == std::string_view::npos) {
            return std::nullopt;
        }
        // Skips the nine characters up to and including the opening quote: version="3.2" gives
        // 3.2.
        const std::string_view rest = tag.substr(attribute + 9);
        const std::string_view version = rest.substr(0, rest.find('"'));
        if (!internal::isVersionText(version)) {
            return std::nullopt;
        }
        return std::string(version);
    }
    return std::nullopt;
}

// "<arch>/<branch>" read from an app's "current" link.
std::optional<std::string> currentBranch(const std::string& appFolder)
{
    char target[256];
    const ssize_t length =
        ::readlink((appFolder + "/current").c_str(), target, sizeof target - 1);
    // readlink() gives -1 when there is no link, and it writes no terminating zero, hence the
    // string built from `length`.
    if (length <= 0) {
        return std::nullopt;
    }
    std::string text(target, static_cast<std::size_t>(length));
    return internal::isPackageRef(text, 2) ? std::optional(text) : std::nullopt;
}

} // namespace

FlatpakInstallation::FlatpakInstallation(std::string folder, bool isUserInstallation)
    : m_folder(std::move(folder))
    , m_user(isUserInstallation)
{
}

std::vector<FlatpakInstallation> FlatpakInstallation::standard(const PathContext& context)
{
    return {FlatpakInstallation(context.expand("/var/lib/flatpak").value_or("/var/lib/flatpak"),
                                false),
            FlatpakInstallation(context.home + "/.local/share/flatpak", true)};
}

std::vector<FlatpakInstallation::Application> FlatpakInstallation::applications() const
{
    std::vector<Application> applications;
    const std::string apps = m_folder + "/app";
    for (const std::string& id : subfolders(apps)) {
        const std::string folder = apps + "/" + id;
        // The link supplies the architecture and branch, without which no deployment folder can be
        // named, so an app lacking a usable one is left out.
        const auto branch = currentBranch(folder);
        if (!branch) {
            continue;
        }
        const std::string deploy = folder + "/" + *branch;
        Application application;
        application.id = id;
        application.ref = id + "/" + *branch;
        application.folder = folder;
        // Without readable metadata the app is still listed, with runtime, SDK and extension
        // points left as they began; hasMetadata tells this from metadata that names none.
        if (const auto metadata = metadataOf(deploy)) {
            const KeyFile::Group* main = metadata->group("Application");
            application.runtime = refValue(main, "runtime");
            application.sdk = refValue(main, "sdk");
            application.extensionPoints = extensionPointsOf(*metadata);
            application.hasMetadata = true;
        }
        std::vector<internal::IndexedEntry> entries;
        internal::readDesktopEntries(deploy + "/active/export/share/applications", entries);
        // An app may export several entries; only the one named after its id is taken.
        const auto own = std::ranges::find(entries, id, &internal::IndexedEntry::stem);
        if (own != entries.end()) {
            application.entry = own->entry;
        }
        application.version = metainfoVersion(deploy + "/active/files", id);
        applications.push_back(std::move(application));
    }
    return applications;
}

std::vector<FlatpakInstallation::Runtime> FlatpakInstallation::runtimes() const
{
    std::vector<Runtime> runtimes;
    const std::string base = m_folder + "/runtime";
    for (const std::string& id : subfolders(base)) {
        for (const std::string& arch : subfolders(base + "/" + id)) {
            for (const std::string& branch : subfolders(base + "/" + id + "/" + arch)) {
                Runtime runtime;
                // The ref doubles as the path below the runtime folder,
                // "org.gnome.Platform/x86_64/45" in both.
                runtime.ref = id + "/" + arch + "/" + branch;
                runtime.folder = base + "/" + runtime.ref;
                if (const auto metadata = metadataOf(runtime.folder)) {
                    runtime.hasMetadata = true;
                    if (const KeyFile::Group* of = metadata->group("ExtensionOf")) {
                        runtime.extensionOf = of->value("ref");
                    }
                    runtime.extensionPoints = extensionPointsOf(*metadata);
                }
                runtimes.push_back(std::move(runtime));
            }
        }
    }
    return runtimes;
}

// Marks the refs that apps name, spreads the marks through extensions and returns the folders left
// over. Say an app names org.gnome.Platform/x86_64/45, whose metadata has the point
// org.gnome.Platform.Locale. The runtime org.gnome.Platform.Locale/x86_64/45 is then kept, while
// org.gnome.Platform/x86_64/44, which no app names and no mark reaches, is returned. Refs carry no
// installation, so the same ref in two installations is kept or returned in both.
std::vector<std::string>
FlatpakInstallation::unusedRuntimeFolders(const std::vector<FlatpakInstallation>& installations)
{
    std::vector<Runtime> runtimes;
    std::set<std::string> used;         // runtime refs
    std::set<std::string> installedApps; // app ids
    std::set<std::string> points;        // extension points of what is used or installed
    for (const FlatpakInstallation& installation : installations) {
        const std::string apps = installation.m_folder + "/app";
        for (const std::string& id : subfolders(apps)) {
            installedApps.insert(id);
            for (const std::string& arch : subfolders(apps + "/" + id)) {
                for (const std::string& branch : subfolders(apps + "/" + id + "/" + arch)) {
                    const auto metadata = metadataOf(apps + "/" + id + "/" + arch + "/" + branch);
                    const KeyFile::Group* main =
                        metadata ? metadata->group("Application") : nullptr;
                    const auto runtime = refValue(main, "runtime");
                    if (!runtime) {
                        return {}; // what it runs on is unknown: every runtime may be
                    }
                    used.insert(*runtime);
                    if (const auto sdk = refValue(main, "sdk")) {
                        used.insert(*sdk);
                    }
                    const auto extensionPoints = extensionPointsOf(*metadata);
                    points.insert(extensionPoints.begin(), extensionPoints.end());
                }
            }
        }
        for (Runtime& runtime : installation.runtimes()) {
            runtimes.push_back(std::move(runtime));
        }
    }
    const auto idOf = [](std::string_view ref) { return ref.substr(0, ref.find('/')); };
    const auto extendsUsed = [&](const Runtime& runtime) {
        // Without metadata it cannot be told what the runtime extends, so it is kept.
        if (!runtime.hasMetadata) {
            return true;
        }
        if (runtime.extensionOf) {
            // "runtime/org.gnome.Platform/x86_64/45" is compared as a whole ref, branch included.
            // Of "app/org.example.App/x86_64/stable" only the id counts, so any installed branch
            // of the app keeps the extension.
            const std::string& of = *runtime.extensionOf;
            if (of.starts_with("runtime/") && used.contains(of.substr(8))) {
                return true;
            }
            if (of.starts_with("app/") &&
                installedApps.contains(std::string(idOf(std::string_view(of).substr(4))))) {
                return true;
            }
        }
        const std::string_view id = idOf(runtime.ref);
        // A point covers its own id and ids that go on after a dot: "org.freedesktop.Platform.GL"
        // covers "org.freedesktop.Platform.GL.default" but not "org.freedesktop.Platform.GL32".
        // The size is tested before the character after the prefix is read.
        return std::ranges::any_of(points, [id](const std::string& point) {
            return id == point || (id.starts_with(point) && id.size() > point.size() &&
                                   id[point.size()] == '.');
        });
    };
    // Repeats until a pass adds nothing, since a runtime marked late in one pass may bring in
    // another that was already passed over. It ends because each further pass needs a new ref or
    // point, and the metadata read holds a finite number of them.
    for (bool added = true; added;) {
        added = false;
        for (const Runtime& runtime : runtimes) {
            if (used.contains(runtime.ref) || !extendsUsed(runtime)) {
                continue;
            }
            used.insert(runtime.ref);
            points.insert(runtime.extensionPoints.begin(), runtime.extensionPoints.end());
            added = true;
        }
        // The points of runtimes used from the start count too.
        for (const Runtime& runtime : runtimes) {
            if (used.contains(runtime.ref)) {
                for (const std::string& point : runtime.extensionPoints) {
                    // insert() stands on the left of || so that it still runs once `added` is
                    // true.
                    added = points.insert(point).second || added;
                }
            }
        }
    }
    std::vector<std::string> unused;
    for (const Runtime& runtime : runtimes) {
        if (!used.contains(runtime.ref)) {
            unused.push_back(runtime.folder);
        }
    }
    return unused;
}

} // namespace korvane
