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

#include "tools/FileSnapshot.h"

#include <expected>
#include <functional>
#include <string>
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

// How a deletion goes about its last steps.
struct DeletionSteps {
    // The folder (absolute, no link on the way, on the item's file system) in
    // which the deletion makes a folder of its own to take the item's name
    // away before unlinking it; empty: the item's own folder.
    std::string apartIn;
    // For a folder that holds anything: called once, after every check,
    // right before the first entry inside it is removed. Not called for a
    // file or an empty folder, which go in one step, nor when the item is
    // refused before anything of it is removed.
    std::function<void()> beforeEmptying;
};

// Deletes `name` in the folder at `folderPath` (absolute, no link on the
// way). A folder is deleted with everything in it once the survey found it
// free of mounts and every folder in it open to the deletion; an entry that
// then cannot be deleted stops the deletion with its errno, leaving the rest
// (deletedSome).
//
// The item is held open from the first look, and its name is taken away in
// one rename into a folder made for this deletion alone (in `steps.apartIn`)
// before it is unlinked there: should another file have taken the name at
// that instant, it is that file that moved, and it goes back to its name
// untouched, the failure `changed`. The deletion's folder goes again
// afterwards; it is left behind only when a kill comes between its making
// and its removal.
std::expected<void, ItemDeletionFailure> deleteItem(const std::string& folderPath,
                                                    const std::string& name,
                                                    const ItemExpectation& expected,
                                                    const DeletionSteps& steps = {});

// Deletes the item `name` of the Trash folder files/ at `filesFolder` for
// good, with its record (info/<name>.trashinfo), as deleteItem does, the
// deletion's own folder made in the Trash folder beside files/ and info/ so
// that nothing of it ever shows in the Trash. The record of a folder that
// holds anything goes right before the first entry inside it; that of a file
// or an empty folder right after it: so an item found whole in the Trash with
// its record was never touched, and one found there without it was deleted
// part way.
std::expected<void, ItemDeletionFailure>
deleteTrashItem(const std::string& filesFolder, const std::string& name,
                const ItemExpectation& expected);

// Removes the record (info/<name>.trashinfo) of the item `name` of the Trash
// folder files/ at `filesFolder`, after the item itself was deleted, so the
// desktop's Trash lists no record of nothing. Quietly does nothing when there
// is none.
void removeTrashRecord(const std::string& filesFolder, const std::string& name);

} // namespace korvane
