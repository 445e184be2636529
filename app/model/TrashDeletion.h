#pragma once

// The record and the results of deleting chosen items from the Trash for
// good. The record (kind trashDeletion, permanent) is written as committing
// before anything is deleted; the deleter's answers then fill in each item,
// and the receipts and operation records that moved the items learn what
// became of them. Pure: the model saves what these functions return.

#include "records/CleanupReceipt.h"
#include "records/OperationRecord.h"
#include "removal/TrashedItemDeleter.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::app::TrashDeletion {

// The error domain of the record's item failures: code 40 for an item the
// deleter refused, 41 for one it failed to delete.
inline constexpr std::string_view errorDomain = "app.korvane.trash";
inline constexpr std::int64_t refusedCode = 40;
inline constexpr std::int64_t failedCode = 41;

// The record's subject: the action title of the first item's receipt, else
// the subject of its operation record, else "Clean Up".
std::string recordName(const std::vector<TrashedItem>& items,
                       const std::vector<CleanupReceipt>& receipts,
                       const std::vector<OperationRecord>& operations);

// Committing, one movedToTrash item per input item in order.
OperationRecord makeRecord(const std::vector<TrashedItem>& items, std::string name, Date now,
                           bool isDemo);

struct Finished {
    OperationRecord record;        // succeeded when every item was deleted, else partial
    std::int64_t deletedBytes = 0; // allocated bytes of the deleted items
    // A deleted item's size is the caller's figure, not measured in the Trash.
    bool deletedBytesEstimated = false;
    // One per item still in the Trash (refused, failed or without an answer),
    // in input order.
    std::vector<std::string> problems;
    // One per item that had already left the Trash, in input order.
    std::vector<std::string> gone;
    bool somethingLeft = false; // an item was deleted or found gone

    bool operator==(const Finished&) const = default;
};

// Applies the deleter's answers, matched to the items by Trash path (the
// first of two answers for one path counts); an item without an answer
// counts as failed.
Finished finish(OperationRecord record, const std::vector<TrashedItem>& items,
                const std::vector<TrashedItemResult>& results, Date now);

// The problem shown when the record could not be saved first.
std::string nothingDeletedProblem();

// The receipts and operation records that moved the items, changed: a
// deleted item's receipt paths read deletedFromTrash; its operation items
// read permanentlyDeleted, or goneFromTrash when it was gone (updatedAt
// `now`). Each record found is returned once, in the order first met, even
// when none of its entries matched.
struct Changed {
    std::vector<CleanupReceipt> receipts;
    std::vector<OperationRecord> operations;

    bool operator==(const Changed&) const = default;
};
Changed changedRecords(const std::vector<TrashedItemResult>& results,
                       const std::vector<CleanupReceipt>& receipts,
                       const std::vector<OperationRecord>& operations, Date now);

} // namespace korvane::app::TrashDeletion
