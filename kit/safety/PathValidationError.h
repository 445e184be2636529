#pragma once

// Why a path may not be moved to the Trash, or put back from it.

#include "support/EnumText.h"

#include <array>
#include <string>
#include <string_view>

namespace korvane {

struct PathValidationError {
    enum class Kind {
        ruleNotEligible,            // the recipe does not allow it; `text` says why
        notAbsolute,                // the path does not begin with "/"
        containsNullByte,           // the path holds a NUL byte
        containsRelativeComponents, // a "." or ".." component
        doesNotExist,               // nothing there, or it could not be examined
        isSymbolicLink,             // the item, or a folder on the way to it, is a link
        outsideUserDomain,          // not strictly inside the home or temporary folder
        protectedLocation,          // a protected folder, or inside one
        doesNotMatchRecipe,         // no template of the recipe names it
        outsideAllowedRoots,        // not strictly inside an allowed root
        isAllowedRootItself,        // it is an allowed root
        excludedByRecipe,           // its name matches an exclude pattern
        notOwnedByUser,             // the item belongs to another user
        parentNotWritable,          // the process may not write into its folder
        insideTrash,                // already in one of the user's Trash folders
        destinationExists,          // put back: the former location is occupied
        folderNotPrivate,           // a folder below the temporary folder is another
                                    // user's or writable by group or others
        changedSinceValidation,     // the item or its folder is no longer the one checked
        managedByOwner,             // a package manager, daemon or environment tool
                                    // owns it or a place inside it; `text` says which
    };

    Kind kind = Kind::doesNotExist;
    // ruleNotEligible and managedByOwner: the localised reason. isSymbolicLink:
    // the linked folder on the way to the item, empty when the item itself is
    // the link.
    std::string text;

    static PathValidationError ruleNotEligible(std::string reason)
    {
        return PathValidationError{Kind::ruleNotEligible, std::move(reason)};
    }

    // A folder on the way to the item is a symbolic link; `folder` is its path.
    static PathValidationError linkedFolder(std::string folder)
    {
        return PathValidationError{Kind::isSymbolicLink, std::move(folder)};
    }

    // The localised text shown after the item's name: the reason itself for
    // ruleNotEligible and managedByOwner, a sentence naming the linked folder for a link on the
    // way, a fixed sentence for every other case.
    std::string description() const;

    bool operator==(const PathValidationError&) const = default;
};

template <> struct EnumRawValues<PathValidationError::Kind> {
    static constexpr std::array<std::string_view, 19> values{
        "ruleNotEligible",     "notAbsolute",
        "containsNullByte",    "containsRelativeComponents",
        "doesNotExist",        "isSymbolicLink",
        "outsideUserDomain",   "protectedLocation",
        "doesNotMatchRecipe",  "outsideAllowedRoots",
        "isAllowedRootItself", "excludedByRecipe",
        "notOwnedByUser",      "parentNotWritable",
        "insideTrash",         "destinationExists",
        "folderNotPrivate",    "changedSinceValidation",
        "managedByOwner"};
};

} // namespace korvane
