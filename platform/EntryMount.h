#pragma once

// Where a mount begins: the one rule of the program for "another mount",
// used by every walk that must not cross one and by everything that deletes
// or moves a folder with all it holds.
//
// A file system mounted on a folder usually has its own device number, but a
// bind mount of a folder or a file of the same file system
// (`mount --bind ~/Documents/x somewhere`) has the very device number of the
// folder that holds it, and the device number of an entry decides nothing
// the other way either: on an overlay whose layers lie on two file systems
// (the default `xino=off`), an ordinary file reports the device of the layer
// it comes from, and a btrfs subvolume inside a folder has a device number
// of its own without being mounted anywhere. Only the kernel's mount-root
// attribute and the mount id tell that an entry is the top of another mount.
// Code that deletes, moves or walks must stop at any of them: below one lie
// someone else's files. Which mount of the table holds an entry (what volume
// a path is on, its format and label) is told the same way: by the mount id.

#include "platform/MountTable.h"
#include "platform/UniqueFd.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <sys/stat.h>

namespace korvane::platform {

// The statx fields an EntryMount is made of; a caller that reads statx for
// its own ends asks for these too and makes the EntryMount from its result.
inline constexpr unsigned entryMountFields = STATX_TYPE | STATX_MODE | STATX_INO | STATX_MNT_ID;

struct EntryMount {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t mode = 0;               // st_mode: the type and permission bits
    std::optional<std::uint64_t> mountID; // none when the kernel does not say (before 5.8)
    bool isMountRoot = false;             // the kernel says a mount begins here

    // What a statx result says, asked for at least entryMountFields.
    static EntryMount of(const struct statx& status);

    // Whether this entry lies in the same mount as `other`: the same mount
    // id. Only a kernel that gives no mount ids (before 5.8, which tells no
    // mount root either) is left with the device number.
    bool liesInMountOf(const EntryMount& other) const;

    // Whether this entry, found in the folder `holder`, begins another mount
    // than the holder's: the kernel calls it a mount root, or it does not lie
    // in the holder's mount. Its device number alone decides nothing.
    bool beginsMountBelow(const EntryMount& holder) const;

    // Whether this entry, found in the folder `holder`, is the top of a
    // subvolume: a folder of the holder's mount with a device number of its
    // own (btrfs gives each subvolume one). It begins no mount: a deletion or
    // a move of what holds it goes through it like any folder, and so does
    // a walk when it is a plain subvolume (see isPlainSubvolume). Only a
    // folder is one: an overlay's file reports the device of its layer
    // without being anything of the kind, and its folders report the
    // overlay's own.
    bool beginsSubvolumeBelow(const EntryMount& holder) const;

    // Whether this entry, found in the folder `holder`, belongs to the
    // holder's tree for a walk: it begins no mount below the holder, and is
    // either no subvolume or a plain one. `opened` is the entry opened as a
    // folder (asked only when it begins a subvolume); -1 when it is not open,
    // and then a subvolume is left out.
    bool walksWith(const EntryMount& holder, int opened) const;
};

// Whether the open folder `folderFd`, the top of a btrfs subvolume, is a
// plain one: made empty (as users make one for a project or for disk
// images), whose files are its own. A snapshot (made from another
// subvolume, whose blocks it shares, so that walking each would count them
// again) is not, nor is a subvolume whose record cannot be read: snapshots
// have figures of their own (the file system's quota groups).
bool isPlainSubvolume(int folderFd);

// statx of `name` in the open folder `folder` without following a final
// symbolic link (a mount on the name is entered, as every path lookup does);
// an empty name describes `folder` itself. The errno when it fails.
std::expected<EntryMount, int> entryMount(int folder, const std::string& name);

// The EntryMount of what `path` leads to, links followed as stat follows
// them (a mount on the last name is not triggered). The errno when it fails.
std::expected<EntryMount, int> followedEntryMount(const std::string& path);

// The entry of `table` (this process's mount table) for the mount `entry`
// lies in: the one listed with its mount id, pointing into `table`. Null when
// the kernel gives no mount id (before 5.8) or the table no longer lists the
// mount. Never a guess by device number: an entry of a btrfs subvolume has a
// device of its own that no mount lists, and a bind mount shares the device
// of the mount it was made from.
const MountPoint* mountOf(const EntryMount& entry, std::span<const MountPoint> table);

// The mount of `table` that holds `path`: mountOf() its followedEntryMount().
// None as mountOf() gives none; the errno when the path cannot be examined.
std::expected<std::optional<MountPoint>, int> mountHolding(const std::string& path,
                                                           std::span<const MountPoint> table);

// Why a folder seen in a listing could not be opened as that folder.
struct SeenFolderFailure {
    enum class Kind {
        changed,      // it is gone, or something else is at its name now
        anotherMount, // a mount begins there now
        failed,       // the system refused: `error`
    };
    Kind kind = Kind::failed;
    int error = 0;

    bool operator==(const SeenFolderFailure&) const = default;
};

// Opens the folder `name` of the open folder `folder`, seen there as `seen`,
// for listing: without following a link, and only while it is still that
// folder (device and inode) in the mount `seen` lay in.
std::expected<UniqueFd, SeenFolderFailure> openSeenFolder(int folder, const std::string& name,
                                                          const EntryMount& seen);

} // namespace korvane::platform
