#include "history/EventWording.h"

#include "guides/RecoveryGuideGenerator.h"
#include "records/CleanupReceiptTexts.h"
#include "support/CheckedNumber.h"
#include "support/EnumText.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "model/HomePresentation.h"
#include "timeline/StepExplanation.h"
#include "vocabulary/EventGroup.h"
#include "vocabulary/StorageCategory.h"

#include <algorithm>

namespace korvane::app {

namespace {

using EventKind = StorageEvent::Kind;

bool isSimulatorTool(CleanupMechanism mechanism)
{
    return mechanism == CleanupMechanism::simctlDeleteUnavailable ||
           mechanism == CleanupMechanism::simctlRuntimeDelete;
}

} // namespace

std::string displayTitleForEventGroup(const std::string& title)
{
    for (EventGroup group : allCases<EventGroup>()) {
        if (korvane::title(group) != title)
            continue;
        const std::vector<DisplayGroup> groups = displayGroups(group);
        if (groups.size() == 1)
            return HomePresentation::groupTitle(groups.front());
        if (group == EventGroup::developerData)
            return localized("Developer data and virtual machines",
                             "Home page: the developer group's storage");
        return title;
    }
    return title;
}

std::string eventDisplayTitle(const StorageEvent& event)
{
    if ((event.kind != EventKind::growth && event.kind != EventKind::decrease &&
         event.kind != EventKind::appeared) ||
        !event.deltaBytes || *event.deltaBytes == 0)
        return event.title;
    const auto group = groupOfEventID(event.id);
    if (!group)
        return event.title;
    const std::string groupTitle = korvane::title(*group);
    const std::string wording = displayTitleForEventGroup(groupTitle);
    if (wording == groupTitle)
        return event.title;
    if (*event.deltaBytes > 0)
        return localized("%@ increased by %@", "A group of storage grew between two scans",
                         {wording, ByteFormat::sizeOfChange(*event.deltaBytes)});
    return localized("%@ decreased by %@", "A group of storage shrank between two scans",
                     {wording, ByteFormat::sizeOfChange(*event.deltaBytes)});
}

const CleanupReceipt* relatedReceipt(const StorageEvent& event,
                                     const std::vector<CleanupReceipt>& receipts)
{
    if (!event.relatedReceiptID)
        return nullptr;
    const auto found = std::ranges::find_if(
        receipts, [&](const CleanupReceipt& r) { return r.id == *event.relatedReceiptID; });
    return found == receipts.end() ? nullptr : &*found;
}

const OperationRecord* relatedOperation(const StorageEvent& event,
                                        const std::vector<OperationRecord>& operations)
{
    if (!event.relatedOperationID)
        return nullptr;
    const auto found = std::ranges::find_if(
        operations, [&](const OperationRecord& r) { return r.id == *event.relatedOperationID; });
    return found == operations.end() ? nullptr : &*found;
}

bool receiptMovedToHoldingFolder(const CleanupReceipt& receipt)
{
    if (receipt.mechanism != CleanupMechanism::guided)
        return false;
    const auto name = RecoveryGuideGenerator::holdingFolderName;
    const bool inFolder = std::ranges::any_of(receipt.paths, [&](const ReceiptPath& path) {
        return path.outcome == ReceiptPath::Outcome::guided && path.trashPath &&
               path.trashPath->find(name) != std::string::npos;
    });
    return inFolder || (receipt.snapshotNote && receipt.snapshotNote->find(name) != std::string::npos);
}

std::string movedToTrashText(std::int64_t bytes)
{
    if (bytes >= 1)
        return localized("Moved about %@ to the Trash.", "What a cleanup did; the size",
                         {ByteFormat::string(bytes)});
    return localized("Moved to the Trash.", "What a cleanup did");
}

std::string movedThenPutBackText(std::int64_t bytes)
{
    if (bytes >= 1)
        return localized("Moved about %@ to the Trash, then put back.",
                         "What a cleanup did; the size", {ByteFormat::string(bytes)});
    return localized("Moved to the Trash, then put back.", "What a cleanup did");
}

std::string receiptOutcomeText(const CleanupReceipt& receipt)
{
    using Status = CleanupReceipt::Status;
    const std::int64_t n = receipt.expectedRecoveryBytes;
    const std::string size = ByteFormat::string(n);
    constexpr std::string_view comment = "What a cleanup did; the size";
    if (receiptMovedToHoldingFolder(receipt))
        return n > 0 ? localized("Moved about %@ to a holding folder. The space comes back after "
                                 "you delete that folder.",
                                 comment, {size})
                     : localized("Moved to a holding folder. The space comes back after you "
                                 "delete that folder.",
                                 comment);
    if (isSimulatorTool(receipt.mechanism)) {
        if (receipt.status == Status::partiallyCompleted)
            return n > 0 ? localized("Deleted about %@ with Xcode's simulator tool. Some items "
                                     "couldn't be deleted.",
                                     comment, {size})
                         : localized("Deleted with Xcode's simulator tool. Some items couldn't be "
                                     "deleted.",
                                     comment);
        if (receipt.status == Status::failed)
            return localized("Nothing was deleted.", comment);
        return n > 0 ? localized("Deleted about %@ with Xcode's simulator tool.", comment, {size})
                     : localized("Deleted with Xcode's simulator tool.", comment);
    }
    if (receipt.mechanism == CleanupMechanism::guided || receipt.mechanism == CleanupMechanism::none)
        return localized("Done by following a guide.", comment);
    // Partly put back: what is still in the Trash, as the Trash page says.
    const auto partlyBack = partlyPutBackText(receipt);
    switch (receipt.status) {
    case Status::partiallyCompleted:
        if (partlyBack)
            return *partlyBack + " " +
                   localized("Some items couldn't be moved.", "A cleanup that left some items");
        return n > 0 ? localized("Moved about %@ to the Trash. Some items couldn't be moved.",
                                 comment, {size})
                     : localized("Moved to the Trash. Some items couldn't be moved.", comment);
    case Status::failed:
        return localized("Nothing was moved.", comment);
    case Status::restored:
        return movedThenPutBackText(n);
    default:
        return partlyBack.value_or(movedToTrashText(n));
    }
}

std::optional<std::string> operationOutcomeText(const OperationRecord& record)
{
    using S = OperationRecord::Status;
    using State = OperationItem::State;
    if (OperationRecord::isInProgress(record.status) || record.status == S::failed ||
        record.status == S::cancelled || record.status == S::rolledBack ||
        record.movedItemCount() <= 0)
        return std::nullopt;
    std::int64_t moved = 0;
    std::int64_t deleted = 0;
    for (const auto& item : record.items) {
        if (item.wasMoved() && item.state != State::rolledBack &&
            item.state != State::permanentlyDeleted)
            moved = saturatingAdd(moved, item.allocatedBytes);
        if (item.state == State::permanentlyDeleted)
            deleted = saturatingAdd(deleted, item.allocatedBytes);
    }
    if (record.status == S::restored)
        return movedThenPutBackText(moved);
    const bool unfinished = record.status == S::partial || record.status == S::interrupted;
    constexpr std::string_view comment = "What a removal did; the size";
    std::string main;
    std::string second;
    if (record.kind == OperationRecord::Kind::trashDeletion) {
        main = deleted >= 1 ? localized("Deleted about %@ from the Trash.", comment,
                                        {ByteFormat::string(deleted)})
                            : localized("Deleted from the Trash.", comment);
        second = localized("Some items weren't deleted.", comment);
    } else if (record.isPermanent()) {
        main = deleted >= 1 ? localized("Permanently deleted about %@.", comment,
                                        {ByteFormat::string(deleted)})
                            : localized("Permanently deleted.", comment);
        second = localized("Some items weren't deleted.", comment);
    } else {
        main = movedToTrashText(moved);
        second = localized("Some items weren't moved.", comment);
    }
    return unfinished ? main + " " + second : main;
}

std::optional<std::string> eventRecordOutcomeText(const StorageEvent& event,
                                                  const std::vector<CleanupReceipt>& receipts,
                                                  const std::vector<OperationRecord>& operations)
{
    if (const auto* receipt = relatedReceipt(event, receipts))
        return receiptOutcomeText(*receipt);
    if (const auto* operation = relatedOperation(event, operations))
        return operationOutcomeText(*operation);
    return std::nullopt;
}

std::optional<std::string> eventOutcomeText(const StorageEvent& event,
                                            const std::vector<CleanupReceipt>& receipts,
                                            const std::vector<OperationRecord>& operations)
{
    if (!event.relatedReceiptID)
        return event.detail;
    return eventRecordOutcomeText(event, receipts, operations);
}

std::string eventRowSymbol(const StorageEvent& event, const std::vector<CleanupReceipt>& receipts,
                           const std::vector<OperationRecord>& operations)
{
    using Status = CleanupReceipt::Status;
    using S = OperationRecord::Status;
    if (event.id.starts_with("game-"))
        return "gamecontroller";
    if (const auto* receipt = relatedReceipt(event, receipts)) {
        if (receiptMovedToHoldingFolder(*receipt))
            return "folder";
        if (receipt->status == Status::failed)
            return "minus.circle";
        if (isSimulatorTool(receipt->mechanism))
            return "trash.slash";
        if (receipt->mechanism == CleanupMechanism::guided ||
            receipt->mechanism == CleanupMechanism::none)
            return "list.bullet.clipboard";
        return receipt->status == Status::restored ? "arrow.uturn.backward" : "trash";
    }
    if (const auto* record = relatedOperation(event, operations)) {
        if (event.needsAttention)
            return "exclamationmark.triangle";
        if (OperationRecord::isInProgress(record->status) || record->status == S::failed ||
            record->status == S::cancelled || record->status == S::rolledBack ||
            record->movedItemCount() < 1)
            return "minus.circle";
        if (record->status == S::restored)
            return "arrow.uturn.backward";
        if (record->kind == OperationRecord::Kind::trashDeletion || record->isPermanent())
            return "trash.slash";
        return "trash";
    }
    return std::string(event.symbolName());
}

EventTint eventTint(const StorageEvent& event)
{
    if (event.needsAttention)
        return EventTint::amber;
    switch (event.kind) {
    case EventKind::cleanup:
    case EventKind::appUninstall:
    case EventKind::fileRemoval:
    case EventKind::duplicateRemoval:
        return EventTint::accent;
    default:
        return EventTint::secondary;
    }
}

} // namespace korvane::app
