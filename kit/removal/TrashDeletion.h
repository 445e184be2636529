#pragma once

// The record and the results of deleting chosen items from the Trash for
// good. The record (kind trashDeletion, permanent) is written as committing
// before anything is deleted, and the intent of each batch of items before
// the batch goes; the deleter's answers then fill in each item, and the
// receipts and operation records that moved the items learn what became of
// them. Pure but for run(), which writes the record as it goes.

#include "records/CleanupReceipt.h"
#include "records/OperationRecord.h"
#include "removal/TrashedItemDeleter.h"
#include "store/OperationJournal.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::TrashDeletion {

// The error domain of the record's item failures: code 40 for an item the
// deleter refused, 41 for one it failed to delete.
inline constexpr std::string_view errorDomain = "app.korvane.trash";
inline constexpr std::int64_t refusedCode = 40;
inline constexpr std::int64_t failedCode = 41;
// The record's failure when a stop ended the run before every item.
inline constexpr std::int64_t stoppedCode = 42;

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
// first of two answers for one path counts). An item without an answer
// counts as failed, but in a run that was `stopped` before it: such an item
// stays as it was (in the Trash, movedToTrash, no problem), and the record
// reads interrupted with the stop's failure (code stoppedCode).
Finished finish(OperationRecord record, const std::vector<TrashedItem>& items,
                const std::vector<TrashedItemResult>& results, Date now, bool stopped = false);

// The number of items deleted after one write of the intent: the items go
// in at most 16 batches, so that the record is written whole a bounded
// number of times whatever the number of items.
std::size_t batchSize(std::size_t itemCount);

// The whole deletion on the calling thread (it blocks): `record` (from
// makeRecord) is written first, and nothing is deleted when that fails.
// The items then go batch by batch (batchSize): before a batch, the record
// is written with deletionBegun set on each of its items, and the batch is
// left alone when that write fails (each item Failed); after it, the items
// of it not deleted lose their mark again. `stop` is heard between two
// items (by the run's hook, and by the deleter, which may answer no further
// once it is requested): the run ends there, the items not reached left
// alone without an answer. `deleted` hears each batch's answers once the batch is done, in
// order (the place to record them in the records that moved the items).
// Then the answers are applied (finish, at `now()`) and the finished record
// is written. A run killed at any instant so leaves a record the launch
// repair settles from the disk: every item deleted, or being deleted, is
// marked.
using Deleter = std::function<std::vector<TrashedItemResult>(
    const std::vector<TrashedItem>&, const TrashedItemDeleter::BeforeDeleting&, std::stop_token)>;
using BatchDeleted = std::function<void(std::span<const TrashedItemResult>)>;
struct Run {
    Finished finished; // empty when the first write failed
    // The answers of the items the run reached, in order.
    std::vector<TrashedItemResult> results;
    bool stopped = false; // the stop came before every item was reached
    std::optional<DatabaseError> unrecorded; // the first write failed: nothing was deleted
    std::optional<DatabaseError> unsaved;    // the finished record could not be written
};
Run run(const OperationRecord& record, const std::vector<TrashedItem>& items,
        const Deleter& deleteItems, OperationJournal& journal, const std::function<Date()>& now,
        std::stop_token stop = {}, const BatchDeleted& deleted = {});

// The problem shown when the record could not be saved first.
std::string nothingDeletedProblem();

// The receipts and operation records that moved the items, changed: a
// deleted item's receipt paths read deletedFromTrash; its operation items
// read permanentlyDeleted, or goneFromTrash when it was gone (updatedAt
// `now`). Only the records these results change are returned, each once, in
// the order first met. Linear in the results and the records' entries.
struct Changed {
    std::vector<CleanupReceipt> receipts;
    std::vector<OperationRecord> operations;

    bool operator==(const Changed&) const = default;
};
Changed changedRecords(const std::vector<TrashedItemResult>& results,
                       const std::vector<CleanupReceipt>& receipts,
                       const std::vector<OperationRecord>& operations, Date now);

} // namespace korvane::TrashDeletion
