#pragma once

// Small file-system routines the storage tools share: the folders a scan
// starts from, the tests of places that an application, a developer tool or
// a media library manages, the protected areas of other volumes, whether a
// file's content is on this computer, and a status read that never follows a
// link.
//
// Every routine is synchronous, reads nothing but what it names, never
// throws and may be called from any thread. Path texts are compared as exact
// bytes; a path P lies inside a folder R when P begins with R and "/" (R
// itself is not inside R).

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unordered_set>
#include <vector>

namespace korvane {

struct StorageFileSupport {
    StorageFileSupport() = delete;

    using NameSet = std::unordered_set<std::string_view>;

    // Folder names of tools, caches and dependencies ("node_modules", ...).
    static const NameSet& toolFolderNames();
    // Lower-case extensions of bundles and databases an application manages
    // as one unit ("sparsebundle", "bundle", ...).
    static const NameSet& dataBundleExtensions();
    // Lower-case extensions of media and project libraries ("photoslibrary",
    // ...).
    static const NameSet& mediaLibraryExtensions();
    // Folder names of build output and environments ("target", "build", ...).
    static const NameSet& buildOutputFolderNames();
    // File names that mark a software project, in the order they are tried.
    static const std::vector<std::string_view>& projectMarkerFiles();
    // Names of system areas at the top of a volume (".Trashes", "System", ...).
    static const NameSet& otherVolumeSystemNames();

    // True when `path` lies inside `folder`: it begins with the folder and
    // "/" ("/" holds every other absolute path; a folder is not inside itself).
    static bool liesInside(std::string_view path, std::string_view folder);

    // `path` with "." and ".." removed by their text and repeated and trailing
    // "/" dropped; links are not resolved.
    static std::string standardizedPath(std::string_view path);

    // The folders a scan walks: each path standardized ("." and ".." removed
    // by their text, links not resolved, no trailing "/"), repeats dropped,
    // shortest first, and every path equal to or inside one already kept
    // dropped; "/" among them leaves "/" alone. Relative paths are kept as
    // they are after standardizing.
    static std::vector<std::string> normalizedRoots(const std::vector<std::string>& roots);

    // True when a component of `path` (relative to `root` when it lies inside
    // it) is hidden (starts with "." and is longer than "."), is a tool
    // folder, has a data-bundle or media-library extension, or — only inside
    // `root` — is "Library" or ends with " Library". The file's own name
    // counts like any other component.
    static bool hasManagedComponent(std::string_view path, std::string_view root);

    // True when a folder containing the file, inside `root` (not `root`
    // itself), is a package: a folder the desktop shows as one document.
    // Linux has no package flag, so a package is a folder with a package
    // extension (platform/PackageFolder.h).
    static bool isInsidePackage(std::string_view path, std::string_view root);

    // True when a folder containing the file, inside `root`, has a
    // build-output name and its parent (which may be `root`) holds one of the
    // project marker files (any kind of item).
    static bool isInsideBuildOutput(std::string_view path, std::string_view root);

    // True when a component has a media-library extension.
    static bool isInsideMediaLibrary(std::string_view path);

    // True for /Volumes/<name>/<system area>/... and for a user's Library on
    // another volume, /Volumes/<name>/Users/<user>/Library/...
    static bool isProtectedAreaOfOtherVolume(std::string_view path);
    // The same test for the other volumes of this machine's mount table as
    // well (otherVolumeOf()): a system area at the top of the volume
    // (otherVolumeSystemNames(), its Trash ".Trash" or ".Trash-<uid>",
    // "lost+found") or a user's Library or Trash there
    // (Users/<user>/Library/..., home/<user>/.local/share/Trash/...).
    static bool isProtectedAreaOfOtherVolume(std::string_view path, std::string_view home);
    // The same test below `volume`, the top folder of a volume.
    static bool isProtectedAreaOfVolume(std::string_view path, std::string_view volume);

    // The top folder of the volume other than the home's file system that
    // holds `path`: "/Volumes/<name>" for a path there; otherwise, from this
    // process's mount table, a mount in /media, /run/media or /mnt, or any
    // other mount but "/" and the kernel's file systems whose device is not
    // the one `home` is on (platform/MountTable.h, otherVolumeHolding). None
    // for a path on the home's file system or the system's.
    static std::optional<std::string> otherVolumeOf(std::string_view path, std::string_view home);
    // The top folders of every volume of this process's mount table that
    // otherVolumeOf() counts as another volume (each mount that is its own
    // volume's top), in the table's order, each once.
    static std::vector<std::string> otherVolumes(std::string_view home);

    // What the file system says of a file's cloud copy. Linux file systems
    // have no cloud items: every walk gives the default, which is local.
    enum class DownloadingStatus { notDownloaded, downloaded, current };
    struct CloudValues {
        std::optional<bool> isCloudItem;
        std::optional<DownloadingStatus> downloadingStatus;
    };
    // True unless the file is a cloud item whose local copy is missing or not
    // the latest (a missing status counts as not available).
    static bool isLocallyAvailable(const CloudValues& values);

    // lstat of `path`: the status of the item itself, never of a link's
    // target; none without a path or when lstat fails.
    static std::optional<struct stat> fileStatus(const char* path);
};

} // namespace korvane
