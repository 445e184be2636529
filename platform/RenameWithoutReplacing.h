#pragma once

// Moving a name within one file system without ever replacing what is at the
// destination. renameat2(RENAME_NOREPLACE) does it in one step; FUSE (bindfs,
// sshfs), NFS and 9p do not offer the flag and answer EINVAL. There the move
// takes what the file system does offer that is still safe:
//
//   into a folder this run made for the move alone (empty, the process's
//   own, under a name no one else knows): a plain rename, since nothing else
//   can be at the name;
//   out of such a folder: a file gets its new name with link(), which never
//   replaces, and loses the old one, which nothing else can have taken; a
//   folder, or a file where the file system makes no hard links, moves as
//   below;
//   between any other folders: the destination name is first created
//   exclusively (an empty file with O_EXCL, or an empty folder for a
//   folder), and the item is renamed over that placeholder, which is checked
//   to be the one made right before (a rename replaces a folder only when
//   it is empty).
// A name that is taken fails with EEXIST, as the flag does.

#include <string>

namespace korvane::platform {

// Which end of the move is a folder this run made for it alone.
enum class RenameDestination {
    anyFolder,
    folderOfItsOwn,      // the destination
    outOfFolderOfItsOwn, // the source
};

// Renames `fromName` in the open folder `fromFolder` to `toName` in the open
// folder `toFolder`, never replacing anything there. 0, or the errno of the
// failure (EEXIST when the destination is taken); nothing is left behind by
// a move that failed.
int renameWithoutReplacing(int fromFolder, const std::string& fromName, int toFolder,
                           const std::string& toName,
                           RenameDestination destination = RenameDestination::anyFolder);

} // namespace korvane::platform
