#pragma once

// Deleting one item for good, from directory descriptors. The folder that
// holds the item is walked from "/" without following a link, the item is
// examined there without following it, and it is deleted only while it is
// still the item the caller describes; a folder is emptied from its own
// descriptor, never through a path, and no link inside it is followed.
//
// Nothing below a mount is ever deleted: a folder is first surveyed whole,
// and when a mount begins anywhere in it (a file system, or a bind mount of a
// folder or a file, even of the same file system, see platform/EntryMount.h)
// or a folder in it cannot be listed or emptied, the item is refused whole
// and nothing of it is deleted. The survey reads the mount table before it
// walks the folder (platform/MountSurvey.h), which also shows mounts below a
// folder that cannot be listed and mounts made through another path to the
// same folders. The deletion itself stops at a mount that appears after the
// survey.

#include "records/OperationItem.h"
#include "tools/FileSnapshot.h"

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace korvane {

// What the item must still be. `exact` compares the whole snapshot (size,
// time, mode and owner too); otherwise device, inode and file type only.
struct ItemExpectation {
    FileSnapshot snapshot;
    bool exact = true;

    bool isMetBy(const FileSnapshot& found) const;
};

enum class ItemDeletionError {
    missing,     // nothing at the name (ENOENT, or ENOTDIR on the way)
    changed,     // something other than the expected item is there
    mountInside, // a mount begins at the item or inside it (see mountPath)
};

struct ItemDeletionFailure {
    std::variant<int, ItemDeletionError> reason; // an errno, or one of ItemDeletionError
    // Part of the item was deleted before the deletion stopped (a folder
    // emptied part way). False whenever the item was refused before
    // anything was deleted.
    bool deletedSome = false;
    // For mountInside: where the mount begins, relative to the item ("" for
    // the item itself, "a/b" for b in its folder a).
    std::string mountPath;

    bool operator==(const ItemDeletionFailure&) const = default;
};

// The start of the name of every deletion's own folder (see deleteItem).
inline constexpr std::string_view deletionFolderPrefix = ".korvane-deleting-";
// The start of the name a file takes in a deletion's own folder where the
// file system has no RENAME_NOREPLACE (see deleteItem).
inline constexpr std::string_view deletionEntryPrefix = ".korvane-entry-";

// How a deletion goes about its last steps.
struct DeletionSteps {
    // The folder (absolute, no link on the way, on the item's file system) in
    // which the deletion makes a folder of its own to take the item's name
    // away before deleting it; empty: the item's own folder.
    std::string apartIn;
    // For a folder whose deletion stopped after part of it was deleted:
    // called once, right before what is left goes back to the item's name.
    std::function<void()> whenPartlyDeleted;
};

// Deletes `name` in the folder at `folderPath` (absolute, no link on the
// way). A folder is deleted with everything in it once the survey found it
// free of mounts and every folder in it open to the deletion; an entry that
// then cannot be deleted stops the deletion with its errno, leaving the rest
// (deletedSome).
//
// The item is held open from the first look, and its name is taken away by
// a move that never replaces and moves nothing but the item
// (platform::moveEntry) into a folder made for this deletion alone (in
// `steps.apartIn`, named deletionFolderPrefix and a random part) before
// anything of it is deleted: should another file have taken the name at
// that instant, it is that file that moved, and it goes back to its name
// untouched, the failure `changed`. So nothing is deleted by a name that was
// not checked, on every file system. Where there is no RENAME_NOREPLACE
// (FUSE, NFS), a file's name goes in one rename to a name in the deletion's
// folder that no one knows (deletionEntryPrefix and a random part), and a
// folder by a rename over an empty folder of its own; what arrived is
// checked as the file system tells it, not a client's cache. An overlay's
// file keeps the identity the rename gave it. A folder is emptied there and
// goes back to its name when its deletion stops (whatever is left of it).
// The deletion's folder goes again afterwards; it is left behind only when a
// kill comes before its removal, and settleDeletionFolders settles it.
std::expected<void, ItemDeletionFailure> deleteItem(const std::string& folderPath,
                                                    const std::string& name,
                                                    const ItemExpectation& expected,
                                                    const DeletionSteps& steps = {});

// Deletes the item `name` of the Trash folder files/ at `filesFolder` for
// good, with its record (info/<name>.trashinfo), as deleteItem does, the
// deletion's own folder made in the Trash folder beside files/ and info/ so
// that nothing of it ever shows in the Trash. The record goes once the item
// is gone, or, for a folder whose deletion stopped part way, right before
// what is left of it goes back to files/: so an item found in files/ with its
// record is whole, one found there without it was deleted part way, and one
// found in a deletion's folder had its deletion begun.
std::expected<void, ItemDeletionFailure> deleteTrashItem(const std::string& filesFolder,
                                                         const std::string& name,
                                                         const ItemExpectation& expected);

// Removes the record (info/<name>.trashinfo) of the item `name` of the Trash
// folder files/ at `filesFolder`, after the item itself was deleted, so the
// desktop's Trash lists no record of nothing. Quietly does nothing when there
// is none.
void removeTrashRecord(const std::string& filesFolder, const std::string& name);

// Settles what a stop (a kill, a power cut) left in the deletion folders of
// the Trash folders that hold the Trash places of `items` (the items of
// interrupted removals whose removal no longer runs): an entry there that is
// an item whose deletion had begun (deletionBegun, under its name in files/,
// with the movedIdentity its record kept) is deleted for good, as its record
// says; anything else, and whatever a record without an identity names,
// goes back to its name in files/, never
// replacing anything there. A folder whose deletion cannot be finished goes
// back without its record (deleted part way, as it may have been). The
// emptied deletion folders go.
void settleDeletionFolders(std::span<const OperationItem> items);

} // namespace korvane
