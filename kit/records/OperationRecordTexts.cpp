#include "records/OperationRecordTexts.h"

#include "support/Localized.h"

#include <algorithm>
#include <cstdint>

namespace korvane {

namespace {

using Kind = OperationRecord::Kind;
using Status = OperationRecord::Status;

// Counted in place: itemsInTrash() and permanentlyDeletedItems() copy every
// item they return, and a text needs only how many there are.
template <class Predicate> std::int64_t countItems(const OperationRecord& record, Predicate include)
{
    return std::count_if(record.items.begin(), record.items.end(), include);
}

std::int64_t inTrashCount(const OperationRecord& record)
{
    return countItems(record, [](const OperationItem& item) { return item.isInTrash(); });
}

std::int64_t permanentlyDeletedCount(const OperationRecord& record)
{
    return countItems(record, [](const OperationItem& item) {
        return item.state == OperationItem::State::permanentlyDeleted;
    });
}

std::string inProgressTitle(const OperationRecord& record)
{
    const bool permanent = record.isPermanent();
    switch (record.kind) {
    case Kind::appUninstall:
        return localized("Uninstalling %@",
                         "An uninstall that is running; the placeholder is an app",
                         {record.subjectName});
    case Kind::fileRemoval:
        return permanent ? localized("Deleting selected files", "A file removal that is running")
                         : localized("Moving selected files", "A file removal that is running");
    case Kind::duplicateRemoval:
        return permanent
                   ? localized("Deleting duplicate copies", "A duplicate removal that is running")
                   : localized("Moving duplicate copies", "A duplicate removal that is running");
    case Kind::trashDeletion:
        break;
    }
    return localized("Deleting from the Trash", "A deletion from the Trash that is running");
}

std::string succeededTitle(const OperationRecord& record)
{
    const bool permanent = record.isPermanent();
    const std::int64_t moved = record.movedItemCount();
    const std::int64_t deleted = permanentlyDeletedCount(record);
    switch (record.kind) {
    case Kind::appUninstall:
        return localized("Uninstalled %@", "A finished uninstall; the placeholder is an app",
                         {record.subjectName});
    case Kind::fileRemoval:
        if (permanent) {
            return localizedPlural("Permanently deleted %lld item",
                                   "Permanently deleted %lld items", deleted,
                                   "A finished removal of chosen files");
        }
        return localizedPlural("Moved %lld item to Trash", "Moved %lld items to Trash", moved,
                               "A finished removal of chosen files");
    case Kind::duplicateRemoval:
        if (permanent) {
            return localizedPlural("Permanently deleted %lld copy of %@",
                                   "Permanently deleted %lld copies of %@", deleted,
                                   "A finished duplicate removal; the placeholders are a count "
                                   "and a file name",
                                   {record.subjectName});
        }
        return localizedPlural("Moved %lld copy of %@ to Trash", "Moved %lld copies of %@ to Trash",
                               moved,
                               "A finished duplicate removal; the placeholders are a count and a "
                               "file name",
                               {record.subjectName});
    case Kind::trashDeletion:
        break;
    }
    return localizedPlural("Deleted %lld item from the Trash", "Deleted %lld items from the Trash",
                           deleted, "A finished deletion from the Trash");
}

std::string endedTitle(const OperationRecord& record)
{
    const std::string& name = record.subjectName;
    constexpr std::string_view appComment = "An uninstall's outcome; the placeholder is an app";
    constexpr std::string_view fileComment = "Outcome of a removal of chosen files";
    constexpr std::string_view duplicateComment = "Outcome of a duplicate removal";
    constexpr std::string_view trashComment = "Outcome of a deletion from the Trash";
    switch (record.status) {
    case Status::failed:
        switch (record.kind) {
        case Kind::appUninstall:
            return localized("Uninstall of %@ failed", appComment, {name});
        case Kind::fileRemoval:
            return localized("File removal failed", fileComment);
        case Kind::duplicateRemoval:
            return localized("Duplicate removal failed", duplicateComment);
        case Kind::trashDeletion:
            return localized("Deleting from the Trash failed", trashComment);
        }
        break;
    case Status::cancelled:
        switch (record.kind) {
        case Kind::appUninstall:
            return localized("Uninstall of %@ cancelled", appComment, {name});
        case Kind::fileRemoval:
            return localized("File removal cancelled", fileComment);
        case Kind::duplicateRemoval:
            return localized("Duplicate removal cancelled", duplicateComment);
        case Kind::trashDeletion:
            return localized("Deleting from the Trash cancelled", trashComment);
        }
        break;
    case Status::rolledBack:
        switch (record.kind) {
        case Kind::appUninstall:
            return localized("Uninstall of %@ undone after an error", appComment, {name});
        case Kind::fileRemoval:
            return localized("File removal undone", fileComment);
        case Kind::duplicateRemoval:
            return localized("Duplicate removal undone", duplicateComment);
        case Kind::trashDeletion:
            return localized("Deleting from the Trash undone", trashComment);
        }
        break;
    case Status::partial:
        switch (record.kind) {
        case Kind::appUninstall:
            return localized("%@ partly uninstalled", appComment, {name});
        case Kind::fileRemoval:
            return localized("Some selected files were not removed", fileComment);
        case Kind::duplicateRemoval:
            return localized("Some duplicate copies were not moved", duplicateComment);
        case Kind::trashDeletion:
            return localized("Some items weren't deleted from the Trash", trashComment);
        }
        break;
    case Status::interrupted:
        switch (record.kind) {
        case Kind::appUninstall:
            return localized("Uninstall of %@ interrupted", appComment, {name});
        case Kind::fileRemoval:
            return localized("File removal interrupted", fileComment);
        case Kind::duplicateRemoval:
            return localized("Duplicate removal interrupted", duplicateComment);
        case Kind::trashDeletion:
            return localized("Deleting from the Trash interrupted", trashComment);
        }
        break;
    case Status::restored:
        switch (record.kind) {
        case Kind::appUninstall:
            return localized("Put back %@",
                             "An uninstall whose items were returned from the Trash; the "
                             "placeholder is an app",
                             {name});
        case Kind::fileRemoval:
            return localized("Put back selected files",
                             "A file removal whose items were returned from the Trash");
        case Kind::duplicateRemoval:
            return localized("Put back duplicate copies of %@",
                             "A duplicate removal whose copies were returned from the Trash; the "
                             "placeholder is a file name",
                             {name});
        case Kind::trashDeletion:
            return localized("Put back from the Trash",
                             "A deletion from the Trash whose items were put back");
        }
        break;
    case Status::preparing:
    case Status::committing:
    case Status::rollingBack:
    case Status::succeeded:
        break;
    }
    return inProgressTitle(record);
}

std::string succeededSummary(const OperationRecord& record)
{
    constexpr std::string_view comment = "Outcome of a file operation";
    // Items of a deletion from the Trash are gone for good whatever method the
    // record names, so it never speaks of the Trash holding them.
    if (record.isPermanent() || record.kind == Kind::trashDeletion) {
        return localizedPlural("%lld item permanently deleted. This cannot be undone.",
                               "%lld items permanently deleted. This cannot be undone.",
                               permanentlyDeletedCount(record), comment);
    }
    const std::int64_t inTrash = inTrashCount(record);
    switch (record.kind) {
    case Kind::appUninstall: {
        const std::int64_t support = countItems(record, [](const OperationItem& item) {
            return item.isInTrash() && item.role == OperationItem::Role::supportData;
        });
        if (support > 0) {
            return localizedPlural("The app and %lld selected support item moved to Trash. Other "
                                   "files the app created elsewhere may remain.",
                                   "The app and %lld selected support items moved to Trash. Other "
                                   "files the app created elsewhere may remain.",
                                   support, comment);
        }
        return localized("The app moved to Trash. Other files it created elsewhere may remain.",
                         comment);
    }
    case Kind::duplicateRemoval:
        return localizedPlural("%lld item moved to Trash. At least one verified copy remains in "
                               "place.",
                               "%lld items moved to Trash. At least one verified copy remains in "
                               "place.",
                               inTrash, comment);
    case Kind::fileRemoval:
    case Kind::trashDeletion:
        break;
    }
    return localizedPlural("%lld item moved to Trash.", "%lld items moved to Trash.", inTrash,
                           comment);
}

} // namespace

std::string title(const OperationRecord& record)
{
    switch (record.status) {
    case Status::preparing:
    case Status::committing:
    case Status::rollingBack:
        return inProgressTitle(record);
    case Status::succeeded:
        return succeededTitle(record);
    default:
        return endedTitle(record);
    }
}

std::string summary(const OperationRecord& record)
{
    constexpr std::string_view comment = "Outcome of a file operation";
    const std::int64_t inTrash = inTrashCount(record);
    switch (record.status) {
    case Status::preparing:
    case Status::committing:
        return localized("This operation is still running.", comment);
    case Status::rollingBack:
        return localized("Korvane is putting moved items back.", comment);
    case Status::succeeded:
        return succeededSummary(record);
    case Status::failed: {
        std::string text = localized("Nothing was moved.", comment);
        if (record.failure) {
            text += ' ';
            text += record.failure->localizedDescription;
        }
        return text;
    }
    case Status::cancelled:
        return localized("Cancelled before anything moved.", comment);
    case Status::rolledBack:
        return localizedPlural("Something failed after %lld item moved, so Korvane put it back. "
                               "Nothing was left in the Trash.",
                               "Something failed after %lld items moved, so Korvane put them back. "
                               "Nothing was left in the Trash.",
                               record.movedItemCount(), comment);
    case Status::partial:
        if (record.isPermanent()) {
            return localized(
                "%@; %@. Review the exact result below.",
                "Outcome of a permanent deletion that partly failed; the placeholders are "
                "\"2 items permanently deleted\" and \"1 item remains in the Trash\"",
                {localizedPlural("%lld item permanently deleted", "%lld items permanently deleted",
                                 permanentlyDeletedCount(record), comment),
                 localizedPlural("%lld item remains in the Trash", "%lld items remain in the Trash",
                                 inTrash, comment)});
        }
        return localized(
            "%@ and %@. The exact location of each item is listed.",
            "Outcome of a removal that partly failed; the placeholders are \"2 items are in the "
            "Trash\" and \"3 items are not\"",
            {localizedPlural("%lld item is in the Trash", "%lld items are in the Trash", inTrash,
                             comment),
             localizedPlural("%lld item is not", "%lld items are not",
                             static_cast<std::int64_t>(record.items.size()) - inTrash, comment)});
    case Status::interrupted:
        return localizedPlural("Korvane quit before this finished. %lld item is in the Trash.",
                               "Korvane quit before this finished. %lld items are in the Trash.",
                               inTrash, comment);
    case Status::restored:
        break;
    }
    return localized("Everything that had moved to the Trash was put back.", comment);
}

} // namespace korvane
