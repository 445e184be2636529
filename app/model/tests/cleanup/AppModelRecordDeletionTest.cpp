// Deleting records from the history: one clean-up record, the whole cleanup
// history (operation records stay), one operation record; and what the
// model keeps listed when the store refuses.

#include "common/ModelTestSupport.h"
#include "testing/EnglishTexts.h"
#include "testing/EventLoopWait.h"

#include <QCoreApplication>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace korvane::app::app_model_record_deletion_test {
namespace {

// Registered during static initialization, before any test runs, because the tests compare English
// message texts. Googletest takes ownership of the environment and deletes it, so nothing here
// does.
[[maybe_unused]] const auto* const englishTexts =
    ::testing::AddGlobalTestEnvironment(new korvane::testing::EnglishTexts);

using testing::FailingStore;
using testing::TestDefaults;

CleanupReceipt receipt(std::string title, double seconds)
{
    CleanupReceipt value;
    value.id = Uuid::random();
    value.date = Date::fromSecondsSince1970(seconds);
    value.actionTitle = std::move(title);
    value.status = CleanupReceipt::Status::verified;
    return value;
}

OperationRecord operation(std::string subject, double seconds)
{
    OperationRecord value;
    value.id = Uuid::random();
    value.status = OperationRecord::Status::succeeded;
    value.subjectName = std::move(subject);
    value.requestedAt = Date::fromSecondsSince1970(seconds);
    value.updatedAt = value.requestedAt;
    return value;
}

// Reduces records to their IDs in list order, so a comparison checks the order as well as which
// records are left.
std::vector<Uuid> idsOf(const auto& records)
{
    std::vector<Uuid> ids;
    for (const auto& record : records) {
        ids.push_back(record.id);
    }
    return ids;
}

// A store already holding two receipts and two operation records, kept as members so that tests
// can name the exact record to delete. A model built over it lists none of them until the test
// reloads.
struct History {
    AppServices services = testing::liveServices("/home/fixture");
    CleanupReceipt older = receipt("Clear Caches", 1'700'000'000);
    CleanupReceipt newer = receipt("Empty Downloads", 1'700'100'000);
    OperationRecord removal = operation("Big Movie.mov", 1'700'050'000);
    OperationRecord uninstall = operation("Editor", 1'700'060'000);

    History()
    {
        // Fatal googletest assertions cannot be used in a constructor, so a failed save is
        // reported here and the test carries on.
        EXPECT_TRUE(services.store->saveReceipt(older));
        EXPECT_TRUE(services.store->saveReceipt(newer));
        EXPECT_TRUE(services.store->saveOperation(removal));
        EXPECT_TRUE(services.store->saveOperation(uninstall));
    }
};

TEST(appModelRecordDeletion, oneReceiptThenTheWholeCleanupHistory)
{
    History history;
    TestDefaults defaults;
    AppModel model(history.services, defaults.overrides());
    testing::wait(model.reloadReceipts());
    testing::wait(model.reloadOperations());
    ASSERT_EQ(model.receipts().size(), 2u);
    // The older receipt is now also among the unsaved ones, so deleting it has to clear it from
    // both lists.
    model.setUnsavedReceipts({history.older});

    testing::wait(model.deleteRecord(history.older));
    EXPECT_EQ(idsOf(model.receipts()), std::vector<Uuid>{history.newer.id});
    EXPECT_TRUE(model.unsavedReceipts().empty());
    // Asks the store directly, since the model's own list could be right while the record was
    // still stored.
    EXPECT_EQ(idsOf(history.services.store->receipts()->value),
              std::vector<Uuid>{history.newer.id});
    EXPECT_FALSE(model.errorMessage());

    testing::wait(model.deleteCleanupHistory());
    EXPECT_TRUE(model.receipts().empty());
    EXPECT_TRUE(history.services.store->receipts()->value.empty());
    // Operation records are not part of the cleanup history.
    EXPECT_EQ(model.operations().size(), 2u);
    EXPECT_EQ(history.services.store->operations()->value.size(), 2u);
    EXPECT_FALSE(model.errorMessage());
}

TEST(appModelRecordDeletion, aRefusedDeletionKeepsTheReceiptsListed)
{
    struct Case {
        // Names the store call that is made to fail, and also decides below which of the two
        // deletions runs.
        const char* failing;
        const char* message;
    };
    for (const Case& refused :
         {Case{"deleteReceipt", "Korvane couldn't save or read the deletion of a record. The "
                                "record is still stored on this computer."},
          Case{"deleteAllReceipts",
               "Korvane couldn't save or read the deletion of your cleanup "
               "history. Your cleanup history is still stored on this computer."}}) {
        SCOPED_TRACE(refused.failing);
        History history;
        TestDefaults defaults;
        // Wraps the filled store and fails just the named call, so the reload still lists both
        // receipts before the deletion is refused.
        auto failing = std::make_shared<FailingStore>(history.services.store, refused.failing);
        AppModel model(history.services, defaults.overrides(HistoryStores::of(failing)));
        testing::wait(model.reloadReceipts());
        ASSERT_EQ(model.receipts().size(), 2u);
        if (std::string(refused.failing) == "deleteReceipt") {
            testing::wait(model.deleteRecord(history.older));
        } else {
            testing::wait(model.deleteCleanupHistory());
        }
        EXPECT_EQ(model.receipts().size(), 2u);
        ASSERT_EQ(model.persistenceIssues().size(), 1u);
        EXPECT_EQ(model.persistenceIssues().front().message, refused.message);
        ASSERT_TRUE(model.errorMessage());
        // rfind with position 0 tests for a prefix: the alert must begin with the message but may
        // go on after it, while the recorded issue above must equal it exactly.
        EXPECT_EQ(model.errorMessage()->rfind(refused.message, 0), 0u);
    }
}

TEST(appModelRecordDeletion, anOperationRecordIsDeletedOrKeptWithItsError)
{
    History history;
    TestDefaults defaults;
    AppModel model(history.services, defaults.overrides());
    testing::wait(model.reloadOperations());
    ASSERT_EQ(model.operations().size(), 2u);
    testing::wait(model.deleteOperationRecord(history.removal));
    EXPECT_EQ(idsOf(model.operations()), std::vector<Uuid>{history.uninstall.id});
    EXPECT_EQ(idsOf(history.services.store->operations()->value),
              std::vector<Uuid>{history.uninstall.id});
    EXPECT_FALSE(model.errorMessage());
    // The receipts are not touched.
    EXPECT_EQ(history.services.store->receipts()->value.size(), 2u);

    // A second model over the same store, which by now holds only the "Editor" record, with the
    // deletion of operations made to fail.
    auto failing = std::make_shared<FailingStore>(history.services.store, "deleteOperation");
    AppModel refused(history.services, defaults.overrides(HistoryStores::of(failing)));
    testing::wait(refused.reloadOperations());
    testing::wait(refused.deleteOperationRecord(history.uninstall));
    EXPECT_EQ(idsOf(refused.operations()), std::vector<Uuid>{history.uninstall.id});
    ASSERT_TRUE(refused.errorMessage());
    EXPECT_EQ(*refused.errorMessage(),
              "Korvane couldn't delete this record: Database write failed: injected failure of "
              "deleteOperation");
    // A refused operation deletion shows up in the alert alone; the refused receipt deletions
    // above also leave a persistence issue.
    EXPECT_TRUE(refused.persistenceIssues().empty());
}

// The receipts of a store whose next write of a receipt waits until let
// through: the moment a record action has read a record and not yet written
// its new state.
class HeldReceiptWrites final : public ReceiptStore {
public:
    explicit HeldReceiptWrites(std::shared_ptr<LocalStore> inner)
        : m_inner(std::move(inner))
    {
    }

    // Call this before starting the action whose write is to be caught. The flag stays up until
    // release(), so each write arriving in between waits.
    void holdNext()
    {
        std::scoped_lock lock(m_mutex);
        m_holding = true;
    }
    // Turns true once a write is blocked, which tells the test that the action has reached its
    // write and the store still has the old state.
    bool isWaiting() const
    {
        std::scoped_lock lock(m_mutex);
        return m_waiting;
    }
    void release()
    {
        {
            // The lock ends with this inner block, before the notification, so a woken writer does
            // not run straight into a mutex still held here.
            std::scoped_lock lock(m_mutex);
            m_holding = false;
        }
        m_released.notify_all();
    }

    std::expected<void, DatabaseError> saveReceipt(const CleanupReceipt& r) override
    {
        // Waits before the inner store is touched, so nothing of the new state is stored while the
        // write is held.
        waitIfHeld();
        return m_inner->saveReceipt(r);
    }
    std::expected<bool, DatabaseError> updateReceipt(const CleanupReceipt& r) override
    {
        waitIfHeld();
        return m_inner->updateReceipt(r);
    }
    std::expected<StoreRead<std::vector<CleanupReceipt>>, DatabaseError> receipts() override
    {
        return m_inner->receipts();
    }
    std::expected<void, DatabaseError> deleteReceipt(const Uuid& id) override
    {
        // Deletions and reads pass straight through, which lets a test delete one record while the
        // write of another is held.
        return m_inner->deleteReceipt(id);
    }
    std::expected<void, DatabaseError> deleteAllReceipts() override
    {
        return m_inner->deleteAllReceipts();
    }

private:
    // Blocks the calling thread, so a held write must run on another thread than the test's: the
    // test's thread is the one that calls release().
    void waitIfHeld()
    {
        std::unique_lock lock(m_mutex);
        if (!m_holding)
            return;
        m_waiting = true;
        // The wait gives up the mutex while sleeping, so isWaiting() and release() can take it.
        // The predicate covers spurious wakeups and a release that comes before the sleep begins.
        m_released.wait(lock, [this] { return !m_holding; });
        m_waiting = false;
    }

    const std::shared_ptr<LocalStore> m_inner;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_holding = false; // guarded by m_mutex
    bool m_waiting = false; // guarded by m_mutex
};

using korvane::testing::processUntil;

// Two receipts whose items wait for the Trash to be emptied (it is, in the
// demo world), over a model whose receipt writes can be held.
struct WaitingReceipts {
    AppServices services = testing::demoServices();
    CleanupReceipt older = waiting("Clear Caches", 1'700'000'000);
    CleanupReceipt newer = waiting("Empty Downloads", 1'700'100'000);
    // Built from services.store, so it has to be declared after services. Both lead to the same
    // store, one with the hold and one without.
    std::shared_ptr<HeldReceiptWrites> held = std::make_shared<HeldReceiptWrites>(services.store);
    TestDefaults defaults;
    std::unique_ptr<AppModel> model;

    WaitingReceipts()
    {
        // Saved straight to the store, past the hold, as are the reads in stored().
        EXPECT_TRUE(services.store->saveReceipt(older));
        EXPECT_TRUE(services.store->saveReceipt(newer));
        HistoryStores stores = HistoryStores::of(services.store);
        // Only the receipts go through the holding wrapper; the other histories keep using the
        // store directly.
        stores.receipts = held;
        model = std::make_unique<AppModel>(services, defaults.overrides(stores));
        testing::wait(model->reloadReceipts());
    }

    static CleanupReceipt waiting(std::string title, double seconds)
    {
        CleanupReceipt value = receipt(std::move(title), seconds);
        value.status = CleanupReceipt::Status::awaitingTrashEmpty;
        value.availableBytesBefore = 100'000'000'000;
        return value;
    }

    // The receipts the history holds, as the next start reads them.
    std::vector<CleanupReceipt> stored() const { return services.store->receipts()->value; }
};

// "Delete All Cleanup History" waits for no record action: while one runs it
// is refused and says why, so the action's later write cannot store its
// record again after the deletion; once the action ended, it deletes for good.
TEST(appModelRecordDeletion, theCleanupHistoryIsNotDeletedUnderARunningRecordAction)
{
    WaitingReceipts history;
    AppModel& model = *history.model;
    // Armed before the check starts, otherwise its write could slip through before the hold is in
    // place.
    history.held->holdNext();
    const CleanupReceipt checked = history.newer;
    ModelTask check = ModelTask::start([&model, checked](std::stop_token) -> QCoro::Task<> {
        co_await model.verifyCleanup(checked, true);
    });
    // From here on the check has its record in hand and its write pending, the moment at which a
    // deletion could be undone by that write.
    ASSERT_TRUE(processUntil([&] { return history.held->isWaiting(); }));
    EXPECT_FALSE(model.canDeleteCleanupHistory());

    // This returns although the check is still held, which shows that the deletion is refused at
    // once; waiting for the check would never end, as release() comes later.
    testing::wait(model.deleteCleanupHistory());
    ASSERT_TRUE(model.errorMessage());
    EXPECT_EQ(*model.errorMessage(), "Korvane is still working on a cleanup record. Delete the "
                                     "cleanup history once it has finished.");
    EXPECT_EQ(history.stored().size(), 2u);

    history.held->release();
    // The held write lands before the second attempt, so that deletion also removes what the check
    // has just stored.
    testing::wait(check.finished());
    EXPECT_TRUE(model.canDeleteCleanupHistory());
    // Clears the refusal's message, so that the check for no error below speaks for the second
    // deletion alone.
    model.setErrorMessage(std::nullopt);
    testing::wait(model.deleteCleanupHistory());
    EXPECT_FALSE(model.errorMessage());
    EXPECT_TRUE(model.receipts().empty());
    EXPECT_TRUE(history.stored().empty());
}

// The check after a scan takes each waiting receipt as the history holds it
// when its turn comes: one deleted while an earlier one was checked is not
// written back from the copy taken before.
TEST(appModelRecordDeletion, theCheckAfterAScanNeverBringsBackARecordDeletedMeanwhile)
{
    WaitingReceipts history;
    AppModel& model = *history.model;
    // The newer receipt is listed first although it was saved second. The steps therefore reach it
    // first, and the older one is still awaiting its turn when the write is held.
    ASSERT_EQ(idsOf(model.receipts()), (std::vector<Uuid>{history.newer.id, history.older.id}));
    history.held->holdNext();
    ModelTask steps = ModelTask::start(
        [&model](std::stop_token) -> QCoro::Task<> { co_await model.runAfterScanSteps(); });
    ASSERT_TRUE(processUntil([&] { return history.held->isWaiting(); }));
    // Only the newer record needs to be busy here; the older one can then be deleted while the
    // steps are still running.
    ASSERT_TRUE(model.isRecordBusy(history.newer.id));
    testing::wait(model.deleteRecord(history.older));
    EXPECT_EQ(idsOf(history.stored()), std::vector<Uuid>{history.newer.id});

    history.held->release();
    // Lets the steps run to their end, including the older receipt's turn, before the store is
    // read; an earlier look could miss a late write.
    testing::wait(steps.finished());
    const std::vector<CleanupReceipt> stored = history.stored();
    ASSERT_EQ(idsOf(stored), std::vector<Uuid>{history.newer.id});
    // The newer receipt has become verified, so the held write did go through and the steps were
    // not merely cut short.
    EXPECT_EQ(stored.front().status, CleanupReceipt::Status::verified);
    EXPECT_EQ(idsOf(model.receipts()), std::vector<Uuid>{history.newer.id});
}

} // namespace
} // namespace korvane::app::app_model_record_deletion_test
