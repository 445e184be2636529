#include "trends/internal/EventWording.h"

#include "support/Localized.h"
#include "text/ByteFormat.h"

#include <algorithm>

namespace korvane::app::EventWording {

namespace {

const CleanupReceipt* receiptOf(const StorageEvent& event,
                                const std::vector<CleanupReceipt>& receipts)
{
    if (!event.relatedReceiptID)
        return nullptr;
    const auto found = std::ranges::find(receipts, *event.relatedReceiptID, &CleanupReceipt::id);
    return found == receipts.end() ? nullptr : &*found;
}

const OperationRecord* operationOf(const StorageEvent& event,
                                   const std::vector<OperationRecord>& operations)
{
    if (!event.relatedOperationID)
        return nullptr;
    const auto found =
        std::ranges::find(operations, *event.relatedOperationID, &OperationRecord::id);
    return found == operations.end() ? nullptr : &*found;
}

std::string receiptOutcome(const CleanupReceipt& receipt)
{
    switch (receipt.status) {
    case CleanupReceipt::Status::restored:
        return localized("Put back from the Trash.", "Outcome of a clean-up the user undid");
    case CleanupReceipt::Status::failed:
        return localized("Nothing was moved.", "Outcome of a clean-up that failed");
    case CleanupReceipt::Status::partiallyCompleted:
        return localized("Some items were moved to the Trash.",
                         "Outcome of a clean-up that moved only part of its items");
    case CleanupReceipt::Status::awaitingTrashEmpty:
    case CleanupReceipt::Status::verified:
        break;
    }
    return receipt.movedToTrash
               ? localized("Moved to the Trash.", "Outcome of a clean-up")
               : localized("Cleaned up by Korvane.", "Outcome of a clean-up without the Trash");
}

std::optional<std::string> operationOutcome(const OperationRecord& record)
{
    if (record.movedItemCount() < 1)
        return std::nullopt;
    if (record.status == OperationRecord::Status::restored)
        return localized("Put back from the Trash.", "Outcome of a clean-up the user undid");
    return localizedPlural("Moved %lld item to the Trash.", "Moved %lld items to the Trash.",
                           record.movedItemCount(), "Outcome of a removal");
}

} // namespace

std::string displayTitle(const StorageEvent& event)
{
    return event.title;
}

std::string symbolName(const StorageEvent& event, const std::vector<CleanupReceipt>& receipts,
                       const std::vector<OperationRecord>& operations)
{
    if (event.id.starts_with("game-"))
        return "gamecontroller";
    if (const CleanupReceipt* receipt = receiptOf(event, receipts))
        return receipt->status == CleanupReceipt::Status::restored ? "arrow.uturn.backward"
               : receipt->movedToTrash                               ? "trash"
                                                                     : "folder";
    if (const OperationRecord* record = operationOf(event, operations))
        return record->status == OperationRecord::Status::restored ? "arrow.uturn.backward"
                                                                    : "trash";
    return std::string(event.symbolName());
}

std::optional<std::string> outcomeText(const StorageEvent& event,
                                       const std::vector<CleanupReceipt>& receipts,
                                       const std::vector<OperationRecord>& operations)
{
    if (const CleanupReceipt* receipt = receiptOf(event, receipts))
        return receiptOutcome(*receipt);
    if (const OperationRecord* record = operationOf(event, operations))
        return operationOutcome(*record);
    return std::nullopt;
}

std::optional<std::string> detailText(const StorageEvent& event,
                                      const std::vector<CleanupReceipt>& receipts,
                                      const std::vector<OperationRecord>& operations)
{
    if (event.relatedReceiptID)
        return outcomeText(event, receipts, operations);
    return event.detail;
}

std::string certaintyLabel(const StorageEvent& event)
{
    constexpr std::string_view comment = "What Changed: how sure Korvane is about a change";
    using Kind = StorageEvent::Kind;
    const bool ownKind = event.kind == Kind::cleanup || event.kind == Kind::appUninstall ||
                         event.kind == Kind::fileRemoval || event.kind == Kind::duplicateRemoval;
    if (event.relatedReceiptID || event.relatedOperationID || ownKind)
        return localized("Korvane's own record", comment);
    if (!event.isMeasured)
        return localized("Estimate", comment);
    if (event.cause) {
        if (event.attribution == AttributionKind::inferred || event.confidence != Confidence::high)
            return localized("Likely", comment);
        return localized("Measured", comment);
    }
    return event.contributors.empty() ? localized("Cause unknown", comment)
                                      : localized("Measured, cause unknown", comment);
}

bool isRoutineSystemDataChange(const StorageEvent& event)
{
    constexpr std::string_view prefix = "systemData-";
    if (!event.id.starts_with(prefix))
        return false;
    const std::string_view rest = std::string_view(event.id).substr(prefix.size());
    for (std::string_view part : {"swapAndSleep", "timeMachineSnapshots", "spotlight"})
        if (rest.starts_with(part))
            return true;
    return false;
}

} // namespace korvane::app::EventWording
