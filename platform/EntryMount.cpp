/*
 * Turns statx results into EntryMount values and decides from them where one mount ends and
 * another begins. The comparisons build on each other: walksWith asks beginsSubvolumeBelow, which
 * asks beginsMountBelow, which asks liesInMountOf, so a change to the last reaches them all.
 * openSeenFolder applies the same test again to a folder it has just opened, and mountHolding uses
 * the mount id to find a path's line in a mount table. Failures come back as errno values.
 */
#include "platform/EntryMount.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/btrfs.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>

namespace korvane::platform {

EntryMount EntryMount::of(const struct statx& status)
{
    EntryMount mount;
    mount.device = makedev(status.stx_dev_major, status.stx_dev_minor);
    mount.inode = status.stx_ino;
    mount.mode = status.stx_mode;
    // The kernel sets this bit only when it filled in the id; without it mountID stays empty and
    // liesInMountOf compares devices instead.
    if ((status.stx_mask & STATX_MNT_ID) != 0) {
        mount.mountID = status.stx_mnt_id;
    }
    // The mask tells whether the attribute is supported at all, so an unsupported one reads as
    // false here and the mount ids must decide.
    mount.isMountRoot = (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                        (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return mount;
}

bool EntryMount::liesInMountOf(const EntryMount& other) const
{
    if (mountID && other.mountID) {
        return *mountID == *other.mountID;
    }
    return device == other.device;
}

bool EntryMount::beginsMountBelow(const EntryMount& holder) const
{
    return isMountRoot || !liesInMountOf(holder);
}

bool EntryMount::beginsSubvolumeBelow(const EntryMount& holder) const
{
    // With mount id 31 on both sides, a folder of device 0:52 in a holder of device 0:40 is a
    // subvolume. If either id is absent, the differing device already counts as another mount, so
    // this is false.
    return S_ISDIR(mode) && device != holder.device && !beginsMountBelow(holder);
}

bool EntryMount::walksWith(const EntryMount& holder, int opened) const
{
    if (beginsMountBelow(holder)) {
        return false;
    }
    return !beginsSubvolumeBelow(holder) || (opened >= 0 && isPlainSubvolume(opened));
}

bool isPlainSubvolume(int folderFd)
{
    // Readable by any user who can open the subvolume (Linux 4.18 and
    // later); a snapshot keeps the UUID of the subvolume it was made from.
    btrfs_ioctl_get_subvol_info_args info{};
    // Some kernels answer a success with a positive number.
    if (::ioctl(folderFd, BTRFS_IOC_GET_SUBVOL_INFO, &info) < 0) {
        return false;
    }
    return std::ranges::all_of(info.parent_uuid, [](__u8 byte) { return byte == 0; });
}

std::expected<EntryMount, int> entryMount(int folder, const std::string& name)
{
    struct statx status {};
    // Without AT_EMPTY_PATH, statx fails with ENOENT on an empty name.
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (name.empty() ? AT_EMPTY_PATH : 0);
    if (::statx(folder, name.c_str(), flags, entryMountFields, &status) != 0) {
        return std::unexpected(errno);
    }
    return EntryMount::of(status);
}

std::expected<EntryMount, int> followedEntryMount(const std::string& path)
{
    struct statx status {};
    if (::statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT, entryMountFields, &status) != 0) {
        return std::unexpected(errno);
    }
    return EntryMount::of(status);
}

const MountPoint* mountOf(const EntryMount& entry, std::span<const MountPoint> table)
{
    if (!entry.mountID) {
        return nullptr;
    }
    for (const MountPoint& mount : table) {
        if (mount.mountID == *entry.mountID) {
            return &mount;
        }
    }
    return nullptr;
}

std::expected<std::optional<MountPoint>, int> mountHolding(const std::string& path,
                                                           std::span<const MountPoint> table)
{
    const auto entry = followedEntryMount(path);
    if (!entry) {
        return std::unexpected(entry.error());
    }
    const MountPoint* mount = mountOf(*entry, table);
    return mount ? std::optional<MountPoint>(*mount) : std::nullopt;
}

std::expected<UniqueFd, SeenFolderFailure> openSeenFolder(int folder, const std::string& name,
                                                          const EntryMount& seen)
{
    using Kind = SeenFolderFailure::Kind;
    UniqueFd child(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!child) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR || error == ELOOP) {
            return std::unexpected(SeenFolderFailure{Kind::changed, error});
        }
        return std::unexpected(SeenFolderFailure{Kind::failed, error});
    }
    const auto opened = entryMount(child.get(), "");
    if (!opened) {
        return std::unexpected(SeenFolderFailure{Kind::failed, opened.error()});
    }
    // Checked on the descriptor, not the name, so a later swap at the name cannot change what was
    // checked.
    if (opened->device != seen.device || opened->inode != seen.inode) {
        return std::unexpected(SeenFolderFailure{Kind::changed, 0});
    }
    // Catches a mount that kept the device and inode, such as the folder bound onto itself. A
    // folder already seen as a mount root passes while its mount is the same.
    if ((opened->isMountRoot && !seen.isMountRoot) || !opened->liesInMountOf(seen)) {
        return std::unexpected(SeenFolderFailure{Kind::anotherMount, 0});
    }
    return child;
}

} // namespace korvane::platform
