// The history writes and reloads the clean-up and record actions share, and
// the verification scan they end with.

#include "model/AppModel.h"
#include "model/StorageToolsModel.h"
#include "support/Localized.h"
#include "system/AppLog.h"

#include <algorithm>

namespace korvane::app {

// Runs one history write as a worker job and reports whether it succeeded. A failure goes through
// `noteFailedSave`, so the caller needs to act on the result alone.
QCoro::Task<bool> AppModel::performSave(std::string subject, std::string message,
                                        HistoryWrite write)
{
    TaskGuard guard(this);
    auto work = [write = std::move(write)] { return write(); };
    auto written = co_await onWorkerThread(m_workerJobs, std::move(work));
    // With the model gone there is nobody to show an issue to. The caller still learns whether the
    // write reached the history.
    if (!guard.modelExists()) {
        co_return written.has_value();
    }
    if (written) {
        co_return true;
    }
    noteFailedSave(subject, message, written.error());
    co_return false;
}

// The two texts serve different readers: the log gets the error's own description, while the
// recorded issue carries the localized message together with the error as a `ModelError`.
void AppModel::noteFailedSave(const std::string& subject, const std::string& message,
                              const DatabaseError& error)
{
    persistenceLog().error("Saving {} failed: {}", subject, error.description());
    recordPersistenceIssue(subject, message, ModelError::of(error), true);
}

namespace {

// This overload and the next give receipts and operations one name, so `laterStateWriter` can be
// written once and the record type picks the store call.
auto saveWhole(ReceiptStore& store, const CleanupReceipt& receipt)
{
    return store.saveReceipt(receipt);
}
auto saveWhole(OperationStore& store, const OperationRecord& record)
{
    return store.saveOperation(record);
}
// The result has two levels: an error when the update failed, otherwise a value telling whether a
// row for the record was there to update.
auto updateStored(ReceiptStore& store, const CleanupReceipt& receipt)
{
    return store.updateReceipt(receipt);
}
auto updateStored(OperationStore& store, const OperationRecord& record)
{
    return store.updateOperation(record);
}

// The write of a record's later state: the whole record when its last save
// failed (its id is among `unsaved`), else an update of its row that is
// dropped (and logged) when the history no longer holds it.
template <class Record, class Store>
std::function<std::expected<void, DatabaseError>(const Record&)>
laterStateWriter(const std::vector<Record>& unsaved, std::shared_ptr<Store> store)
{
    // The ids are copied when the writer is made, because the writer runs on a worker thread and
    // must not read the model's list there. A writer made earlier doesn't notice records that fail
    // to save later, so a new save needs a new writer.
    std::vector<Uuid> whole;
    for (const Record& entry : unsaved) {
        whole.push_back(entry.id);
    }
    return [whole = std::move(whole),
            store = std::move(store)](const Record& record) -> std::expected<void, DatabaseError> {
        // With `unsaved` holding A, a later state of A is saved whole, since its row may be
        // missing or old. A record B outside the list is updated in place.
        if (std::ranges::find(whole, record.id) != whole.end()) {
            return saveWhole(*store, record);
        }
        auto updated = updateStored(*store, record);
        if (!updated) {
            return std::unexpected(updated.error());
        }
        // A missing row is logged but counts as success, so `performSave` returns true and raises
        // no issue. The record is not written back, which keeps an entry that has left the history
        // from reappearing.
        if (!*updated) {
            persistenceLog().info("Record {} is no longer stored; its new state is dropped",
                                  record.id.text());
        }
        return {};
    };
}

} // namespace

// The writer reflects `m_unsavedReceipts` as it is at this call. It holds its own ids and store
// pointer, so it can run after the model is gone.
ReceiptWriter AppModel::receiptWriter() const
{
    return laterStateWriter(m_unsavedReceipts, m_stores.receipts);
}

// Works like `receiptWriter`, with the unsaved operations and their store.
OperationWriter AppModel::operationWriter() const
{
    return laterStateWriter(m_unsavedOperations, m_stores.operations);
}

// Binds a fresh writer to a copy of the receipt, giving the argument-free write that `performSave`
// takes. Changes the caller makes to its receipt afterwards don't reach the history through this
// write.
HistoryWrite AppModel::receiptWrite(const CleanupReceipt& receipt) const
{
    return [write = receiptWriter(), receipt] { return write(receipt); };
}

HistoryWrite AppModel::operationWrite(const OperationRecord& record) const
{
    return [write = operationWriter(), record] { return write(record); };
}

namespace {

// The common part of the reloads: read on a worker, then log and record a failure. An empty result
// means either a failed read or a destroyed model, so a caller that gets one must return without
// touching its members.
template <class List, class Read>
QCoro::Task<std::optional<List>> readList(TaskGuard guard, AppModel& model, Read read,
                                          std::string subject, std::string message)
{
    // `model` is a plain reference, so after this wait it may be used only once the guard has
    // confirmed that the model exists.
    auto loaded = co_await onWorkerThread(model.workerJobs(), std::move(read));
    if (!guard.modelExists()) {
        co_return std::nullopt;
    }
    if (!loaded) {
        persistenceLog().error("Reloading {} failed: {}", subject, loaded.error().description());
        model.recordPersistenceIssue(subject, message, ModelError::of(loaded.error()), true);
        co_return std::nullopt;
    }
    co_return std::move(loaded->value);
}

} // namespace

QCoro::Task<> AppModel::reloadReceipts()
{
    auto work2 = [store = m_stores.receipts] { return store->receipts(); };
    auto loaded = co_await readList<std::vector<CleanupReceipt>>(
        TaskGuard(this), *this, std::move(work2), "your cleanup history",
        localized("Korvane couldn't save or read your cleanup history. The cleanup history shown "
                  "may be out of date.",
                  "Persistence issue when the cleanup history could not be read"));
    // The model may be gone here, and the loops below read `m_unsavedReceipts`.
    if (!loaded) {
        co_return;
    }
    // A receipt whose latest state could not be stored is shown in that state.
    for (auto& receipt : *loaded) {
        auto unsaved = std::ranges::find_if(
            m_unsavedReceipts, [&](const CleanupReceipt& entry) { return entry.id == receipt.id; });
        if (unsaved != m_unsavedReceipts.end()) {
            receipt = *unsaved;
        }
    }
    // The loop above replaced the receipts that were loaded in an older state; this one appends
    // those the history lacks. Loaded A and B with unsaved B' and C give A, B', C.
    for (const auto& unsaved : m_unsavedReceipts) {
        if (std::ranges::none_of(
                *loaded, [&](const CleanupReceipt& entry) { return entry.id == unsaved.id; })) {
            loaded->push_back(unsaved);
        }
    }
    setReceipts(std::move(*loaded));
}

QCoro::Task<> AppModel::reloadWatches()
{
    auto work3 = [store = m_stores.watches] { return store->watches(); };
    auto loaded = co_await readList<std::vector<RegrowthWatch>>(
        TaskGuard(this), *this, std::move(work3), "regrowth watches",
        localized("Korvane couldn't save or read regrowth watches. The regrowth watches shown may "
                  "be out of date.",
                  "Persistence issue when the regrowth watches could not be read"));
    // A list comes back only when the model still exists, so the setter needs no guard of its own.
    // The same holds for the two reloads below.
    if (loaded) {
        setWatches(std::move(*loaded));
    }
}

QCoro::Task<> AppModel::reloadBudgets()
{
    auto work4 = [store = m_stores.budgets] { return store->budgets(); };
    auto loaded = co_await readList<std::vector<BudgetRule>>(
        TaskGuard(this), *this, std::move(work4), "storage alerts",
        localized("Korvane couldn't save or read storage alerts. The storage alerts shown may be "
                  "out of date.",
                  "Persistence issue when the storage alerts could not be read"));
    if (loaded) {
        setBudgets(std::move(*loaded));
    }
}

// Reads the violations from the budget store, the store that also holds the rules.
QCoro::Task<> AppModel::reloadViolations()
{
    auto work5 = [store = m_stores.budgets] { return store->violations(); };
    auto loaded = co_await readList<std::vector<BudgetViolation>>(
        TaskGuard(this), *this, std::move(work5), "storage alert history",
        localized("Korvane couldn't save or read storage alert history. The storage alert history "
                  "shown may be out of date.",
                  "Persistence issue when the storage alert history could not be read"));
    if (loaded) {
        setViolations(std::move(*loaded));
    }
}

// Runs the three reloads one after another. A failure in one is recorded there and doesn't keep
// the next from running.
QCoro::Task<> AppModel::reloadAlertsAndWatches()
{
    TaskGuard guard(this);
    co_await reloadBudgets();
    // The inner reload returns normally even when the model was destroyed during its wait, so the
    // guard has to be asked before the next member call.
    if (!guard.modelExists()) {
        co_return;
    }
    co_await reloadViolations();
    if (!guard.modelExists()) {
        co_return;
    }
    co_await reloadWatches();
}

// Keeps at most one entry per id, the latest state, and puts it at the end. `operationWriter` uses
// these ids to choose a whole save, and `reloadOperations` shows these states over the stored
// ones.
void AppModel::rememberUnsavedOperation(const OperationRecord& record)
{
    std::erase_if(m_unsavedOperations,
                  [&](const OperationRecord& entry) { return entry.id == record.id; });
    m_unsavedOperations.push_back(record);
}

// Refreshes the operations and lays the unsaved states over them. `keeping` is a record that must
// be in the list afterwards, whatever the history returned.
QCoro::Task<> AppModel::reloadOperations(std::optional<OperationRecord> keeping)
{
    TaskGuard guard(this);
    auto work6 = [store = m_stores.operations] { return store->operations(); };
    auto loaded = co_await onWorkerThread(m_workerJobs, std::move(work6));
    if (!guard.modelExists()) {
        co_return;
    }
    // The present list is the fallback: when the read fails, the unsaved states are still merged
    // into it and the steps after the merge still run.
    std::vector<OperationRecord> list = m_operations;
    if (loaded) {
        list = std::move(loaded->value);
    } else {
        persistenceLog().error("Reloading operations failed: {}", loaded.error().description());
        recordPersistenceIssue(
            "operations",
            localized("Korvane couldn't save or read operations. The operations shown may be out "
                      "of date.",
                      "Persistence issue when the operation records could not be read"),
            ModelError::of(loaded.error()), true);
    }
    // What the history could not store is shown as it is now, until Korvane quits.
    for (const auto& unsaved : m_unsavedOperations) {
        auto stored = std::ranges::find_if(
            list, [&](const OperationRecord& entry) { return entry.id == unsaved.id; });
        if (stored != list.end()) {
            *stored = unsaved;
        } else {
            // Each insertion goes to the front, so the record remembered last ends up first: a
            // list of X with unsaved P and Q becomes Q, P, X.
            list.insert(list.begin(), unsaved);
        }
    }
    // The check comes after the merge, so a record that is stored or already among the unsaved
    // ones isn't listed twice.
    if (keeping && std::ranges::none_of(list, [&](const OperationRecord& entry) {
            return entry.id == keeping->id;
        })) {
        list.insert(list.begin(), *keeping);
    }
    setOperations(std::move(list));
    // The events are derived from `m_operations`, so they are rebuilt after the new list is set.
    rebuildEvents();
    co_await reloadLocalDataStatistics();
}

// showToast is defined with the model's lifecycle (AppModelLifecycle.cpp).

QCoro::Task<> AppModel::runVerificationScan()
{
    // Every action that ends here moved items into or out of the Trash (a
    // clean-up, a put back, a deletion from the Trash): the Trash page, when
    // it was measured or is shown, measures it again, in Demo Mode too.
    m_storageTools->refreshTrash();
    // The scan hook may be unset; then the action ends with the Trash refresh alone.
    if (m_verificationScan) {
        co_await m_verificationScan();
    }
}

} // namespace korvane::app
