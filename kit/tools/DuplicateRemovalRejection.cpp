/*
 * Builds the message shown for a refused removal, for duplicate copies and for large files. Each
 * message() switches on its kind and reads just the fields that kind uses, so whoever creates a
 * rejection must fill those in. Wording common to both types comes from the helpers in the unnamed
 * namespace, where a flag chooses between "duplicate" and "file".
 */
#include "tools/DuplicateRemovalRejection.h"

#include "support/Localized.h"

namespace korvane {

namespace {

std::string pathsNotReviewedMessage()
{
    return localized("Review every selected path before continuing.", "");
}

// Holds two whole sentences instead of inserting a noun, so each can be translated by itself.
std::string unsafeLocationMessage(const std::string& path, bool duplicate)
{
    return duplicate
               ? localized("Korvane will not remove a duplicate from this location: %@", "", {path})
               : localized("Korvane will not remove a file from this location: %@", "", {path});
}

// Puts the owner's guidance after the location sentence, so a change to that sentence shows up
// here too.
std::string managedPlaceMessage(const std::string& path, ManagedPlace::Owner owner, bool duplicate)
{
    return unsafeLocationMessage(path, duplicate) + " " + ManagedPlaces::removalGuidance(owner);
}

std::string fileUnavailableMessage(const std::string& path)
{
    return localized("A selected file is no longer available: %@", "", {path});
}

std::string contentsChangedMessage(const std::string& path)
{
    return localized("A selected file changed after the scan and was not removed: %@", "", {path});
}

} // namespace

std::string DuplicateRemovalRejection::message() const
{
    switch (kind) {
    case Kind::pathsNotReviewed:
        return pathsNotReviewedMessage();
    case Kind::noFilesSelected:
        return localized("Select at least one copy to remove.", "");
    case Kind::mustKeepOneCopy:
        return localized("Keep at least one copy in this duplicate set.", "");
    case Kind::unknownSelection:
        return localized("The selection no longer matches the scanned duplicate set.", "");
    case Kind::unsafeLocation:
        return unsafeLocationMessage(path, true);
    case Kind::fileUnavailable:
        return fileUnavailableMessage(path);
    case Kind::contentsChanged:
        return contentsChangedMessage(path);
    case Kind::managedPlace:
        return managedPlaceMessage(path, owner, true);
    // Handled after the switch, because its text depends on isKept as well.
    case Kind::couldNotReadAgain:
        break;
    }
    // This kind shows name, not path; with path alone filled in, the message would name no file.
    if (isKept) {
        return localized(
            "Korvane couldn't read the copy you're keeping (%@) again, so nothing was moved.", "",
            {name});
    }
    return localized("Korvane couldn't read %@ again to check it's still a copy, so nothing was "
                     "moved.",
                     "", {name});
}

std::string LargestFileRemovalRejection::message() const
{
    switch (kind) {
    case Kind::pathsNotReviewed:
        return pathsNotReviewedMessage();
    case Kind::noFilesSelected:
        return localized("Select at least one file to remove.", "");
    case Kind::unsafeLocation:
        return unsafeLocationMessage(path, false);
    case Kind::fileUnavailable:
        return fileUnavailableMessage(path);
    case Kind::managedPlace:
        return managedPlaceMessage(path, owner, false);
    // Leaves the switch so that the last return also covers a value matching no enumerator.
    case Kind::contentsChanged:
        break;
    }
    return contentsChangedMessage(path);
}

} // namespace korvane
