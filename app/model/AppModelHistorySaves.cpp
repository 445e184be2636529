// Saving to and reloading from the history: one routine runs every store
// write of the model and records its failure; the reloads replace one list
// each, keeping the old list when the history cannot be read. Receipts that
// could not be saved stay shown beside the loaded ones.

#include "model/AppModel.h"
#include "support/Localized.h"
#include "support/Log.h"

#include <algorithm>

namespace korvane::app {

namespace {

const Logger& persistenceLog()
{
    // A function-local static is built at the first call, and the language guarantees one
    // initialisation even when threads race for it.
    static const Logger log("persistence");
    return log;
}

} // namespace

// Runs one store write on a worker thread and tells whether it succeeded. Subject and message are
// taken by value, because a coroutine's reference parameters could dangle once it is suspended.
QCoro::Task<bool>
AppModel::performSave(std::string subject, std::string message,
                      std::function<std::expected<void, DatabaseError>()> operation)
{
    TaskGuard guard(this);
    auto work1 = onWorkerThread(std::move(operation));
    auto saved = co_await work1;
    // Success touches no member, so it needs no look at the guard.
    if (saved) {
        co_return true;
    }
    persistenceLog().error("Saving {} failed: {}", subject, saved.error().description());
    // The failure is logged even when the model is gone, since the log line uses locals alone.
    // Recording the issue calls a member and therefore waits for the guard's answer.
    if (guard.modelExists()) {
        recordPersistenceIssue(subject, message, ModelError::of(saved.error()), true);
    }
    co_return false;
}

// Reads the watches on a worker and swaps in the whole list. The closure copies the store pointer,
// so the read itself doesn't depend on the model staying alive.
QCoro::Task<> AppModel::reloadWatches()
{
    TaskGuard guard(this);
    auto work2 = onWorkerThread([store = m_stores.watches] { return store->watches(); });
    auto read = co_await work2;
    // This has to be the first thing after the wait: both the success and the failure path below
    // call members of the model.
    if (!guard.modelExists()) {
        co_return;
    }
    if (read) {
        setWatches(std::move(read->value));
        co_return;
    }
    persistenceLog().error("Reloading {} failed: {}", "regrowth watches",
                           read.error().description());
    recordPersistenceIssue("regrowth watches",
                           localized("Korvane couldn't save or read regrowth watches. The "
                                     "regrowth watches shown may be out of date.",
                                     "Persistence issue when the watches could not be read"),
                           ModelError::of(read.error()), true);
}

// Follows the same steps as `reloadWatches`: read on a worker, check the guard, then replace the
// list or record an issue that can be shown to the user.
QCoro::Task<> AppModel::reloadBudgets()
{
    TaskGuard guard(this);
    auto work3 = onWorkerThread([store = m_stores.budgets] { return store->budgets(); });
    auto read = co_await work3;
    if (!guard.modelExists()) {
        co_return;
    }
    if (read) {
        setBudgets(std::move(read->value));
        co_return;
    }
    persistenceLog().error("Reloading {} failed: {}", "storage alerts", read.error().description());
    recordPersistenceIssue("storage alerts",
                           localized("Korvane couldn't save or read storage alerts. The storage "
                                     "alerts shown may be out of date.",
                                     "Persistence issue when the storage alerts could not be read"),
                           ModelError::of(read.error()), true);
}

// The violations come from the same store as the budget rules but are read on their own, so one of
// the two lists can be refreshed while the other fails.
QCoro::Task<> AppModel::reloadViolations()
{
    TaskGuard guard(this);
    auto work4 = onWorkerThread([store = m_stores.budgets] { return store->violations(); });
    auto read = co_await work4;
    if (!guard.modelExists()) {
        co_return;
    }
    if (read) {
        setViolations(std::move(read->value));
        co_return;
    }
    persistenceLog().error("Reloading {} failed: {}", "storage alert history",
                           read.error().description());
    recordPersistenceIssue(
        "storage alert history",
        localized("Korvane couldn't save or read storage alert history. The storage alert "
                  "history shown may be out of date.",
                  "Persistence issue when the storage alert history could not be read"),
        ModelError::of(read.error()), true);
}

// Loads the stored receipts and adds the unsaved ones the history doesn't hold. On a failed read
// it returns before `setReceipts`, so the list shown so far stays.
QCoro::Task<> AppModel::reloadReceipts()
{
    TaskGuard guard(this);
    auto work5 = onWorkerThread([store = m_stores.receipts] { return store->receipts(); });
    auto read = co_await work5;
    if (!guard.modelExists()) {
        co_return;
    }
    if (!read) {
        persistenceLog().error("Reloading receipts failed: {}", read.error().description());
        recordPersistenceIssue("your cleanup history",
                               localized("Korvane couldn't save or read your cleanup history. "
                                         "The cleanup history shown may be out of date.",
                                         "Persistence issue when the receipts could not be read"),
                               ModelError::of(read.error()), true);
        co_return;
    }
    std::vector<CleanupReceipt> receipts = std::move(read->value);
    // The count is taken before anything is appended, so that the search below covers the loaded
    // receipts and not the ones added by this loop.
    const std::size_t loaded = receipts.size();
    for (const CleanupReceipt& unsaved : m_unsavedReceipts) {
        // The iterator is made anew in each pass, since `push_back` may reallocate and invalidate
        // it. With 3 loaded receipts and unsaved ids A (loaded too) and B, A is found and skipped,
        // B lands at index 3, and the search range stays 0 to 2.
        const auto end = receipts.begin() + static_cast<std::ptrdiff_t>(loaded);
        // When an id is in both lists, the loaded receipt is the one that is kept.
        if (std::find_if(receipts.begin(), end,
                         [&](const CleanupReceipt& r) { return r.id == unsaved.id; }) == end) {
            receipts.push_back(unsaved);
        }
    }
    setReceipts(std::move(receipts));
}

} // namespace korvane::app
