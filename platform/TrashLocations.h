#pragma once

// The user's Trash folders: one definition that the scanner, the path
// validator, the clean-up, put back, the helper and the Trash watcher all use.
//
// Paths are compared as exact texts (duplicate and trailing slashes aside);
// callers pass absolute, canonical paths (no symbolic link, "." or ".." on the
// way), as the path validator produces them.

#include <expected>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace korvane::platform {

struct TrashFolder {
    std::string path;         // the Trash folder, holding files/ and info/
    std::string topDirectory; // the mount's top directory it serves; empty for the home Trash

    bool isHomeTrash() const { return topDirectory.empty(); }
    std::string filesPath() const { return path + "/files"; } // the trashed items
    std::string infoPath() const { return path + "/info"; }   // their .trashinfo records

    bool operator==(const TrashFolder&) const = default;
};

enum class TrashPlacement {
    outside,     // not in any of the user's Trash folders
    trashFolder, // a folder of a Trash's own structure: may not be moved itself
    insideTrash, // an item in a Trash
};

enum class TrashError {
    notFound,     // nothing at the path
    accessDenied, // the path's status may not be read
    noTrash,      // no Trash serves the path's file system
};

class TrashLocations {
public:
    virtual ~TrashLocations() = default;

    // The Trash in the user's data folder. It may not exist yet.
    virtual TrashFolder homeTrash() const = 0;

    // The Trash that an item at `path` goes to: the home Trash when the item
    // lies in the home Trash's mount (see EntryMount.h), else the per-user
    // Trash at the top of the item's mount. Reads the item's status without following a final
    // symbolic link. The folder named may not exist yet.
    virtual std::expected<TrashFolder, TrashError> trashFor(const std::string& path) const = 0;

    // The home Trash, then every per-user Trash of a mounted file system that
    // exists now as a real folder of the user's.
    virtual std::vector<TrashFolder> trashFolders() const = 0;

    // Every per-user Trash of a mounted file system other than the home
    // Trash that exists now in any form: a real folder of the user's, but
    // also a link, a file or another user's folder, which a listing of the
    // Trash reports rather than leaves out. By mount path; the errno of the
    // failure when the mount table cannot be read.
    virtual std::expected<std::vector<TrashFolder>, int> trashFolderCandidates() const = 0;

    // The user whose Trash folders these are.
    virtual uid_t userID() const = 0;

    // Where `path` lies with respect to the user's Trash folders. The
    // protected folders are each Trash folder itself with its files/ and
    // info/, and on a mount with a shared Trash, that shared folder too.
    virtual TrashPlacement placement(std::string_view path) const = 0;

    bool isInsideTrash(std::string_view path) const
    {
        return placement(path) == TrashPlacement::insideTrash;
    }
    bool isTrashFolder(std::string_view path) const
    {
        return placement(path) == TrashPlacement::trashFolder;
    }
};

} // namespace korvane::platform
