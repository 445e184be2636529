#include "model/AppUninstallResultPresentation.h"

#include "model/StorageToolsModel.h"
#include "records/OperationRecordTexts.h"
#include "support/Localized.h"

#include <algorithm>
#include <filesystem>

namespace korvane::app {

namespace {

using Status = OperationRecord::Status;
using State = OperationItem::State;

constexpr std::string_view headlineComment = "Uninstall result headline";

std::string succeededHeadline(const OperationRecord& record, bool unsaved)
{
    const std::string& name = record.subjectName;
    const std::optional<OperationItem> primary = record.primaryItem();
    if (record.isPermanent()) {
        return unsaved ? localized("%@ was deleted permanently, but this wasn't saved to history",
                                   headlineComment, {name})
                       : localized("%@ was deleted permanently", headlineComment, {name});
    }
    if (!primary || primary->state == State::movedToTrash) {
        return unsaved ? localized("%@ is in the Trash, but this wasn't saved to history",
                                   headlineComment, {name})
                       : localized("%@ is in the Trash", headlineComment, {name});
    }
    if (primary->state == State::permanentlyDeleted) {
        return unsaved
                   ? localized("%@ was deleted from the Trash, but this wasn't saved to history",
                               headlineComment, {name})
                   : localized("%@ was deleted from the Trash", headlineComment, {name});
    }
    return unsaved ? localized("%@ was moved to the Trash, but this wasn't saved to history",
                               headlineComment, {name})
                   : localized("%@ was moved to the Trash", headlineComment, {name});
}

std::string headlineOf(const OperationRecord& record, bool unsaved)
{
    switch (record.status) {
    case Status::preparing:
    case Status::committing:
    case Status::rollingBack:
        return localized("Uninstalling\u2026", headlineComment);
    case Status::succeeded:
        return succeededHeadline(record, unsaved);
    case Status::failed:
    case Status::rolledBack:
        return localized("Nothing was changed", headlineComment);
    case Status::cancelled:
        return localized("Uninstall cancelled", headlineComment);
    case Status::partial:
        return localized("Some items are still in the Trash", headlineComment);
    case Status::interrupted:
        return localized("Uninstall interrupted", headlineComment);
    case Status::restored:
        return localized("Put back",
                         "Uninstall result headline: everything was put back where it was");
    }
    return {};
}

std::string applicationStatusOf(const std::optional<OperationItem>& primary)
{
    constexpr std::string_view comment = "Uninstall result: where the app is now";
    if (primary && (primary->state == State::movedToTrash || primary->state == State::rollbackFailed)) {
        return localized("The app is in the Trash.", comment);
    }
    if (primary && primary->state == State::permanentlyDeleted) {
        return localized("The app was deleted permanently.", comment);
    }
    return localized("The app is still installed.", comment);
}

bool isProblem(State state)
{
    return state == State::failed || state == State::rollbackFailed ||
           state == State::locationUnknown || state == State::partlyDeleted;
}

// Where a row's item should be found, for the state it is in.
std::optional<std::string> expectedPlace(const OperationItem& item)
{
    switch (item.state) {
    case State::movedToTrash:
    case State::rollbackFailed:
    case State::partlyDeleted: // what is left of it
        return item.trashPath;
    case State::pending:
    case State::failed:
    case State::notAttempted:
    case State::rolledBack:
    case State::restored:
        return item.originalPath;
    case State::locationUnknown:
    case State::goneFromTrash:
    case State::permanentlyDeleted:
        return std::nullopt;
    }
    return std::nullopt;
}

AppUninstallResultPresentation::Row rowOf(const OperationItem& item,
                                          const std::function<bool(const std::string&)>& exists)
{
    AppUninstallResultPresentation::Row row;
    row.id = item.id;
    row.title = item.roleTitle();
    row.name = std::filesystem::path(item.originalPath).filename().string();
    row.originalPath = item.originalPath;
    if (item.isInTrash()) {
        row.trashPath = item.trashPath;
    }
    row.stateTitle = OperationItem::title(item.state);
    if (item.failure) {
        row.reason = item.failure->localizedDescription;
        row.diagnostic = item.failure->technicalDetail();
        row.recovery = item.failure->recoverySuggestion;
    }
    if (const auto place = expectedPlace(item); place && exists && exists(*place)) {
        row.revealURL = *place;
    }
    row.isProblem = isProblem(item.state);
    return row;
}

} // namespace

AppUninstallResultPresentation
makeUninstallResultPresentation(const AppUninstallTransaction& transaction,
                                const std::function<bool(const std::string&)>& itemExists)
{
    const OperationRecord& record = transaction.record;
    const std::optional<OperationFailure>& unsaved = transaction.persistenceFailure;
    const std::optional<OperationItem> primary = record.primaryItem();
    constexpr std::string_view comment = "Uninstall result";

    AppUninstallResultPresentation result;
    result.applicationName = record.subjectName;
    result.headline = headlineOf(record, unsaved.has_value());
    switch (record.status) {
    case Status::succeeded:
        result.summary = localized("Other files the app created elsewhere may remain.", comment);
        break;
    case Status::failed:
        result.summary = localized("Nothing was moved.", comment);
        break;
    default:
        result.summary = summary(record);
        break;
    }
    if (record.status != Status::succeeded && record.failure) {
        result.cause = record.failure->localizedDescription;
        result.causeDiagnostic = record.failure->technicalDetail();
    }
    result.applicationStatus = applicationStatusOf(primary);
    result.applicationBundleMoved = record.primaryItemWasRemoved();
    const bool clean = record.status == Status::succeeded && !unsaved;
    result.tone = clean ? AppUninstallResultPresentation::Tone::success
                        : AppUninstallResultPresentation::Tone::attention;
    result.showsDetailsCollapsed = clean;
    result.headlineNamesTheApp = record.status == Status::succeeded;

    for (const OperationItem& item : record.items) {
        result.rows.push_back(rowOf(item, itemExists));
    }
    std::ranges::stable_partition(result.rows, [](const auto& row) { return row.isProblem; });

    result.notes = record.notes;
    if (unsaved) {
        result.persistenceWarning = localized(
            "Korvane couldn't save this to its history (%@). The locations below are the only "
            "record \u2014 note them before closing this window.",
            comment, {unsaved->technicalDetail()});
    }
    if (!record.itemsInTrash().empty()) {
        result.footnote = localized("Items in the Trash can be put back from Clean Up \u203a "
                                    "Cleanup History until the Trash is emptied.",
                                    comment);
    }
    const auto needsFullDiskAccess = [](const std::optional<OperationFailure>& failure) {
        return failure && failure->kind == OperationFailureKind::fullDiskAccessNeeded;
    };
    result.offersFullDiskAccessSettings =
        needsFullDiskAccess(record.failure) ||
        std::ranges::any_of(record.items, [&](const OperationItem& item) {
            return needsFullDiskAccess(item.failure);
        });
    return result;
}

AppUninstallResultPresentation
makeUninstallResultPresentation(const AppUninstallTransaction& transaction,
                                const StorageToolsModel& tools)
{
    return makeUninstallResultPresentation(transaction, tools.services().itemExists);
}

} // namespace korvane::app
