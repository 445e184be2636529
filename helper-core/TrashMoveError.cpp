#include "helper-core/TrashMoveError.h"

#include "support/Localized.h"

#include <cstring>

namespace korvane {

std::string TrashMoveError::description() const
{
    constexpr std::string_view comment = "Why an item couldn't be moved; shown after its name";
    switch (kind) {
    case Kind::itemMissing:
        return localized("The item no longer exists.", comment);
    case Kind::itemChanged:
        return localized("The item changed after Korvane checked it.", comment);
    case Kind::otherVolume:
        return localized("The item is on another disk than its Trash, so it can't be moved "
                         "without copying it.",
                         comment);
    case Kind::noTrash:
        return localized("There is no Trash for the disk that holds the item.", comment);
    case Kind::trashUnusable:
        return localized("The Trash folder isn't a folder of your own.", comment);
    case Kind::destinationExists:
        return localized("Something already exists at the original location.", comment);
    case Kind::notTrashedItem:
        return localized("The item in the Trash isn't the one that was moved there.", comment);
    case Kind::systemError:
        break;
    }
    return localized("The system refused: %@.", comment, {std::string(std::strerror(systemError))});
}

} // namespace korvane
