/*
 * Turns a list of trashed items into a deletion record, drives the deletion batch by batch, and
 * works out what the finished record and the older records should say. Entries and items are
 * paired by index from makeRecord through run to finish, while the deleter's answers are matched
 * by Trash path. run saves the record before the first deletion, again before each batch and once
 * more after finish has settled it. changedRecords stands apart: it touches no storage and hands
 * the altered copies back to its caller.
 */
#include "removal/TrashDeletion.h"

#include "paths/PathText.h"
#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "support/Overloaded.h"

#include <algorithm>
#include <map>
#include <memory>

namespace korvane::TrashDeletion {

namespace {

// Linear search; the pointer leads into `list`, so it lasts only as long as that vector is left
// unchanged. Null means no record has the id.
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
        // The first item alone decides, so a selection drawn from several cleanups carries the
        // name of the first one's. An id that matches no stored record falls through to the next
        // choice instead of giving an empty name.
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
    // Entry n has to describe item n: run marks entries and finish settles them by that index, so
    // nothing may be skipped or reordered here.
    std::vector<OperationItem> recordItems;
    recordItems.reserve(items.size());
    for (const auto& item : items) {
        OperationItem entry;
        entry.id = Uuid::random();
        entry.role = OperationItem::Role::trashedItem;
        entry.originalPath = item.originalPath;
        entry.trashPath = item.trashURL;
        entry.allocatedBytes = item.allocatedBytes;
        // Also the final state of an item that a stop kept from being reached, as finish leaves
        // such an entry untouched.
        entry.state = OperationItem::State::movedToTrash;
        // What the launch repair looks for at the Trash place, should the
        // deletion stop part way.
        entry.movedIdentity = item.identity;
        recordItems.push_back(std::move(entry));
    }
    // Committing is what the journal keeps showing until finish replaces it, so a record still
    // reading so belongs to a run that did not get to its end.
    return OperationRecord::begin(Uuid::random(), OperationRecord::Kind::trashDeletion,
                                  RemovalMethod::permanent, std::move(name), std::nullopt,
                                  std::nullopt, now, OperationRecord::Status::committing,
                                  std::move(recordItems), std::nullopt, {}, isDemo);
}

Finished finish(OperationRecord record, const std::vector<TrashedItem>& items,
                const std::vector<TrashedItemResult>& results, Date now, bool stopped)
{
    // Holds pointers into `results`, not copies. emplace ignores a path already present, which is
    // what makes the first of two answers count.
    std::map<std::string, const TrashedItemOutcome*> byPath;
    for (const auto& result : results)
        byPath.emplace(result.item.trashURL, &result.outcome);

    Finished finished;
    // Each outcome but Deleted clears this, so an empty list of items ends as succeeded.
    bool everyItemDeleted = true;
    // Bounded by both lists, since the record comes from the caller and may hold fewer entries
    // than there are items.
    for (std::size_t index = 0; index < items.size() && index < record.items.size(); ++index) {
        const auto& item = items[index];
        auto& entry = record.items[index];
        const std::string name(lastPathComponent(item.trashURL));
        // Shared by a missing answer and a Failed one. The message copies `reason` before the last
        // line moves it into the entry, so those two steps can't change places.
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
        // Has to be asked before the general case of a missing answer below, which would turn an
        // item the stop spared into a failure with a problem text.
        if (found == byPath.end() && stopped) {
            everyItemDeleted = false; // not reached: still in the Trash, as recorded
            continue;
        }
        if (found == byPath.end()) {
            fail(localized("No result was reported for it.",
                           "Why an item in the Trash may not have been deleted"));
            continue;
        }
        // Each outcome has its own handler, so an outcome type added later without one fails to
        // compile here.
        std::visit(Overloaded{
                       [&](const TrashedItemOutcome::Deleted&) {
                           entry.state = OperationItem::State::permanentlyDeleted;
                           // Saturating, so that a sum past the largest value stays at the limit
                           // instead of overflowing a signed integer.
                           finished.deletedBytes =
                               saturatingAdd(finished.deletedBytes, item.allocatedBytes);
                           // One unmeasured item makes the whole total an estimate: two measured
                           // items and one with the caller's figure give true.
                           finished.deletedBytesEstimated |= !item.bytesMeasured;
                           finished.somethingLeft = true;
                       },
                       [&](const TrashedItemOutcome::Gone&) {
                           // The item is out of the Trash, but not through this run: the record
                           // can't read succeeded, yet there is no failure, no problem and no
                           // bytes to count.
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
                           // Part of the item did go, so this counts as something having left, but
                           // no bytes are added because the answer doesn't say how many.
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
    // Replaces the partial set just above. With three items, the first deleted and the stop heard
    // before the second, the record reads interrupted; a failure among the items reached doesn't
    // change that.
    if (stopped && !everyItemDeleted) {
        record.status = OperationRecord::Status::interrupted;
        record.failure = OperationFailure{
            OperationFailureKind::interrupted, std::string(errorDomain), stoppedCode,
            localized("Korvane quit before every item was deleted. The items it did not reach "
                      "are still in the Trash.",
                      "Why a deletion from the Trash stopped before its end"),
            std::nullopt};
    }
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

namespace {

// The copies of the records the results reach, each with its entries by
// original path, so that every result finds its entries at once.
template <class Record, class Entry> struct Touched {
    Record record;
    // The pointers lead into this object's own `record`, so neither the object nor its list of
    // entries may be copied or resized while they are in use. Several entries can share one
    // original path, hence a vector for each.
    std::map<std::string, std::vector<Entry*>> byPath;
    // Set when an entry really takes a new value; a record that was looked up but already read
    // right is not returned.
    bool changed = false;
};

// Gives the working copy of the record `id`, made on first use and found again through
// `touchedIndex` later, so that changes from several results gather in one copy. Null when no
// stored record has the id. The copies are held by unique_ptr because `touched` grows: their
// addresses, and so the entry pointers in byPath, stay good when the vector reallocates.
template <class Record, class Entries>
auto touchedRecord(std::vector<std::unique_ptr<Touched<Record, typename Entries::value_type>>>& touched,
                   std::map<Uuid, std::size_t>& touchedIndex,
                   const std::map<Uuid, const Record*>& stored, const Uuid& id,
                   Entries Record::*entries) -> Touched<Record, typename Entries::value_type>*
{
    if (auto found = touchedIndex.find(id); found != touchedIndex.end())
        return touched[found->second].get();
    auto found = stored.find(id);
    if (found == stored.end())
        return nullptr;
    auto copy = std::make_unique<Touched<Record, typename Entries::value_type>>();
    copy->record = *found->second;
    // Indexes the copy's entries, not the stored record's, which is const and must stay as it was.
    for (auto& entry : copy->record.*entries)
        copy->byPath[entry.originalPath].push_back(&entry);
    touchedIndex.emplace(id, touched.size());
    touched.push_back(std::move(copy));
    return touched.back().get();
}

// The pointers lead into `records`, which must outlive the map; both uses stay within one call of
// changedRecords.
template <class Record> std::map<Uuid, const Record*> byID(const std::vector<Record>& records)
{
    std::map<Uuid, const Record*> index;
    for (const Record& record : records)
        index.emplace(record.id, &record); // the first of one id counts
    return index;
}

} // namespace

Changed changedRecords(const std::vector<TrashedItemResult>& results,
                       const std::vector<CleanupReceipt>& receipts,
                       const std::vector<OperationRecord>& operations, Date now)
{
    using TouchedReceipt = Touched<CleanupReceipt, ReceiptPath>;
    using TouchedOperation = Touched<OperationRecord, OperationItem>;
    const auto storedReceipts = byID(receipts);
    const auto storedOperations = byID(operations);
    std::vector<std::unique_ptr<TouchedReceipt>> touchedReceipts;
    std::vector<std::unique_ptr<TouchedOperation>> touchedOperations;
    std::map<Uuid, std::size_t> receiptIndex;
    std::map<Uuid, std::size_t> operationIndex;
    for (const auto& result : results) {
        const bool deleted =
            std::holds_alternative<TrashedItemOutcome::Deleted>(result.outcome.value);
        const bool gone = std::holds_alternative<TrashedItemOutcome::Gone>(result.outcome.value);
        // Refused, failed and partly deleted items still have something in the Trash, so the
        // records that moved them go on saying so.
        if (!deleted && !gone)
            continue;
        const auto& item = result.item;
        // Receipts learn of deletions only; an item found gone changes its operation record and
        // leaves the receipt as it was.
        if (item.receiptID && deleted)
            if (auto* receipt = touchedRecord(touchedReceipts, receiptIndex, storedReceipts,
                                              *item.receiptID, &CleanupReceipt::paths))
                if (auto paths = receipt->byPath.find(item.originalPath);
                    paths != receipt->byPath.end())
                    for (ReceiptPath* path : paths->second)
                        if (path->outcome != ReceiptPath::Outcome::deletedFromTrash) {
                            // Guarded by the comparison, so a second result for the same path, or
                            // a receipt already up to date, doesn't count as a change.
                            path->outcome = ReceiptPath::Outcome::deletedFromTrash;
                            receipt->changed = true;
                        }
        if (item.operationID)
            if (auto* operation = touchedRecord(touchedOperations, operationIndex,
                                                storedOperations, *item.operationID,
                                                &OperationRecord::items))
                if (auto entries = operation->byPath.find(item.originalPath);
                    entries != operation->byPath.end()) {
                    const auto state = deleted ? OperationItem::State::permanentlyDeleted
                                               : OperationItem::State::goneFromTrash;
                    for (OperationItem* entry : entries->second)
                        if (entry->state != state) {
                            entry->state = state;
                            operation->changed = true;
                        }
                }
    }
    Changed changed;
    // Moving the records out is the last use of the copies; the byPath pointers must not be
    // followed after this.
    for (auto& receipt : touchedReceipts)
        if (receipt->changed)
            changed.receipts.push_back(std::move(receipt->record));
    for (auto& operation : touchedOperations)
        if (operation->changed) {
            // Operation records get a new date; a changed receipt comes back with its paths
            // altered and nothing else.
            operation->record.updatedAt = now;
            changed.operations.push_back(std::move(operation->record));
        }
    return changed;
}

std::size_t batchSize(std::size_t itemCount)
{
    constexpr std::size_t batches = 16;
    // Division rounded up: 16 items give 1, 17 give 2 (nine batches), 100 give 7 (fifteen
    // batches). The floor of 1 covers an empty list and keeps the step of run's loop from being
    // zero.
    return std::max<std::size_t>(1, (itemCount + batches - 1) / batches);
}

Run run(const OperationRecord& record, const std::vector<TrashedItem>& items,
        const Deleter& deleteItems, OperationJournal& journal, const std::function<Date()>& now,
        std::stop_token stop, const BatchDeleted& deleted)
{
    Run outcome;
    // Nothing may be deleted until this write has succeeded. On failure `finished` and `results`
    // stay empty, and `unrecorded` tells the caller why.
    if (auto saved = journal.saveOperation(record); !saved) {
        outcome.unrecorded = saved.error();
        return outcome;
    }
    OperationRecord current = record;
    const std::size_t batch = batchSize(items.size());
    for (std::size_t first = 0; first < items.size() && !outcome.stopped; first += batch) {
        // Heard before the batch is marked, so a stop between batches costs no further write of
        // intent.
        if (stop.stop_requested()) {
            outcome.stopped = true;
            break;
        }
        const std::size_t end = std::min(items.size(), first + batch);
        // Limits the marking to entries that exist, should the record hold fewer than there are
        // items.
        const std::size_t marked = std::min(end, current.items.size());
        // The intent of the whole batch, written once: an item deleted, or
        // being deleted, when a kill comes is always marked.
        for (std::size_t index = first; index < marked; ++index)
            current.items[index].deletionBegun = true;
        current.updatedAt = now();
        // A failed write doesn't end the run: the hook below turns down each item of this batch,
        // and the next batch tries its own write.
        const bool recorded = journal.saveOperation(current).has_value();
        const std::vector<TrashedItem> part(items.begin() + static_cast<std::ptrdiff_t>(first),
                                            items.begin() + static_cast<std::ptrdiff_t>(end));
        // Both are indexed within the batch: `begun` for items the hook let through, `unreached`
        // for those it held back because of the stop.
        std::vector<bool> begun(part.size(), false);
        std::vector<bool> unreached(part.size(), false);
        auto results = deleteItems(
            part,
            [&](std::size_t index) {
                // Without a saved mark there is no permission to delete. This test comes before
                // the one for the stop, so an item turned down here keeps its answer and is not
                // taken for one the run didn't reach.
                if (index >= part.size() || !recorded || first + index >= current.items.size())
                    return false;
                if (stop.stop_requested()) {
                    unreached[index] = true;
                    outcome.stopped = true;
                    return false;
                }
                // Means permission was given, not that the item was deleted; one whose deletion
                // then failed keeps its mark too.
                begun[index] = true;
                return true;
            },
            stop);
        // A short list alone is not a stop: without a request the missing items are left for
        // finish to report as failed.
        if (results.size() < part.size() && stop.stop_requested())
            outcome.stopped = true; // the deleter answered no further
        // What was left alone keeps no mark: nothing of it was deleted.
        for (std::size_t index = first; index < marked; ++index)
            current.items[index].deletionBegun = begun[index - first];
        const std::size_t answered = outcome.results.size();
        // Relies on the deleter answering in the order of `part`. An answer for an item held back
        // by the stop is dropped, so that finish sees none and leaves the item as it was. If the
        // stop comes before the second of three items, the first keeps its answer, and so does a
        // third that was refused before the hook was asked.
        for (std::size_t index = 0; index < results.size(); ++index)
            if (index >= unreached.size() || !unreached[index])
                outcome.results.push_back(std::move(results[index]));
        // The span views `outcome.results`, which may reallocate in the next batch, so the
        // callback must not keep it. It covers this batch's answers only and can be empty.
        if (deleted)
            deleted(std::span<const TrashedItemResult>(outcome.results).subspan(answered));
    }
    // `current`, not `record`, is finished here, since it carries the marks of what was begun.
    outcome.finished =
        finish(std::move(current), items, outcome.results, now(), outcome.stopped);
    // The deletions can't be taken back by now, so a failed write is only reported, and the caller
    // still gets the finished record and the results.
    if (auto saved = journal.saveOperation(outcome.finished.record); !saved) {
        outcome.unsaved = saved.error();
    }
    return outcome;
}

} // namespace korvane::TrashDeletion
