#include "tools/StorageFileSupport.h"

#include "paths/PathText.h"
#include "platform/MountTable.h"
#include "platform/PackageFolder.h"
#include "support/PathNesting.h"

#include <algorithm>
#include <cctype>
#include <span>

namespace korvane {

namespace {

// The text after the last "." of a name, lower-cased; empty when there is
// none, or when the only "." is the first character (".photoslibrary" is a
// hidden name, not an extension).
std::string extensionOf(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return {};
    }
    std::string extension(name.substr(dot + 1));
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension;
}

// The folder holding `path`, by its text: "/a/b" gives "/a", "/a" gives "/".
std::string parentOf(std::string_view path)
{
    const std::string trimmed = trimmingTrailingSlashes(path);
    const std::size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    if (slash == 0) {
        return "/";
    }
    return trimmed.substr(0, slash);
}

// "." and ".." removed by their text, repeated and trailing "/" dropped.
std::string standardized(std::string_view path)
{
    const bool absolute = path.starts_with('/');
    std::vector<std::string> kept;
    for (std::string& component : pathComponents(path)) {
        if (component == ".") {
            continue;
        }
        if (component == ".." && (absolute || (!kept.empty() && kept.back() != ".."))) {
            if (!kept.empty()) {
                kept.pop_back();
            }
            continue;
        }
        kept.push_back(std::move(component));
    }
    std::string result = absolute ? "/" : "";
    for (const std::string& component : kept) {
        result = result.empty() ? component : joinedPath(result, component);
    }
    return result.empty() ? std::string(".") : result;
}

} // namespace

std::string StorageFileSupport::standardizedPath(std::string_view path)
{
    return standardized(path);
}

const StorageFileSupport::NameSet& StorageFileSupport::toolFolderNames()
{
    static const NameSet names{"blobs",       "node_modules", "site-packages", "dist-packages",
                               "__pycache__", "DerivedData",  "Pods",          "Carthage",
                               ".build",      "Zotero"};
    return names;
}

const StorageFileSupport::NameSet& StorageFileSupport::dataBundleExtensions()
{
    static const NameSet names{"data",         "vmwarevm",    "pvm",    "utm",       "vbox",
                               "sparsebundle", "noindex",     "lrdata", "lrlibrary", "dtbase2",
                               "cocatalog",    "cocatalogdb", "bundle"};
    return names;
}

const StorageFileSupport::NameSet& StorageFileSupport::mediaLibraryExtensions()
{
    static const NameSet names{
        "photoslibrary", "photolibrary", "migratedphotolibrary", "musiclibrary", "tvlibrary",
        "fcpbundle",     "logicx",       "imovielibrary",        "aplibrary",    "band"};
    return names;
}

const StorageFileSupport::NameSet& StorageFileSupport::buildOutputFolderNames()
{
    static const NameSet names{"target", "vendor", "build", "dist", "venv", "env", "out"};
    return names;
}

const std::vector<std::string_view>& StorageFileSupport::projectMarkerFiles()
{
    static const std::vector<std::string_view> names{
        "Cargo.toml",     "package.json",  "composer.json",    "Gemfile",      "go.mod",
        "pyproject.toml", "setup.py",      "requirements.txt", "build.gradle", "build.gradle.kts",
        "pom.xml",        "Package.swift", "CMakeLists.txt",   "Makefile"};
    return names;
}

const StorageFileSupport::NameSet& StorageFileSupport::otherVolumeSystemNames()
{
    static const NameSet names{".Trashes",
                               ".Spotlight-V100",
                               ".fseventsd",
                               ".DocumentRevisions-V100",
                               ".TemporaryItems",
                               ".MobileBackups",
                               "Backups.backupdb",
                               "System",
                               "Library",
                               "private",
                               "usr",
                               "bin",
                               "sbin",
                               "cores",
                               "opt"};
    return names;
}

bool StorageFileSupport::liesInside(std::string_view path, std::string_view folder)
{
    return isBelow(path, folder);
}

std::vector<std::string> StorageFileSupport::normalizedRoots(const std::vector<std::string>& roots)
{
    std::vector<std::string> paths;
    paths.reserve(roots.size());
    for (const std::string& root : roots) {
        paths.push_back(standardized(root));
    }
    std::ranges::sort(paths);
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    // Shortest first; equal lengths in text order, so the result is the same
    // on every run.
    std::ranges::stable_sort(paths, {}, &std::string::size);
    std::vector<std::string> kept;
    for (std::string& path : paths) {
        const bool covered = std::ranges::any_of(kept, [&](const std::string& folder) {
            return path == folder || liesInside(path, folder);
        });
        if (!covered) {
            kept.push_back(std::move(path));
        }
    }
    return kept;
}

bool StorageFileSupport::hasManagedComponent(std::string_view path, std::string_view root)
{
    const bool inside = liesInside(path, root);
    const std::string_view relative =
        inside ? path.substr(root == "/" ? 1 : root.size() + 1) : path;
    for (const std::string& component : pathComponents(relative)) {
        if (component.size() > 1 && component.front() == '.') {
            return true;
        }
        if (toolFolderNames().contains(component)) {
            return true;
        }
        const std::string extension = extensionOf(component);
        if (!extension.empty() && (dataBundleExtensions().contains(extension) ||
                                   mediaLibraryExtensions().contains(extension))) {
            return true;
        }
        if (inside && (component == "Library" || component.ends_with(" Library"))) {
            return true;
        }
    }
    return false;
}

bool StorageFileSupport::isInsidePackage(std::string_view path, std::string_view root)
{
    for (std::string folder = parentOf(standardized(path)); liesInside(folder, root);
         folder = parentOf(folder)) {
        if (platform::hasPackageExtension(lastPathComponent(folder))) {
            return true;
        }
    }
    return false;
}

bool StorageFileSupport::isInsideBuildOutput(std::string_view path, std::string_view root)
{
    for (std::string folder = parentOf(standardized(path)); liesInside(folder, root);
         folder = parentOf(folder)) {
        if (!buildOutputFolderNames().contains(lastPathComponent(folder))) {
            continue;
        }
        const std::string parent = parentOf(folder);
        for (std::string_view marker : projectMarkerFiles()) {
            if (fileStatus(joinedPath(parent, marker).c_str())) {
                return true;
            }
        }
    }
    return false;
}

bool StorageFileSupport::isInsideMediaLibrary(std::string_view path)
{
    return std::ranges::any_of(pathComponents(path), [](const std::string& component) {
        const std::string extension = extensionOf(component);
        return !extension.empty() && mediaLibraryExtensions().contains(extension);
    });
}

bool StorageFileSupport::isProtectedAreaOfOtherVolume(std::string_view path)
{
    const std::vector<std::string> components = pathComponents(path);
    if (components.size() < 2 || components[0] != "Volumes") {
        return false;
    }
    return isProtectedAreaOfVolume(path, "/Volumes/" + components[1]);
}

bool StorageFileSupport::isProtectedAreaOfOtherVolume(std::string_view path, std::string_view home)
{
    const auto volume = otherVolumeOf(path, home);
    return volume && isProtectedAreaOfVolume(path, *volume);
}

bool StorageFileSupport::isProtectedAreaOfVolume(std::string_view path, std::string_view volume)
{
    if (!isBelow(path, volume)) {
        return false;
    }
    const std::vector<std::string> rest =
        pathComponents(path.substr(trimmingTrailingSlashes(volume).size()));
    if (rest.empty()) {
        return false;
    }
    // The volume's own Trash: ".Trash/<uid>" shared, ".Trash-<uid>" per user.
    if (otherVolumeSystemNames().contains(rest[0]) || rest[0] == ".Trash" ||
        rest[0].starts_with(".Trash-") || rest[0] == "lost+found") {
        return true;
    }
    const bool userLibrary = rest.size() >= 3 && rest[0] == "Users" && rest[2] == "Library";
    const bool userTrash = rest.size() >= 5 && rest[0] == "home" && rest[2] == ".local" &&
                           rest[3] == "share" && rest[4] == "Trash";
    return userLibrary || userTrash;
}

namespace {

// The home's file system is the one the home folder is on, wherever a link
// to it leads.
std::optional<std::uint64_t> homeDeviceOf(std::string_view home)
{
    if (struct stat status{}; ::stat(std::string(home).c_str(), &status) == 0) {
        return static_cast<std::uint64_t>(status.st_dev);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> StorageFileSupport::otherVolumeOf(std::string_view path,
                                                             std::string_view home)
{
    const std::vector<std::string> components = pathComponents(path);
    if (path.starts_with('/') && components.size() >= 2 && components[0] == "Volumes") {
        return "/Volumes/" + components[1];
    }
    return platform::otherVolumeHolding(path, platform::currentMountTable(), homeDeviceOf(home));
}

std::vector<std::string> StorageFileSupport::otherVolumes(std::string_view home)
{
    const std::vector<platform::MountPoint> mounts = platform::currentMountTable();
    const std::optional<std::uint64_t> homeDevice = homeDeviceOf(home);
    std::vector<std::string> volumes;
    for (const platform::MountPoint& mount : mounts) {
        if (platform::otherVolumeHolding(mount.path, mounts, homeDevice) == mount.path &&
            std::ranges::find(volumes, mount.path) == volumes.end()) {
            volumes.push_back(mount.path);
        }
    }
    return volumes;
}

bool StorageFileSupport::isLocallyAvailable(const CloudValues& values)
{
    if (!values.isCloudItem.value_or(false)) {
        return true;
    }
    return values.downloadingStatus == DownloadingStatus::current;
}

std::optional<struct stat> StorageFileSupport::fileStatus(const char* path)
{
    if (!path) {
        return std::nullopt;
    }
    struct stat status {};
    if (::lstat(path, &status) != 0) {
        return std::nullopt;
    }
    return status;
}

} // namespace korvane
