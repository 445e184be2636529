#include "model/RecentTrashEntries.h"

#include "records/OperationRecordTexts.h"

#include <algorithm>

namespace korvane::app::RecentTrashEntries {

std::vector<RecentTrashEntry> make(const std::vector<OperationRecord>& operations,
                                   const std::vector<CleanupReceipt>& receipts, Date now)
{
    const Date cutoff = now.addingSeconds(-2'592'000);
    std::vector<RecentTrashEntry> entries;
    for (const auto& record : operations) {
        auto inTrash = record.itemsInTrash();
        const Date date = record.completedAt.value_or(record.requestedAt);
        if (inTrash.empty() || date < cutoff)
            continue;
        RecentTrashEntry entry;
        entry.id = "operation-" + record.id.text();
        entry.title = title(record);
        entry.date = date;
        entry.bytes = record.bytesInTrash();
        for (const auto& item : inTrash)
            entry.paths.push_back({item.originalPath, item.trashPath, item.allocatedBytes});
        entry.operationID = record.id;
        entry.isDemo = record.isDemo;
        entries.push_back(std::move(entry));
    }
    for (const auto& receipt : receipts) {
        using Status = CleanupReceipt::Status;
        if (!receipt.movedToTrash || receipt.date < cutoff ||
            (receipt.status != Status::awaitingTrashEmpty &&
             receipt.status != Status::partiallyCompleted))
            continue;
        RecentTrashEntry entry;
        entry.id = "receipt-" + receipt.id.text();
        entry.title = receipt.actionTitle;
        entry.date = receipt.date;
        for (const auto& path : receipt.paths) {
            if (path.outcome == ReceiptPath::Outcome::movedToTrash)
                entry.paths.push_back({path.originalPath, path.trashPath, path.allocatedBytes});
        }
        entry.bytes = receipt.bytesInTrash();
        entry.receiptID = receipt.id;
        entry.isDemo = receipt.isDemo;
        entries.push_back(std::move(entry));
    }
    std::ranges::stable_sort(entries, [](const RecentTrashEntry& a, const RecentTrashEntry& b) {
        return a.date > b.date;
    });
    return entries;
}

std::vector<RecentTrashEntry> shown(std::vector<RecentTrashEntry> entries,
                                    const PathContext& context)
{
    if (entries.size() > shownEntryCount)
        entries.resize(shownEntryCount);
    for (RecentTrashEntry& entry : entries)
        for (RecentTrashEntry::Path& path : entry.paths) {
            path.originalPath = context.unabbreviate(path.originalPath);
            if (path.trashPath)
                path.trashPath = context.unabbreviate(*path.trashPath);
        }
    return entries;
}

} // namespace korvane::app::RecentTrashEntries
