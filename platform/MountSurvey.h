#pragma once

// Looks for mounts inside a folder tree before it is acted on as one:
// emptied by a deletion, or moved to the Trash, where any program that
// empties the Trash would delete through a live mount inside (a bind of the
// user's own files, a drive). "Another mount" is the rule of EntryMount.h: a
// mount root or a different mount id, whatever the device numbers say.
//
// Two looks, one rule. The mount table (MountTable.h) lists every mount of
// this process's mount namespace, wherever it lies: read there, the mounts
// below an item are found in one pass over the table, without opening
// anything inside the item and without any permission on it, so a folder no
// one may list hides nothing, and a rename that took a mount along shows in
// the table at the item's new place. A move looks there, before and after
// it (surveyForMove). The walk (MountSurvey) goes through the tree itself,
// for a deletion that must also know that every folder in it can be emptied;
// the table is read first there too (mountsAtOrBelow).
//
// The walk works from the open folder's descriptor down, one folder open per
// level, never following a link; it changes nothing. It stops at the first
// mount it meets, naming where it begins.

#include "platform/EntryMount.h"
#include "platform/MountTable.h"

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace korvane::platform {

struct MountSurveyFailure {
    enum class Kind {
        mountInside, // another mount begins at `path`
        changed,     // the folder at `path` changed between its listing and its opening
        unreadable,  // `error`: the folder at `path` could not be listed or opened, an entry
                     // in it examined, or the caller's check refused it
    };
    Kind kind = Kind::unreadable;
    int error = 0;
    // Relative to the surveyed folder: "a/b" for b in its folder a; empty for
    // the surveyed folder itself.
    std::string path;

    bool operator==(const MountSurveyFailure&) const = default;
};

struct MountSurvey {
    // Called with each open folder, the surveyed one first, before it is
    // listed: an errno fails the survey there (unreadable), 0 lets it go on.
    std::function<int(int folder)> checkFolder;

    // Surveys the open folder `folder` (read, not O_PATH), which lies in the
    // mount `folderMount` (its own entryMount()), and everything below it.
    // An entry that vanished since its folder was listed is no part of it.
    std::expected<void, MountSurveyFailure> run(int folder, const EntryMount& folderMount) const;

private:
    std::expected<void, MountSurveyFailure> surveyFolder(int folder, const EntryMount& folderMount,
                                                         const std::string& path) const;
};

// Where the mounts of `table` begin at or below the entry `name` (a single
// name, not "." or "..") of the open folder `folder` (any descriptor, O_PATH
// will do): relative to the entry, "" for the entry itself and "a/b" for b
// in its folder a; sorted, empty when none. Nothing at or below the entry is
// opened or needs any permission.
//
// A mount lies there when the place it is mounted on is the entry or lies
// below it, in the file system of the folder's mount (the mount a rename of
// the entry acts in). The place is judged by the mount it sits in (its parent
// id) and by paths the kernel gives in the same way: the folder's own path
// from its descriptor, and each mount point's path, as seen through the
// mount it sits in, both with every escape decoded. So a path shadowed by a
// later mount or renamed since changes nothing. A mount made through another
// mount of the same file system (the folder also reached through a bind of
// it, or through the path a linked home points to) lies on the same folders:
// its place is taken in that file system (the root the table gives the mount
// it sits in, and what follows that mount's point) and compared with the
// entry's own. Without mount ids (kernels before 5.8) every mount point at
// or below the entry's path counts. The errno when the folder's path cannot
// be read, and ENOENT when the folder is gone or its mount is no longer
// listed.
std::expected<std::vector<std::string>, int> mountsAtOrBelow(int folder, const std::string& name,
                                                             std::span<const MountPoint> table);

// What a rename of the entry `name` of the open folder `folder` would take
// along, looked at in the mount table `table`: fails mountInside with an
// empty path when the entry itself begins another mount than the folder's
// (EntryMount::beginsMountBelow), and with the first place mountsAtOrBelow()
// gives otherwise; unreadable with the errno when the entry or the folder's
// place cannot be examined (ENOENT: gone). Gives the entry's own EntryMount
// when nothing is in the way. Made before a move, and again at the item's
// new place after it: a mount made between the first look and the rename
// went along with it, and shows there.
std::expected<EntryMount, MountSurveyFailure> surveyForMove(int folder, const std::string& name,
                                                            std::span<const MountPoint> table);

// surveyForMove() with this process's mount table, read now; unreadable
// with the errno when the table cannot be read.
std::expected<EntryMount, MountSurveyFailure> surveyForMove(int folder, const std::string& name);

} // namespace korvane::platform
