#pragma once

// What a btrfs file system records about itself, read with the tree-search
// ioctl (BTRFS_IOC_TREE_SEARCH_V2), as `btrfs subvolume list` and `btrfs
// qgroup show` read it: every subvolume wherever it lies, whether or not it
// is mounted, the quota groups' relations, and small files that btrfs keeps
// inside its trees. Only reads: nothing here writes to the file system.
//
// The tree search needs CAP_SYS_ADMIN: without it every call fails with
// EPERM. `fd` is any open file or folder on the file system; which subvolume
// it lies in does not matter. A descriptor on another file system fails with
// ENOTTY.

#include "support/Date.h"

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::BtrfsTree {

// The id of the top-level subvolume (BTRFS_FS_TREE_OBJECTID).
inline constexpr std::uint64_t topLevel = 5;

struct Subvolume {
    std::uint64_t id = 0;
    std::uint64_t parent = 0; // the subvolume that holds it
    std::uint64_t folder = 0; // the inode, in the parent's tree, of the folder holding it
    std::string path;         // from the top level: "timeshift-btrfs/snapshots/S/@"
    // When it was made (its root item's otime); none where the item keeps
    // no such time or it is 0.
    std::optional<Date> created;

    bool operator==(const Subvolume&) const = default;
};

// Every subvolume but the top level, ascending by id. A subvolume being
// deleted (its root item without a link from a folder) is left out. Checks
// `stop` between subvolumes and gives ECANCELED when it is requested.
std::expected<std::vector<Subvolume>, int> subvolumes(int fd, std::stop_token stop = {});

// A quota group id as btrfs writes it: the level in the top 16 bits, the id
// below ("1/0" is 1 << 48). A subvolume's own group is level 0 with the
// subvolume's id.
inline constexpr std::uint64_t quotaGroup(std::uint16_t level, std::uint64_t id)
{
    return (static_cast<std::uint64_t>(level) << 48) | (id & ((std::uint64_t{1} << 48) - 1));
}

// The direct members of every quota group above level 0 that has any, by
// group; empty when quotas are off.
using QuotaGroupMembers = std::map<std::uint64_t, std::set<std::uint64_t>>;
std::expected<QuotaGroupMembers, int> quotaGroupMembers(int fd);

// The owner of inode `inode` in subvolume `tree` (256 is a subvolume's root
// folder); ENOENT when there is no such inode.
std::expected<std::uint32_t, int> ownerOf(int fd, std::uint64_t tree, std::uint64_t inode);

// The bytes of the regular file `name` in the folder `folder` of subvolume
// `tree`, when btrfs keeps all of them inside its tree (an "inline" file:
// small files are stored so unless the file system was made otherwise).
// ENOENT when the folder has no entry of that name or it is no regular
// file; ENODATA when its bytes lie outside the tree or are compressed, so
// that only a mount could read them; EFBIG when it is above `limit` bytes.
std::expected<std::string, int> inlineFile(int fd, std::uint64_t tree, std::uint64_t folder,
                                           std::string_view name, std::size_t limit);

// The file system's id (BTRFS_IOC_FS_INFO) as btrfs names it in sysfs
// ("8493a284-ffe1-4a16-9fec-b1631520645d"); this call needs no privilege.
std::optional<std::string> fileSystemID(int fd);

} // namespace korvane::BtrfsTree
