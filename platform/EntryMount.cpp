#include "platform/EntryMount.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace korvane::platform {

bool EntryMount::beginsMountBelow(const EntryMount& holder) const
{
    return isMountRoot || device != holder.device ||
           (mountID && holder.mountID && *mountID != *holder.mountID);
}

std::expected<EntryMount, int> entryMount(int folder, const std::string& name)
{
    struct statx status {};
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (name.empty() ? AT_EMPTY_PATH : 0);
    if (::statx(folder, name.c_str(), flags, STATX_TYPE | STATX_MODE | STATX_INO | STATX_MNT_ID, &status) != 0) {
        return std::unexpected(errno);
    }
    EntryMount mount;
    mount.device = makedev(status.stx_dev_major, status.stx_dev_minor);
    mount.inode = status.stx_ino;
    mount.mode = status.stx_mode;
    if ((status.stx_mask & STATX_MNT_ID) != 0) {
        mount.mountID = status.stx_mnt_id;
    }
    mount.isMountRoot = (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                        (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return mount;
}

} // namespace korvane::platform
