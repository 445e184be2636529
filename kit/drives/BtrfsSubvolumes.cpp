#include "drives/BtrfsSubvolumes.h"

#include "helper-core/SnapshotLayout.h"
#include "paths/PathText.h"
#include "platform/FolderEntries.h"
#include "platform/UniqueFd.h"
#include "support/CancellationError.h"
#include "support/Localized.h"
#include "support/PathNesting.h"

#include <algorithm>
#include <fcntl.h>
#include <linux/magic.h>
#include <set>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace korvane {

namespace {

constexpr ino_t subvolumeRootInode = 256; // BTRFS_FIRST_FREE_OBJECTID

struct FolderStatus {
    dev_t device = 0;
    ino_t inode = 0;
    bool isBtrfs = false;
};

// The status of the folder at `path`, opened without following a link.
std::optional<FolderStatus> folderStatus(const std::string& path)
{
    const platform::UniqueFd folder(
        ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        return std::nullopt;
    }
    struct stat status {};
    struct statfs fileSystem {};
    if (::fstat(folder.get(), &status) != 0 || ::fstatfs(folder.get(), &fileSystem) != 0) {
        return std::nullopt;
    }
    return FolderStatus{status.st_dev, status.st_ino,
                        static_cast<unsigned long>(fileSystem.f_type) == BTRFS_SUPER_MAGIC};
}

// The entry of the mount table in force at `path` (a later entry on the same
// path hides an earlier one).
const platform::MountPoint* mountAt(const std::vector<platform::MountPoint>& mounts,
                                    const std::string& path)
{
    const auto found =
        std::find_if(mounts.rbegin(), mounts.rend(),
                     [&](const platform::MountPoint& mount) { return mount.path == path; });
    return found == mounts.rend() ? nullptr : &*found;
}

} // namespace

std::vector<BtrfsSubvolume> btrfsSubvolumes(const std::string& driveMount,
                                            const std::vector<platform::MountPoint>& mounts)
{
    std::vector<BtrfsSubvolume> found;
    const platform::MountPoint* drive = mountAt(mounts, driveMount);
    if (!drive || drive->fileSystemType != "btrfs") {
        return found;
    }
    const auto top = folderStatus(driveMount);
    if (!top || !top->isBtrfs) {
        return found;
    }
    std::set<std::string> mountPaths;
    for (const platform::MountPoint& mount : mounts) {
        mountPaths.insert(mount.path);
    }
    std::set<std::string> paths; // the subvolumes' paths in the file system
    std::vector<std::string> names =
        platform::folderEntryNames(driveMount).value_or(std::vector<std::string>{});
    std::ranges::sort(names);
    for (const std::string& name : names) {
        const std::string folder = joinedPath(driveMount, name);
        if (mountPaths.contains(folder)) {
            continue; // a file system mounted here is a drive or a place of its own
        }
        struct stat link {};
        if (::lstat(folder.c_str(), &link) != 0 || !S_ISDIR(link.st_mode) ||
            link.st_ino != subvolumeRootInode || link.st_dev == top->device) {
            continue;
        }
        const std::string path = joinedPath(drive->root, name);
        paths.insert(path);
        found.push_back(BtrfsSubvolume{name, path, folder, false});
    }
    // The same file system mounted elsewhere, with a subvolume the drive's
    // own mount does not show.
    std::set<std::string> keys;
    for (const BtrfsSubvolume& subvolume : found) {
        keys.insert(subvolume.key);
    }
    for (const platform::MountPoint& mount : mounts) {
        if (mount.fileSystemType != "btrfs" || mount.device != drive->device ||
            mount.path == driveMount || mountAt(mounts, mount.path) != &mount ||
            isAtOrBelow(mount.root, drive->root) || paths.contains(mount.root)) {
            continue;
        }
        // The top level has no name of its own: its mount point names it.
        std::string key(lastPathComponent(mount.root == "/" ? mount.path : mount.root));
        if (keys.contains(key)) {
            key = mount.root; // named by its whole path when its name is taken
        }
        paths.insert(mount.root);
        keys.insert(key);
        found.push_back(BtrfsSubvolume{key, mount.root, mount.path, true});
    }
    return found;
}

void addSubvolumeSizes(FolderSizes& sizes, const std::vector<BtrfsSubvolume>& subvolumes,
                       const SubvolumeQuota& quota, const DirectorySizer& sizer,
                       std::stop_token stop)
{
    for (const BtrfsSubvolume& subvolume : subvolumes) {
        if (stop.stop_requested()) {
            throw CancellationError();
        }
        if (sizes.bytes.contains(subvolume.key)) {
            continue;
        }
        if (!sizes.labels) {
            sizes.labels.emplace();
        }
        (*sizes.labels)[subvolume.key] =
            subvolume.mountedElsewhere
                ? localized("%@ (subvolume at %@)",
                            "Storage map of a drive: a btrfs subvolume of the drive mounted at "
                            "another place; its path, then where it is mounted",
                            {subvolume.path, subvolume.folder})
                : localized("%@ (subvolume)", "Storage map of a drive: a btrfs subvolume",
                            {subvolume.key});
        if (const auto figure = quota ? quota(subvolume.folder) : std::nullopt) {
            sizes.bytes[subvolume.key] = *figure;
            continue;
        }
        // Each subvolume is named apart: none is walked within another.
        DirectorySizer own = sizer;
        own.entersSubvolumes = false;
        const auto measured = own.measure(subvolume.folder, stop);
        if (!measured) {
            // Unknown, never 0: what could not be read is said so.
            if (std::ranges::find(sizes.unreadable, subvolume.key) == sizes.unreadable.end()) {
                sizes.unreadable.push_back(subvolume.key);
            }
            continue;
        }
        sizes.bytes[subvolume.key] = measured->allocatedBytes;
        if (measured->unreadableCount > 0) {
            if (!sizes.partial) {
                sizes.partial.emplace();
            }
            sizes.partial->push_back(subvolume.key);
        }
    }
}

std::optional<std::int64_t> liveSubvolumeQuota(const std::string& folder)
{
    return SnapshotLayout::readQgroupReferencedBytes(folder);
}

} // namespace korvane
