#include "safety/PathValidationError.h"

#include "support/Localized.h"

namespace korvane {

std::string PathValidationError::description() const
{
    constexpr std::string_view comment = "Why Korvane won't move an item; shown after its name";
    switch (kind) {
    case Kind::ruleNotEligible:
    case Kind::managedByOwner:
        return text;
    case Kind::notAbsolute:
        return localized("The path isn't absolute.", comment);
    case Kind::containsNullByte:
        return localized("The path contains an invalid character.", comment);
    case Kind::containsRelativeComponents:
        return localized("The path contains relative components such as \"..\".", comment);
    case Kind::doesNotExist:
        return localized("The item no longer exists.", comment);
    case Kind::isSymbolicLink:
        if (!text.empty()) {
            return localized("The folder %@ on its way is a symbolic link, which Korvane never "
                             "follows.",
                             comment, {text});
        }
        return localized("The item is a symbolic link, which Korvane never follows or removes.",
                         comment);
    case Kind::outsideUserDomain:
        return localized("The item resolves outside your home folder or temporary folder.",
                         comment);
    case Kind::protectedLocation:
        return localized("The item is a protected location.", comment);
    case Kind::doesNotMatchRecipe:
        return localized("The item doesn't match the recipe's locations.", comment);
    case Kind::outsideAllowedRoots:
        return localized("The item is outside the folders the recipe allows.", comment);
    case Kind::isAllowedRootItself:
        return localized("The recipe's top-level folder itself can't be removed.", comment);
    case Kind::excludedByRecipe:
        return localized("The recipe excludes this item.", comment);
    case Kind::notOwnedByUser:
        return localized("The item isn't owned by your user account.", comment);
    case Kind::parentNotWritable:
        return localized("The containing folder isn't writable.", comment);
    case Kind::insideTrash:
        return localized("The item is already in the Trash.", comment);
    case Kind::destinationExists:
        return localized("Something already exists at the original location.", comment);
    case Kind::folderNotPrivate:
        return localized("A folder that holds the item can be changed by other users.", comment);
    case Kind::changedSinceValidation:
        break;
    }
    return localized("The item changed after Korvane checked it.", comment);
}

} // namespace korvane
