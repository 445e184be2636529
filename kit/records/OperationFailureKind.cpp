#include "records/OperationFailureKind.h"

#include "support/Localized.h"

namespace korvane {

std::string title(OperationFailureKind kind)
{
    constexpr std::string_view comment = "Why a file operation or one of its items failed";
    using Kind = OperationFailureKind;
    switch (kind) {
    case Kind::permissionDenied:
        return localized("Permission denied", comment);
    case Kind::cancelled:
        return localized("Cancelled", "Status of a file operation or reason it stopped");
    case Kind::itemInUse:
        return localized("Item is in use", comment);
    case Kind::applicationRunning:
        return localized("Application is open", comment);
    case Kind::fileDisappeared:
        return localized("Item is no longer available", comment);
    case Kind::parentNotWritable:
        return localized("Folder is not writable", comment);
    case Kind::trashUnavailable:
        return localized("Trash is unavailable", comment);
    case Kind::nameConflict:
        return localized("Name conflict in Trash", comment);
    case Kind::validationFailed:
        return localized("Item changed after it was scanned", comment);
    case Kind::protectedItem:
        return localized("Protected item", comment);
    case Kind::helperRequired:
        return localized("Administrator helper needed", comment);
    case Kind::helperRejected:
        return localized("Administrator helper refused", comment);
    case Kind::appManagementDenied:
        return localized("macOS blocked changes to apps", comment);
    case Kind::fullDiskAccessNeeded:
        return localized("Full Disk Access needed", comment);
    case Kind::notAttempted:
        return localized("Not moved", "Status of one item: it stayed where it was");
    case Kind::journalUnavailable:
        return localized("History could not be saved", comment);
    case Kind::rollbackFailed:
        return localized("Could not be put back automatically", comment);
    case Kind::restoreConflict:
        return localized("Something else is at the original location", comment);
    case Kind::contentsChanged:
        return localized("File changed after it was scanned", comment);
    case Kind::interrupted:
        return localized("Interrupted", "Status of a file operation: Korvane quit while it ran");
    case Kind::other:
        break;
    }
    return localized("macOS could not move this item", comment);
}

} // namespace korvane
