/*
 * Turns a failed move into or out of the Trash into the sentence shown after the item's name. The
 * public method first handles an item stranded in the Trash with a mount inside it. For other
 * errors it takes the plain reason from a helper and, if an object was left behind, appends where
 * it is. Both read only the error's own fields, so whoever fills them in must set the kind, errno
 * value and paths that belong together.
 */
#include "helper-core/TrashMoveError.h"

#include "support/Localized.h"
#include "support/LosslessText.h"

#include <cstring>

namespace korvane {

namespace {

std::string reasonOf(const TrashMoveError& error)
{
    using Kind = TrashMoveError::Kind;
    constexpr std::string_view comment = "Why an item couldn't be moved; shown after its name";
    switch (error.kind) {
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
    case Kind::mountInside:
        // An empty path means the mount begins at the item itself, so there is no inner place to
        // name. A path such as "a/b" fills the placeholder below.
        if (error.mountPath.empty()) {
            return localized("Another disk or folder is mounted on the item, so Korvane didn't "
                             "move it to the Trash. Unmount it first.",
                             comment);
        }
        return localized("Another disk or folder is mounted at %@ inside the item, so Korvane "
                         "didn't move it to the Trash, where emptying the Trash would delete "
                         "what is mounted there. Unmount it first.",
                         "Why an item couldn't be moved; shown after its name. The placeholder "
                         "is the place inside the item where something is mounted",
                         {displayText(error.mountPath)});
    // Leaves the switch for the return below, which also ends the function for a value outside the
    // enumeration.
    case Kind::systemError:
        break;
    }
    // Uses the errno value stored in the error, since the global one may have changed by now. With
    // EACCES the sentence reads "The system refused: Permission denied." The text is copied at
    // once because a later strerror call may overwrite its buffer.
    return localized("The system refused: %@.", comment,
                     {std::string(std::strerror(error.systemError))});
}

} // namespace

std::string TrashMoveError::description() const
{
    // Must come before the general path: there the reason would claim the item wasn't moved, and
    // the added sentence would invite the user to delete it while something is mounted inside.
    if (kind == Kind::mountInside && leftInTrash) {
        constexpr std::string_view comment =
            "Why an item is in the Trash though its move failed; shown after its name. The "
            "placeholders are the place inside the item where something is mounted, then the "
            "item's path in the Trash";
        if (mountPath.empty()) {
            return localized("Another disk or folder was mounted on the item as Korvane moved it "
                             "to the Trash, and it couldn't be put back: it is in the Trash at "
                             "%@. Unmount it before emptying the Trash.",
                             comment, {*leftInTrash});
        }
        // The arguments fill the placeholders in order: first the mount's place inside the item,
        // then the item's path in the Trash.
        return localized("Another disk or folder was mounted at %@ inside the item as Korvane "
                         "moved it to the Trash, and it couldn't be put back: it is in the Trash "
                         "at %@. Unmount it before emptying the Trash, which would delete what "
                         "is mounted there.",
                         comment, {displayText(mountPath), *leftInTrash});
    }
    std::string sentence = reasonOf(*this);
    // For itemChanged, the result is the reason, a space, then this second sentence with the path
    // of the object left behind.
    if (leftInTrash) {
        sentence += " " + localized("Something else that had taken its place was moved to the "
                                    "Trash and is still there: %@. You can delete it from the "
                                    "Trash.",
                                    "Follows why an item couldn't be moved; the placeholder is "
                                    "a path in the Trash",
                                    {*leftInTrash});
    }
    return sentence;
}

} // namespace korvane
