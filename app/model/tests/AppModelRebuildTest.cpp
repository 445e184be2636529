// The rebuild of the derived state with storage alerts, the Recovery
// comparison, toasts and the history's save and reload routines, on a model
// over an in-memory history that can fail on purpose.

#include "common/ModelTestSupport.h"
#include "model/RecoveryCompletion.h"
#include "system/NotificationScheduling.h"
#include "testing/EventLoopWait.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace korvane::app::app_model_rebuild_test {
namespace {

using testing::TestDefaults;
using testing::wait;

constexpr double now = 1'790'000'000;
constexpr std::int64_t GB = 1'000'000'000;

class RecordingNotifications final : public NotificationScheduling {
public:
    std::vector<BudgetNotification> alerts;
    std::vector<std::string> drops;

    QCoro::Task<> postStorageAlert(BudgetNotification notification) override
    {
        alerts.push_back(std::move(notification));
        co_return;
    }
    QCoro::Task<bool> postFreeSpaceDrop(std::string title, std::string) override
    {
        drops.push_back(std::move(title));
        co_return true;
    }
};

struct Fixture {
    TestDefaults defaults;
    std::shared_ptr<RecordingNotifications> notifications =
        std::make_shared<RecordingNotifications>();
    std::shared_ptr<LocalStore> inner;
    std::shared_ptr<testing::FailingStore> store;
    std::unique_ptr<AppModel> model;
    std::optional<Date> bootTime;

    explicit Fixture(std::string failing = "none", int onCall = 1)
    {
        AppServices services =
            testing::liveServices("/home/fixture", Date::fromSecondsSince1970(now));
        services.notifications = notifications;
        services.bootTime = [this] { return bootTime; };
        inner = services.store;
        store = std::make_shared<testing::FailingStore>(inner, std::move(failing), onCall);
        model = std::make_unique<AppModel>(services, defaults.overrides(HistoryStores::of(store)));
    }
    ~Fixture()
    {
        model.reset();
        drainWorkerJobs();
        QTest::qWait(250);
    }
};

BudgetRule alertOver(std::int64_t bytes)
{
    BudgetRule rule;
    rule.id = Uuid::random();
    rule.name = "Pip cache";
    rule.target = BudgetRule::Target::rule("pip.cache");
    rule.kind = BudgetRule::Kind::sizeAbove(bytes);
    rule.notify = true;
    rule.isEnabled = true;
    return rule;
}

StorageSnapshot snapshotWithPip(std::int64_t bytes)
{
    StorageSnapshot snapshot;
    snapshot.id = 1;
    snapshot.date = Date::fromSecondsSince1970(now - 60);
    snapshot.volume.totalBytes = 1'000 * GB;
    snapshot.volume.availableBytes = 500 * GB;
    RuleMeasurement pip;
    pip.ruleID = "pip.cache";
    pip.category = StorageCategory::packageCaches;
    pip.allocatedBytes = bytes;
    pip.logicalBytes = bytes;
    snapshot.measurements[pip.ruleID] = pip;
    return snapshot;
}

TEST(appModelRebuild, alertNotificationsGoOutAfterAScanEvenWhenTheHistoryFails)
{
    Fixture f("saveViolation");
    f.model->setBudgets({alertOver(1 * GB)});
    f.model->setSnapshots({snapshotWithPip(3 * GB)});

    wait(f.model->rebuildDerivedState(false));
    EXPECT_TRUE(f.notifications->alerts.empty());
    ASSERT_EQ(f.model->budgetEvaluations().size(), 1u);
    ASSERT_EQ(f.model->persistenceIssues().size(), 1u);
    EXPECT_EQ(f.model->persistenceIssues()[0].subject, "storage alert status");
    EXPECT_FALSE(f.model->errorMessage());
    EXPECT_TRUE(f.model->violations().empty());

    // The violation was not stored, so it is found again and, after a scan,
    // notified.
    wait(f.model->rebuildDerivedState(true));
    EXPECT_EQ(f.notifications->alerts.size(), 1u);
    EXPECT_EQ(f.model->persistenceIssues().size(), 2u);
}

TEST(appModelRebuild, violationsAreStoredAndReloadedAndARebuildThatChangesNothingIsQuiet)
{
    Fixture f;
    f.model->setBudgets({alertOver(1 * GB)});
    f.model->setSnapshots({snapshotWithPip(3 * GB)});
    wait(f.model->rebuildDerivedState(false));
    ASSERT_EQ(f.model->violations().size(), 1u);
    EXPECT_TRUE(f.model->violations()[0].isOpen());
    EXPECT_EQ(f.store->calls("violations"), 1);

    QSignalSpy events(f.model.get(), &AppModel::eventsChanged);
    QSignalSpy hero(f.model.get(), &AppModel::heroChanged);
    QSignalSpy violations(f.model.get(), &AppModel::violationsChanged);
    wait(f.model->rebuildDerivedState(false));
    EXPECT_EQ(events.count(), 0);
    EXPECT_EQ(hero.count(), 0);
    EXPECT_EQ(violations.count(), 0);
    // Nothing new or resolved: the history was not read again.
    EXPECT_EQ(f.store->calls("violations"), 1);

    // Back within the limit: resolved at the clock's time.
    f.model->setSnapshots({snapshotWithPip(GB / 2)});
    wait(f.model->rebuildDerivedState(false));
    ASSERT_EQ(f.model->violations().size(), 1u);
    EXPECT_EQ(f.model->violations()[0].resolvedAt, Date::fromSecondsSince1970(now));
}

TEST(appModelRebuild, withoutAScanTheClassificationKeepsItsValuesAndTheReportIsRefreshed)
{
    Fixture f;
    f.model->setAiFacts(AppleIntelligenceFacts{});
    wait(f.model->rebuildDerivedState(false));
    EXPECT_TRUE(f.model->findings().empty());
    EXPECT_EQ(f.model->plan(), CleanupPlan::empty());
    EXPECT_TRUE(f.model->aiReport());
}

RecoverySession session()
{
    RecoverySession value;
    value.id = Uuid::random();
    value.createdAt = Date::fromSecondsSince1970(now - 7'200);
    value.ruleID = "apple-intelligence.models";
    value.availableBytesBefore = 100 * GB;
    value.assetBytesBefore = 7 * GB;
    value.assetGroupsBefore = {"model_a", "model_b"};
    return value;
}

ScanResult scanAfterBoot()
{
    ScanResult scan;
    scan.finishedAt = Date::fromSecondsSince1970(now - 60);
    scan.volume = VolumeStats{};
    scan.volume->availableBytes = 107 * GB;
    return scan;
}

AppleIntelligenceReport reportWith(std::vector<std::string> groups)
{
    AppleIntelligenceReport report;
    for (const std::string& name : groups) {
        report.assetGroups.push_back({name, name, AIAssetGroupInfo::Family::appleIntelligence});
    }
    return report;
}

TEST(appModelRecovery, aComparisonAfterTheRestartRecordsItsReceiptAndWatchOnce)
{
    Fixture f;
    const RecoverySession pending = session();
    ASSERT_TRUE(f.inner->saveRecoverySession(pending));
    f.model->setPendingRecovery(pending);
    f.model->setLatestScan(scanAfterBoot());
    f.bootTime = Date::fromSecondsSince1970(now - 3'600);

    // Without a report, nothing is compared and the session waits.
    wait(f.model->completeRecoveryComparison());
    EXPECT_FALSE(f.model->recoveryComparison());
    EXPECT_TRUE(f.model->pendingRecovery());

    f.model->setAiReport(reportWith({"model_b"}));
    // Two runs at once: the second waits for the first and finds no session.
    bool firstDone = false;
    bool secondDone = false;
    ModelTask::start([&](std::stop_token) -> QCoro::Task<> {
        co_await f.model->completeRecoveryComparison();
        firstDone = true;
    });
    ModelTask::start([&](std::stop_token) -> QCoro::Task<> {
        co_await f.model->completeRecoveryComparison();
        secondDone = true;
    });
    ASSERT_TRUE(korvane::testing::processUntil([&] { return firstDone && secondDone; }));

    ASSERT_TRUE(f.model->recoveryComparison());
    EXPECT_EQ(f.model->recoveryComparison()->groupsAfter, std::vector<std::string>{"model_b"});
    EXPECT_EQ(f.model->recoveryComparison()->availableAfter, 107 * GB);
    EXPECT_FALSE(f.model->pendingRecovery());
    EXPECT_FALSE(f.inner->pendingRecoverySession()->value);
    const auto receipts = f.inner->receipts()->value;
    ASSERT_EQ(receipts.size(), 1u);
    EXPECT_EQ(receipts[0].id, RecoveryCompletion::receiptID(pending));
    EXPECT_EQ(receipts[0].paths.size(), 1u);
    EXPECT_EQ(receipts[0].verifiedFreeSpaceChange, 7 * GB);
    EXPECT_EQ(receipts[0].preventionCreated,
              std::vector<std::string>{"Watching for local AI models returning"});
    EXPECT_EQ(f.model->receipts(), receipts);
    ASSERT_EQ(f.model->watches().size(), 1u);
    EXPECT_EQ(f.model->watches()[0].receiptID, receipts[0].id);
}

TEST(appModelRecovery, aSessionThatCannotBeEndedComparesAgainWithoutASecondReceipt)
{
    Fixture f("clearRecoverySession");
    const RecoverySession pending = session();
    f.model->setPendingRecovery(pending);
    f.model->setLatestScan(scanAfterBoot());
    f.model->setAiReport(reportWith({}));
    f.bootTime = Date::fromSecondsSince1970(now - 3'600);

    wait(f.model->completeRecoveryComparison());
    EXPECT_TRUE(f.model->pendingRecovery());
    ASSERT_TRUE(f.model->errorMessage());
    wait(f.model->completeRecoveryComparison());
    EXPECT_EQ(f.inner->receipts()->value.size(), 1u);
    EXPECT_EQ(f.inner->watches()->value.size(), 1u);
    EXPECT_EQ(f.inner->receipts()->value[0].paths.size(), 2u);
}

TEST(appModelRecovery, aReceiptThatCannotBeSavedStaysShownThroughEveryReload)
{
    Fixture f("saveReceipt");
    f.model->setPendingRecovery(session());
    f.model->setLatestScan(scanAfterBoot());
    f.model->setAiReport(reportWith({}));
    f.bootTime = Date::fromSecondsSince1970(now - 3'600);
    wait(f.model->completeRecoveryComparison());
    ASSERT_EQ(f.model->unsavedReceipts().size(), 1u);
    ASSERT_EQ(f.model->receipts().size(), 1u);

    // An older stored form of the same receipt is shown as the unsaved,
    // newer one, and only once.
    CleanupReceipt stored = f.model->unsavedReceipts()[0];
    stored.actionTitle = "As stored earlier";
    ASSERT_TRUE(f.inner->saveReceipt(stored));
    wait(f.model->reloadReceipts());
    ASSERT_EQ(f.model->receipts().size(), 1u);
    EXPECT_EQ(f.model->receipts()[0], f.model->unsavedReceipts()[0]);
}

TEST(appModelHistorySaves, aFailedReloadKeepsTheListAndAFailedSaveShowsItsMessage)
{
    Fixture f("watches");
    RegrowthWatch watch;
    watch.id = Uuid::random();
    f.model->setWatches({watch});
    wait(f.model->reloadWatches());
    EXPECT_EQ(f.model->watches().size(), 1u);
    ASSERT_EQ(f.model->persistenceIssues().size(), 1u);
    EXPECT_EQ(f.model->persistenceIssues()[0].subject, "regrowth watches");

    const bool saved = wait(f.model->performSave("the thing", "It could not be saved.", [] {
        return std::expected<void, DatabaseError>(
            std::unexpected(DatabaseError::step("disk full", 13)));
    }));
    EXPECT_FALSE(saved);
    ASSERT_TRUE(f.model->errorMessage());
    EXPECT_TRUE(f.model->errorMessage()->starts_with("It could not be saved.\n\n"));
    EXPECT_EQ(f.model->persistenceIssues().size(), 2u);
}

TEST(appModelToast, aNewToastGetsItsFullTimeAndTheStatisticsFailureIsQuiet)
{
    Fixture f("statistics");
    QSignalSpy toasts(f.model.get(), &AppModel::toastChanged);
    f.model->showToast("First");
    QTest::qWait(1'000);
    f.model->showToast("Second");
    f.model->showToast("Second"); // the same text: no signal, the timer restarts
    EXPECT_EQ(toasts.count(), 2);
    QTest::qWait(3'300);
    EXPECT_EQ(f.model->toast(), "Second");
    for (int i = 0; i < 200 && f.model->toast(); ++i) {
        QTest::qWait(10);
    }
    EXPECT_FALSE(f.model->toast());

    wait(f.model->reloadLocalDataStatistics());
    EXPECT_FALSE(f.model->localData());
    ASSERT_EQ(f.model->persistenceIssues().size(), 1u);
    EXPECT_EQ(f.model->persistenceIssues()[0].subject, "local data statistics");
    EXPECT_FALSE(f.model->errorMessage());
}

} // namespace
} // namespace korvane::app::app_model_rebuild_test
