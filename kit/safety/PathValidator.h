#pragma once

// The last gate between a finding and the file system: every item is checked
// here immediately before it is moved to the Trash, and before it is put back.
//
// The validator never changes the disk. It reads the disk only from directory
// descriptors: a path is walked from "/" one component at a time with
// openat(O_PATH | O_DIRECTORY | O_NOFOLLOW), so a symbolic link anywhere on the
// way is refused (isSymbolicLink) rather than followed, and every later check
// is made on what that one walk saw. The one exception is the context's own
// home and temporary folders: a path spelled through the folder as the context
// gives it is read through its real path (PathContext::canonicalized()), so a
// home folder reached through a link of the system's (/home -> /var/home)
// still works.
//
// The answer describes the disk at the moment of the call. It carries the
// device and inode of the item and of its folder, and the caller acts through
// ValidatedTarget::reopen(), which refuses a folder or item that has changed.
//
// The user's Trash folders are those of the TrashLocations facility: a Trash
// folder itself (with its files/ and info/) is a protected location, an item
// inside one is insideTrash, wherever it lies in the user's domain.
//
// Immutable; may be used from several threads at once.

#include "paths/PathContext.h"
#include "platform/TrashLocations.h"
#include "recipes/ClassificationRule.h"
#include "safety/PathValidationError.h"
#include "safety/ValidatedTarget.h"

#include <cstdint>
#include <expected>
#include <memory>
#include <string_view>

namespace korvane {

class PathValidator {
public:
    // `userID` is the user every item must belong to (the process's real user
    // id in the application). `trash` names the user's Trash folders; it must
    // not be null (std::invalid_argument).
    PathValidator(PathContext context, std::uint32_t userID,
                  std::shared_ptr<const platform::TrashLocations> trash);

    // Whether `relative`, a path relative to the home folder, is one of the
    // protected folders (which may not be moved themselves) or lies in one of
    // the protected trees (which are protected with all they hold). Text only.
    static bool isProtectedHomePath(std::string_view relative);

    const PathContext& context() const { return m_context; }     // as given
    const PathContext& canonical() const { return m_canonical; } // what the checks read
    std::uint32_t userID() const { return m_userID; }

    // Whether the item at `path` may be moved to the Trash for `rule`. The
    // first failing check decides, in this order:
    //   1. notAbsolute, containsNullByte, containsRelativeComponents ("." or
    //      ".."; empty components from doubled slashes are ignored);
    //   2. ruleNotEligible (before the disk is touched): the mechanism is not
    //      trash; the risk is above review, or the recipe needs administrator
    //      rights or Recovery ("%@ items can't be removed automatically." with
    //      the risk's title); no allowed roots;
    //   3. the walk: doesNotExist, isSymbolicLink (a link on the way or the item);
    //   4. the domain: strictly inside the home folder, outside its protected
    //      folders (protectedLocation) and the Trash (protectedLocation for a
    //      Trash folder, insideTrash for what is in it); or strictly inside the
    //      temporary folder, outside the Trash; else outsideUserDomain;
    //      then managedByOwner for an item that a package manager, daemon or
    //      environment tool owns, or a folder holding such a place now
    //      (ManagedPlaces);
    //   5. doesNotMatchRecipe: no template names the item (targets item) or its
    //      folder (targets children), component by component with wildcards;
    //   6. isAllowedRootItself, outsideAllowedRoots (roots as plain text);
    //   7. excludedByRecipe (the name against cleanup.excludeNames);
    //   8. notOwnedByUser; folderNotPrivate for an item below the temporary
    //      folder when a folder between it and the item is another user's or
    //      writable by group or others;
    //   9. parentNotWritable (the access check with the effective ids).
    std::expected<ValidatedTarget, PathValidationError>
    validateCleanupTarget(std::string_view path, const ClassificationRule& rule) const;

    // Whether the item at `trashPath` may be put back at `original`:
    //   1. the item is an entry of the files/ folder of one of the user's
    //      Trash folders (that folder walked without links): else
    //      doesNotExist (missing folder), isSymbolicLink (a link on the way)
    //      or outsideUserDomain (also for the Trash's info/ records and for
    //      what lies inside a trashed folder);
    //   2. the item exists (doesNotExist) and is the user's (notOwnedByUser);
    //   3. `original` begins with "/", has no ".." and no NUL: else
    //      containsRelativeComponents;
    //   4. its folder exists (doesNotExist; isSymbolicLink for a link on the
    //      way) and lies strictly inside the home folder, or inside the
    //      temporary folder or is it: else outsideUserDomain;
    //   5. nothing is at `original` (destinationExists).
    std::expected<ValidatedRestore, PathValidationError>
    validateRestore(std::string_view trashPath, std::string_view original) const;

private:
    PathContext m_context;
    PathContext m_canonical;
    std::uint32_t m_userID = 0;
    std::shared_ptr<const platform::TrashLocations> m_trash;
};

} // namespace korvane
