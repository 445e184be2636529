#include "model/TrashOutcomeInputs.h"

#include "model/TrashOutcomeCheck.h"

namespace korvane::app::TrashOutcomeInputs {

std::optional<TrashRun::Record> receiptRecord(const CleanupReceipt& receipt, Date cutoff,
                                              std::set<std::string>& seen)
{
    if (!receipt.movedToTrash || receipt.date < cutoff)
        return std::nullopt;
    auto id = "receipt-" + receipt.id.text();
    if (!seen.insert(id).second)
        return std::nullopt;
    TrashRun::Record record{id,
                            receipt.date,
                            {},
                            receipt.status == CleanupReceipt::Status::verified ||
                                receipt.verifiedAt.has_value()};
    for (const auto& path : receipt.paths) {
        using Outcome = ReceiptPath::Outcome;
        if (path.outcome != Outcome::movedToTrash && path.outcome != Outcome::deletedFromTrash)
            continue;
        record.items.push_back({path.trashPath, path.allocatedBytes,
                                path.outcome == Outcome::deletedFromTrash, false});
    }
    if (record.items.empty())
        return std::nullopt;
    return record;
}

std::optional<TrashRun::Record> operationRecord(const OperationRecord& operation, Date cutoff,
                                                std::set<std::string>& seen)
{
    if (operation.kind == OperationRecord::Kind::trashDeletion || operation.isPermanent())
        return std::nullopt;
    Date date = operation.completedAt.value_or(operation.requestedAt);
    if (date < cutoff)
        return std::nullopt;
    auto id = "operation-" + operation.id.text();
    if (!seen.insert(id).second)
        return std::nullopt;
    TrashRun::Record record{id, date, {}, false};
    for (const auto& item : operation.items) {
        using State = OperationItem::State;
        switch (item.state) {
        case State::movedToTrash:
        case State::rollbackFailed:
            record.items.push_back({item.trashPath, item.allocatedBytes, false, false});
            break;
        case State::goneFromTrash:
            record.items.push_back({item.trashPath, item.allocatedBytes, true, true});
            break;
        case State::permanentlyDeleted:
            record.items.push_back({item.trashPath, item.allocatedBytes, true, false});
            break;
        default:
            break;
        }
    }
    if (record.items.empty())
        return std::nullopt;
    return record;
}

std::vector<TrashRun> runs(const std::vector<CleanupReceipt>& receipts,
                           const std::vector<OperationRecord>& operations, Date now)
{
    const Date cutoff = now.addingSeconds(-TrashOutcomeCheck::recordWindowSeconds);
    std::set<std::string> seen;
    std::vector<TrashRun::Record> receiptRecords;
    for (const auto& receipt : receipts)
        if (auto record = receiptRecord(receipt, cutoff, seen))
            receiptRecords.push_back(std::move(*record));
    auto result = TrashRun::group(std::move(receiptRecords), runGapSeconds);
    for (const auto& operation : operations)
        if (auto record = operationRecord(operation, cutoff, seen))
            result.push_back(TrashRun{{std::move(*record)}});
    return result;
}

std::map<std::string, TrashItemPresence>
presence(const std::vector<TrashRun>& runs, const PathContext& context,
         const std::function<TrashItemPresence(const std::string& path)>& presenceOf)
{
    std::map<std::string, TrashItemPresence> answers;
    for (const auto& run : runs)
        for (const auto& record : run.records)
            for (const auto& item : record.items) {
                if (!item.trashPath || item.recordedGone || answers.contains(*item.trashPath))
                    continue;
                answers.emplace(*item.trashPath, presenceOf(context.unabbreviate(*item.trashPath)));
            }
    return answers;
}

std::optional<FreeSpaceReading> freeSpace(const std::optional<VolumeStats>& fresh,
                                          const std::optional<StoredVolume>& stored,
                                          const std::optional<StoredVolume>& scanOrSnapshot)
{
    if (fresh)
        return FreeSpaceReading{fresh->availableBytes, std::nullopt};
    if (stored)
        return FreeSpaceReading{stored->stats.availableBytes, stored->readAt};
    if (scanOrSnapshot)
        return FreeSpaceReading{scanOrSnapshot->stats.availableBytes, scanOrSnapshot->readAt};
    return std::nullopt;
}

} // namespace korvane::app::TrashOutcomeInputs
