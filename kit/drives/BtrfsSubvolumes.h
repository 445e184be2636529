#pragma once

// The btrfs subvolumes that hold a drive's space besides its top-level
// folders. A subvolume has a device number of its own but is no mount (see
// platform/EntryMount.h), so the drive's own walk measures the subvolumes it
// meets inside its mount like any folder; a subvolume mounted elsewhere,
// which the drive's mount does not show, would only show as the drive's
// unexplained space. The subvolumes found are added where the walk left no
// folder of that name.
//
// Two kinds are found:
// - a subvolume directly in the drive's top folder (Ubuntu's "@" and "@home"
//   on a disk whose top-level subvolume is mounted): a folder at the top
//   level whose root inode is a subvolume's (256) on another device number
//   than the top folder's, and not a mount point of its own;
// - a subvolume of the same file system (the same device in the mount
//   table) mounted elsewhere and not visible inside the drive's mounted
//   subvolume: its mount point is where it can be walked.
// Subvolumes nested deeper inside a top-level folder are not looked for.
//
// Each is sized by its quota group's "referenced" bytes when the file system
// keeps quota groups, otherwise by a walk of its folder; a subvolume whose
// folder cannot be read has no size (unknown, never 0).

#include "platform/MountTable.h"
#include "records/FolderSizes.h"
#include "sizing/DirectorySizer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace korvane {

struct BtrfsSubvolume {
    std::string key;    // its key among the drive's folders: the folder name, or the last
                        // component of its path for one mounted elsewhere
    std::string path;   // its path in the file system ("/@home")
    std::string folder; // where it is read: below the drive's top folder, or its mount point
    bool mountedElsewhere = false;

    bool operator==(const BtrfsSubvolume&) const = default;
};

// The quota group figure of the subvolume rooted at a folder; none when the
// file system keeps no quota groups.
using SubvolumeQuota = std::function<std::optional<std::int64_t>(const std::string& folder)>;

// The subvolumes of the btrfs file system mounted at `driveMount`, as told
// above, in the order found (top folder entries by name, then mounts in the
// table's order); empty for a drive that is not btrfs or is not in
// `mounts`. Reads the drive's top folder.
std::vector<BtrfsSubvolume> btrfsSubvolumes(const std::string& driveMount,
                                            const std::vector<platform::MountPoint>& mounts);

// Adds each subvolume to `sizes` under its key (a key the drive's walk
// already has is left alone): the quota figure when `quota` gives one, else
// the allocated bytes of a walk of its folder, marked partial when part of
// it could not be read; a folder that cannot be read at all is unreadable.
// A label says what it is ("@home (subvolume)"). Throws CancellationError
// when `stop` is requested.
void addSubvolumeSizes(FolderSizes& sizes, const std::vector<BtrfsSubvolume>& subvolumes,
                       const SubvolumeQuota& quota, const DirectorySizer& sizer,
                       std::stop_token stop = {});

// The live quota figure: the "referenced" bytes btrfs keeps for the
// subvolume (SnapshotLayout::readQgroupReferencedBytes).
std::optional<std::int64_t> liveSubvolumeQuota(const std::string& folder);

} // namespace korvane
