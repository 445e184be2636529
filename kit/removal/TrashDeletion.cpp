#include "removal/TrashDeletion.h"

#include "paths/PathText.h"
#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "support/Overloaded.h"

#include <algorithm>
#include <map>

namespace korvane::TrashDeletion {

namespace {

template <class Record> Record* findByID(std::vector<Record>& list, const Uuid& id)
{
    auto found = std::ranges::find_if(list, [&](const Record& record) { return record.id == id; });
    return found == list.end() ? nullptr : &*found;
}

template <class Record> const Record* findByID(const std::vector<Record>& list, const Uuid& id)
{
    auto found = std::ranges::find_if(list, [&](const Record& record) { return record.id == id; });
    return found == list.end() ? nullptr : &*found;
}

OperationFailure itemFailure(OperationFailureKind kind, std::int64_t code, std::string reason)
{
    return {kind, std::string(errorDomain), code, std::move(reason), std::nullopt};
}

} // namespace

std::string recordName(const std::vector<TrashedItem>& items,
                       const std::vector<CleanupReceipt>& receipts,
                       const std::vector<OperationRecord>& operations)
{
    if (!items.empty()) {
        const auto& first = items.front();
        if (first.receiptID)
            if (const auto* receipt = findByID(receipts, *first.receiptID))
                return receipt->actionTitle;
        if (first.operationID)
            if (const auto* operation = findByID(operations, *first.operationID))
                return operation->subjectName;
    }
    return localized("Clean Up",
                     "Name of a Trash deletion record when it isn't tied to one cleanup");
}

OperationRecord makeRecord(const std::vector<TrashedItem>& items, std::string name, Date now,
                           bool isDemo)
{
    std::vector<OperationItem> recordItems;
    recordItems.reserve(items.size());
    for (const auto& item : items) {
        OperationItem entry;
        entry.id = Uuid::random();
        entry.role = OperationItem::Role::trashedItem;
        entry.originalPath = item.originalPath;
        entry.trashPath = item.trashURL;
        entry.allocatedBytes = item.allocatedBytes;
        entry.state = OperationItem::State::movedToTrash;
        // What the launch repair looks for at the Trash place, should the
        // deletion stop part way.
        entry.movedIdentity = item.identity;
        recordItems.push_back(std::move(entry));
    }
    return OperationRecord::begin(Uuid::random(), OperationRecord::Kind::trashDeletion,
                                  RemovalMethod::permanent, std::move(name), std::nullopt,
                                  std::nullopt, now, OperationRecord::Status::committing,
                                  std::move(recordItems), std::nullopt, {}, isDemo);
}

Finished finish(OperationRecord record, const std::vector<TrashedItem>& items,
                const std::vector<TrashedItemResult>& results, Date now)
{
    std::map<std::string, const TrashedItemOutcome*> byPath;
    for (const auto& result : results)
        byPath.emplace(result.item.trashURL, &result.outcome);

    Finished finished;
    bool everyItemDeleted = true;
    for (std::size_t index = 0; index < items.size() && index < record.items.size(); ++index) {
        const auto& item = items[index];
        auto& entry = record.items[index];
        const std::string name(lastPathComponent(item.trashURL));
        auto fail = [&](std::string reason) {
            everyItemDeleted = false;
            entry.state = OperationItem::State::failed;
            finished.problems.push_back(localized("%1$@ couldn't be deleted: %2$@",
                                                  "An item in the Trash and why it couldn't be "
                                                  "deleted",
                                                  {name, reason}));
            entry.failure = itemFailure(OperationFailureKind::other, failedCode, std::move(reason));
        };
        auto found = byPath.find(item.trashURL);
        if (found == byPath.end()) {
            fail(localized("No result was reported for it.",
                           "Why an item in the Trash may not have been deleted"));
            continue;
        }
        std::visit(Overloaded{
                       [&](const TrashedItemOutcome::Deleted&) {
                           entry.state = OperationItem::State::permanentlyDeleted;
                           finished.deletedBytes =
                               saturatingAdd(finished.deletedBytes, item.allocatedBytes);
                           finished.deletedBytesEstimated |= !item.bytesMeasured;
                           finished.somethingLeft = true;
                       },
                       [&](const TrashedItemOutcome::Gone&) {
                           everyItemDeleted = false;
                           entry.state = OperationItem::State::goneFromTrash;
                           finished.somethingLeft = true;
                           finished.gone.push_back(localized(
                               "%@ is no longer in the Trash.",
                               "An item Korvane was asked to delete from the Trash", {name}));
                       },
                       [&](const TrashedItemOutcome::Refused& refused) {
                           everyItemDeleted = false;
                           entry.state = OperationItem::State::failed;
                           entry.failure = itemFailure(OperationFailureKind::validationFailed,
                                                       refusedCode, refused.reason);
                           finished.problems.push_back(
                               localized("%1$@ was left alone: %2$@",
                                         "An item in the Trash and why Korvane didn't delete it",
                                         {name, refused.reason}));
                       },
                       [&](const TrashedItemOutcome::Failed& failed) { fail(failed.reason); },
                       [&](const TrashedItemOutcome::PartlyDeleted& partly) {
                           everyItemDeleted = false;
                           entry.state = OperationItem::State::partlyDeleted;
                           entry.failure = itemFailure(OperationFailureKind::other, failedCode,
                                                       partly.reason);
                           finished.somethingLeft = true;
                           finished.problems.push_back(localized(
                               "%1$@ was only partly deleted; the rest is still in the Trash: "
                               "%2$@",
                               "An item in the Trash whose deletion stopped part way, and why",
                               {name, partly.reason}));
                       },
                   },
                   found->second->value);
    }
    record.status =
        everyItemDeleted ? OperationRecord::Status::succeeded : OperationRecord::Status::partial;
    record.updatedAt = now;
    record.completedAt = now;
    finished.record = std::move(record);
    return finished;
}

std::string nothingDeletedProblem()
{
    return localized("Nothing was deleted: Korvane couldn't save a record of it first.",
                     "Why a deletion from the Trash did not happen");
}

Changed changedRecords(const std::vector<TrashedItemResult>& results,
                       const std::vector<CleanupReceipt>& receipts,
                       const std::vector<OperationRecord>& operations, Date now)
{
    Changed changed;
    for (const auto& result : results) {
        const bool deleted =
            std::holds_alternative<TrashedItemOutcome::Deleted>(result.outcome.value);
        const bool gone = std::holds_alternative<TrashedItemOutcome::Gone>(result.outcome.value);
        const auto& item = result.item;
        if (item.receiptID) {
            auto* receipt = findByID(changed.receipts, *item.receiptID);
            if (!receipt)
                if (const auto* stored = findByID(receipts, *item.receiptID))
                    receipt = &changed.receipts.emplace_back(*stored);
            if (receipt && deleted)
                for (auto& path : receipt->paths)
                    if (path.originalPath == item.originalPath)
                        path.outcome = ReceiptPath::Outcome::deletedFromTrash;
        }
        if (item.operationID) {
            auto* operation = findByID(changed.operations, *item.operationID);
            if (!operation)
                if (const auto* stored = findByID(operations, *item.operationID))
                    operation = &changed.operations.emplace_back(*stored);
            if (operation) {
                for (auto& entry : operation->items) {
                    if (entry.originalPath != item.originalPath)
                        continue;
                    if (deleted)
                        entry.state = OperationItem::State::permanentlyDeleted;
                    else if (gone)
                        entry.state = OperationItem::State::goneFromTrash;
                }
                operation->updatedAt = now;
            }
        }
    }
    return changed;
}

Run run(const OperationRecord& record, const std::vector<TrashedItem>& items,
        const Deleter& deleteItems, OperationJournal& journal, const std::function<Date()>& now)
{
    Run outcome;
    if (auto saved = journal.saveOperation(record); !saved) {
        outcome.unrecorded = saved.error();
        return outcome;
    }
    OperationRecord current = record;
    outcome.results = deleteItems(items, [&](std::size_t index) {
        if (index >= current.items.size()) {
            return false;
        }
        current.items[index].deletionBegun = true;
        current.updatedAt = now();
        if (journal.saveOperation(current)) {
            return true;
        }
        current.items[index].deletionBegun = false;
        return false;
    });
    outcome.finished = finish(std::move(current), items, outcome.results, now());
    if (auto saved = journal.saveOperation(outcome.finished.record); !saved) {
        outcome.unsaved = saved.error();
    }
    return outcome;
}

} // namespace korvane::TrashDeletion
