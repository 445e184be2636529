#pragma once

// What the path validator hands back for an item that may be moved to the
// Trash, and for an item that may be put back from it.

#include "safety/CheckedLocation.h"
#include "safety/OpenedFolder.h"
#include "safety/PathValidationError.h"
#include "sizing/FileIdentity.h"

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace korvane {

// An item that passed PathValidator::validateCleanupTarget(), as it was at
// that moment. `url` is the only path the caller may move, and it moves it
// through reopen(), never through the text.
struct ValidatedTarget {
    std::string url;          // the item's real path: real folder + "/" + name
    std::string ruleID;       // the recipe it was validated for
    CheckedLocation location; // its folder (with identity) and name; location.path() == url
    FileIdentity item;        // the item's device and inode

    // The item's folder opened again (OpenedFolder::open()) with the item
    // still in it under the same name and identity. Errors: those of
    // OpenedFolder::open(); doesNotExist when nothing is at the name;
    // changedSinceValidation when something else is.
    std::expected<OpenedFolder, PathValidationError> reopen() const;

    bool operator==(const ValidatedTarget&) const = default;
};

// An item in the Trash that PathValidator::validateRestore() allows to go
// back to its former location.
struct ValidatedRestore {
    CheckedLocation trashed;  // the item in the Trash: real folder and name
    FileIdentity item;        // the trashed item's device and inode
    CheckedLocation original; // the former location: its real folder and name,
                              // free at the moment of the check

    bool operator==(const ValidatedRestore&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::ValidatedTarget> {
    std::size_t operator()(const korvane::ValidatedTarget& value) const noexcept
    {
        return std::hash<std::string>{}(value.url) * 31 ^ std::hash<std::string>{}(value.ruleID);
    }
};
