/*
 * Supplies the parts a model test is put together from: a service bundle, overrides that lead the
 * model to temporary preferences and an in-memory search index, and a wait that turns a coroutine
 * into a plain call. To see how the model meets a store error, a test wraps a LocalStore in
 * FailingStore and passes it in through the overrides. The test and the model share the
 * preferences and the index, so the test can look at them after the model has worked.
 */
#pragma once

// A model over a demo bundle built here: the bundled recipes, an in-memory
// history, the demo world of one scenario and user defaults in a temporary
// folder (never the real ones). The history can be wrapped in a store that
// fails a chosen operation on its Nth call.

#include "demo/DemoScanner.h"
#include "demo/DemoWorld.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "services/AppServices.h"
#include "services/DriveServices.h"
#include "services/UserDefaults.h"
#include "system/SpotlightAppIndex.h"
#include "system/StaticPermissions.h"
#include "testing/TempDir.h"

#include <atomic>
#include <map>
#include <memory>
#include <qcoro/qcorotask.h>
#include <string>

namespace korvane::app::testing {

// Wraps a store; the operation named in `failing` fails (a step error) on its
// `onCall`-th call and on every later one, others pass through.
class FailingStore final : public SnapshotStore,
                           public ReceiptStore,
                           public OperationStore,
                           public BudgetStore,
                           public WatchStore,
                           public RecoverySessionStore,
                           public LocalDataManaging,
                           public DriveStore {
public:
    // onCall counts from 1: the default fails the very first call, 3 lets two calls through. The
    // name has to match a string given to KORVANE_PASS below exactly; with any other name nothing
    // fails.
    FailingStore(std::shared_ptr<LocalStore> inner, std::string failing, int onCall = 1)
        : m_inner(std::move(inner))
        , m_failing(std::move(failing))
        , m_onCall(onCall)
    {
    }

    // Includes the calls that were made to fail, and is 0 for an operation that was not called. It
    // uses find because operator[] would insert an entry, which a const method cannot do.
    int calls(const std::string& operation) const
    {
        std::scoped_lock lock(m_mutex);
        const auto found = m_calls.find(operation);
        return found == m_calls.end() ? 0 : found->second;
    }

// Expands to a whole method body whose last semicolon comes from the place of use. The name must
// be a string literal, since it is joined to the message at compile time. std::unexpected converts
// to each of the expected types returned below, so one macro serves them all. A failed call
// returns before it reaches the wrapped store, whose data stays as it was.
#define KORVANE_PASS(name, call)                                                                   \
    if (fails(name)) {                                                                             \
        return std::unexpected(DatabaseError::step("injected failure of " name, 10));              \
    }                                                                                              \
    return m_inner->call

    std::expected<StorageSnapshot, DatabaseError> saveSnapshot(const StorageSnapshot& s) override
    {
        KORVANE_PASS("saveSnapshot", saveSnapshot(s));
    }
    std::expected<StoreRead<std::vector<StorageSnapshot>>, DatabaseError>
    snapshots(std::optional<Date> since) override
    {
        KORVANE_PASS("snapshots", snapshots(since));
    }
    // An empty history is a successful read with an empty optional inside; only the injected
    // failure comes back as an error.
    std::expected<StoreRead<std::optional<StorageSnapshot>>, DatabaseError>
    latestSnapshot() override
    {
        KORVANE_PASS("latestSnapshot", latestSnapshot());
    }
    std::expected<void, DatabaseError> compact(Date now) override
    {
        KORVANE_PASS("compact", compact(now));
    }
    std::expected<void, DatabaseError> saveFolders(const FolderSizes& f, std::int64_t id) override
    {
        KORVANE_PASS("saveFolders", saveFolders(f, id));
    }
    std::expected<void, DatabaseError> saveSystemFacts(const SystemFacts& f,
                                                       std::int64_t id) override
    {
        KORVANE_PASS("saveSystemFacts", saveSystemFacts(f, id));
    }
    std::expected<void, DatabaseError> saveReceipt(const CleanupReceipt& r) override
    {
        KORVANE_PASS("saveReceipt", saveReceipt(r));
    }
    // The injected failure is an error, which callers can tell from a false passed on from the
    // wrapped store.
    std::expected<bool, DatabaseError> updateReceipt(const CleanupReceipt& r) override
    {
        KORVANE_PASS("updateReceipt", updateReceipt(r));
    }
    std::expected<StoreRead<std::vector<CleanupReceipt>>, DatabaseError> receipts() override
    {
        KORVANE_PASS("receipts", receipts());
    }
    std::expected<void, DatabaseError> deleteReceipt(const Uuid& id) override
    {
        KORVANE_PASS("deleteReceipt", deleteReceipt(id));
    }
    std::expected<void, DatabaseError> deleteAllReceipts() override
    {
        KORVANE_PASS("deleteAllReceipts", deleteAllReceipts());
    }
    std::expected<void, DatabaseError> saveOperation(const OperationRecord& r) override
    {
        KORVANE_PASS("saveOperation", saveOperation(r));
    }
    std::expected<StoreRead<std::vector<OperationRecord>>, DatabaseError> operations() override
    {
        KORVANE_PASS("operations", operations());
    }
    std::expected<void, DatabaseError> deleteOperation(const Uuid& id) override
    {
        KORVANE_PASS("deleteOperation", deleteOperation(id));
    }
    std::expected<bool, DatabaseError> updateOperation(const OperationRecord& r) override
    {
        KORVANE_PASS("updateOperation", updateOperation(r));
    }
    // The return type has no room for an error, so this goes straight through: it cannot be made
    // to fail, and calls("holdStopped") stays 0.
    std::optional<OperationHold> holdStopped(const Uuid& id) override
    {
        return m_inner->holdStopped(id);
    }
    std::expected<StoreRead<std::vector<BudgetRule>>, DatabaseError> budgets() override
    {
        KORVANE_PASS("budgets", budgets());
    }
    std::expected<void, DatabaseError> saveBudget(const BudgetRule& b) override
    {
        KORVANE_PASS("saveBudget", saveBudget(b));
    }
    std::expected<void, DatabaseError> deleteBudget(const Uuid& id) override
    {
        KORVANE_PASS("deleteBudget", deleteBudget(id));
    }
    std::expected<StoreRead<std::vector<BudgetViolation>>, DatabaseError> violations() override
    {
        KORVANE_PASS("violations", violations());
    }
    std::expected<void, DatabaseError> saveViolation(const BudgetViolation& v) override
    {
        KORVANE_PASS("saveViolation", saveViolation(v));
    }
    std::expected<StoreRead<std::vector<RegrowthWatch>>, DatabaseError> watches() override
    {
        KORVANE_PASS("watches", watches());
    }
    std::expected<void, DatabaseError> saveWatch(const RegrowthWatch& w) override
    {
        KORVANE_PASS("saveWatch", saveWatch(w));
    }
    std::expected<void, DatabaseError> deleteWatch(const Uuid& id) override
    {
        KORVANE_PASS("deleteWatch", deleteWatch(id));
    }
    std::expected<StoreRead<std::optional<RecoverySession>>, DatabaseError>
    pendingRecoverySession() override
    {
        KORVANE_PASS("pendingRecoverySession", pendingRecoverySession());
    }
    std::expected<void, DatabaseError> saveRecoverySession(const RecoverySession& s) override
    {
        KORVANE_PASS("saveRecoverySession", saveRecoverySession(s));
    }
    std::expected<void, DatabaseError> clearRecoverySession() override
    {
        KORVANE_PASS("clearRecoverySession", clearRecoverySession());
    }
    std::expected<LocalDataStatistics, DatabaseError> statistics() override
    {
        KORVANE_PASS("statistics", statistics());
    }
    // Fails before anything is erased, so a test finds the error together with the full data, not
    // a half-finished erase.
    std::expected<void, DatabaseError> eraseAll() override
    {
        KORVANE_PASS("eraseAll", eraseAll());
    }
    std::expected<StoreRead<std::vector<KnownDrive>>, DatabaseError> knownDrives() override
    {
        KORVANE_PASS("knownDrives", knownDrives());
    }
    std::expected<void, DatabaseError> saveKnownDrive(const KnownDrive& d) override
    {
        KORVANE_PASS("saveKnownDrive", saveKnownDrive(d));
    }
    std::expected<DriveScan, DatabaseError> saveDriveScan(const DriveScan& s) override
    {
        KORVANE_PASS("saveDriveScan", saveDriveScan(s));
    }
    // Counted by operation and not by drive: when two drives are read in turn, onCall = 2 fails
    // the read of the second.
    std::expected<StoreRead<std::vector<DriveScan>>, DatabaseError>
    driveScans(const std::string& id, std::optional<Date> since) override
    {
        KORVANE_PASS("driveScans", driveScans(id, since));
    }
    std::expected<void, DatabaseError> forgetDrive(const std::string& id) override
    {
        KORVANE_PASS("forgetDrive", forgetDrive(id));
    }
#undef KORVANE_PASS

private:
    // Counts each call, also of operations that are not meant to fail. With "saveReceipt" and
    // onCall 2, the first call compares 1 >= 2 and passes, the second and all later ones fail.
    // Counting and reading the number under one lock gives calls from two threads different
    // numbers. The lock is released before the wrapped store is called, so it does not put those
    // calls in a row.
    bool fails(const std::string& operation)
    {
        std::scoped_lock lock(m_mutex);
        const int call = ++m_calls[operation];
        return operation == m_failing && call >= m_onCall;
    }

    // Shared, so a test can keep its own pointer and prepare or read data without passing the
    // counter or the injected failure.
    std::shared_ptr<LocalStore> m_inner;
    const std::string m_failing;
    const int m_onCall;
    // Mutable so that the const calls() can lock it too.
    mutable std::mutex m_mutex;
    std::map<std::string, int> m_calls; // guarded by m_mutex
};

// The bundled recipes, loaded once.
const RuleStore& bundledRecipes();

// A demo bundle of `scenario` over an in-memory history, dated `now`.
AppServices demoServices(LaunchOptions::Scenario scenario = LaunchOptions::Scenario::standard,
                         Date now = Date::fromSecondsSince1970(1'790'000'000));

// A live-looking bundle (not Demo Mode) over an in-memory history, with the
// home folder `home` and nothing else that reaches the machine.
AppServices liveServices(const std::string& home,
                         Date now = Date::fromSecondsSince1970(1'790'000'000));

// A desktop search index in memory: what it holds and how often it changed.
class MemorySearchIndex final : public SpotlightAppIndex {
public:
    // Counts as one change however many entries come in, even if they equal the old ones. The
    // parameter hides the member of the same name, hence this->.
    void replace(std::vector<SpotlightAppEntry> entries) override
    {
        this->entries = std::move(entries);
        ++changes;
    }
    void removeAll() override
    {
        entries.clear();
        ++changes;
    }
    // Counts a change also when no entry has the identifier, so changes tells how often the index
    // was called, not how often its content differed.
    void removeItem(const std::string& identifier) override
    {
        std::erase_if(entries, [&](const SpotlightAppEntry& e) { return e.id == identifier; });
        ++changes;
    }

    // Open to the test and without a lock: read it when no other thread can be changing the index.
    std::vector<SpotlightAppEntry> entries;
    int changes = 0;
};

// User defaults in a temporary folder: the standard domain and the demo suite;
// the desktop search index in memory.
struct TestDefaults {
    // Must stay the first member: the preferences below take its path while they are initialised,
    // which happens in the order of declaration. Destruction runs the other way, so this struct
    // lets go of them before the folder.
    korvane::testing::TempDir folder;
    std::shared_ptr<UserDefaults> standard = std::make_shared<UserDefaults>(
        folder.path().string(), std::string(UserDefaults::standardDomain));
    // Lies in the same folder as the standard domain and is told apart by its suite name.
    std::shared_ptr<UserDefaults> demo =
        std::make_shared<UserDefaults>(folder.path().string(), "Korvane.Demo.Preferences");
    std::shared_ptr<MemorySearchIndex> searchIndex = std::make_shared<MemorySearchIndex>();

    // Hands out shared pointers, not copies: two models built from one TestDefaults work on the
    // same preferences and search index, as a program started twice would. Without an argument the
    // stores stay unset.
    AppModel::Overrides overrides(std::optional<HistoryStores> stores = std::nullopt) const
    {
        AppModel::Overrides result;
        result.standardDefaults = standard;
        result.demoDefaults = demo;
        result.stores = std::move(stores);
        result.spotlightIndex = searchIndex;
        return result;
    }
};

// Runs `task` to its end in a nested event loop.
template <class T> T wait(QCoro::Task<T> task)
{
    // Other events are handled on this thread meanwhile, so more than the task itself may have
    // changed by the time this returns. An application object must exist.
    return QCoro::waitFor(std::move(task));
}
// Overload for tasks without a result; being no template, it is preferred over the one above for
// such a task. It is inline because several test files may include this header.
inline void wait(QCoro::Task<> task)
{
    QCoro::waitFor(std::move(task));
}

} // namespace korvane::app::testing
