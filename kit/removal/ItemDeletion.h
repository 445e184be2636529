#pragma once

// Deleting one item for good, from directory descriptors. The folder that
// holds the item is walked from "/" without following a link, the item is
// examined there without following it, and it is deleted only while it is
// still the item the caller describes; a folder is emptied from its own
// descriptor, never through a path, and no link inside it is followed.

#include "tools/FileSnapshot.h"

#include <expected>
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
    missing, // nothing at the name (ENOENT, or ENOTDIR on the way)
    changed, // something other than the expected item is there
};

// Deletes `name` in the folder at `folderPath` (absolute, no link on the
// way). Errors: the deletion's errno, or one of ItemDeletionError. A folder
// is deleted with everything in it; an entry that cannot be deleted stops the
// deletion with its errno, leaving the rest. The deletion stays on the
// folder's own file system: a file system mounted anywhere inside it is
// neither entered nor touched, and stops the deletion with EXDEV.
std::expected<void, std::variant<int, ItemDeletionError>>
deleteItem(const std::string& folderPath, const std::string& name, const ItemExpectation& expected);

// Removes the record (info/<name>.trashinfo) of the item `name` of the Trash
// folder files/ at `filesFolder`, after the item itself was deleted, so the
// desktop's Trash lists no record of nothing. Quietly does nothing when there
// is none.
void removeTrashRecord(const std::string& filesFolder, const std::string& name);

} // namespace korvane
