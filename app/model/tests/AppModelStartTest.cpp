#include "ModelTestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace korvane::app::app_model_start_test {
namespace {

using testing::FailingStore;
using testing::TestDefaults;

TEST(appModelStart, overlappingStartsRunOnceAndBothReturnAfterIt)
{
    TestDefaults defaults;
    AppModel model(testing::liveServices("/home/fixture"), defaults.overrides());
    int returned = 0;
    auto caller = [&]() -> QCoro::Task<> {
        co_await model.start();
        EXPECT_TRUE(model.isLoaded());
        ++returned;
    };
    auto first = caller();
    auto second = caller();
    testing::wait(model.start());
    QCoreApplication::processEvents();
    EXPECT_EQ(returned, 2);
    EXPECT_EQ(model.startupRuns(), 1);
    // A later start returns after the recorded run.
    testing::wait(model.start());
    EXPECT_EQ(model.startupRuns(), 1);
    ASSERT_TRUE(drainWorkerJobs());
}

TEST(appModelStart, aFailedReadStopsTheReadsButTheModelStillLoads)
{
    struct Case {
        const char* failing;
        bool snapshotsLoaded;
    };
    // The demo history is seeded first, so every list has something to lose.
    for (const Case c :
         {Case{"receipts", true}, Case{"snapshots", false}, Case{"saveReceipt", false}}) {
        SCOPED_TRACE(c.failing);
        TestDefaults defaults;
        AppServices services = testing::demoServices();
        auto failing = std::make_shared<FailingStore>(services.store, c.failing);
        AppModel model(services, defaults.overrides(HistoryStores::of(failing)));
        testing::wait(model.start());
        ASSERT_TRUE(drainWorkerJobs());

        EXPECT_TRUE(model.isLoaded());
        ASSERT_TRUE(model.loadError());
        ASSERT_EQ(model.persistenceIssues().size(), 1u);
        const auto& issue = model.persistenceIssues().front();
        EXPECT_EQ(issue.subject, "your history");
        EXPECT_EQ(model.errorMessage(), issue.message + "\n\n" + issue.diagnostic);
        EXPECT_NE(issue.diagnostic.find(" \u00B7 code 10 \u00B7 "), std::string::npos);
        EXPECT_EQ(!model.snapshots().empty(), c.snapshotsLoaded);
        // Every read after the failure is skipped.
        EXPECT_TRUE(model.receipts().empty());
        EXPECT_TRUE(model.budgets().empty());
        EXPECT_TRUE(model.watches().empty());
        EXPECT_EQ(failing->calls("budgets"), 0);
    }
}

TEST(appModelStart, aFailedReconciliationIsAFailedRead)
{
    // An operation left in progress must be repaired, and its save fails.
    TestDefaults defaults;
    AppServices services = testing::liveServices("/home/fixture");
    OperationRecord interrupted;
    interrupted.id = Uuid::random();
    interrupted.status = OperationRecord::Status::committing;
    ASSERT_TRUE(services.store->saveOperation(interrupted));
    auto failing = std::make_shared<FailingStore>(services.store, "saveOperation");
    AppModel model(services, defaults.overrides(HistoryStores::of(failing)));
    testing::wait(model.start());
    ASSERT_TRUE(drainWorkerJobs());
    EXPECT_TRUE(model.isLoaded());
    EXPECT_TRUE(model.loadError());
    EXPECT_TRUE(model.operations().empty());
    EXPECT_EQ(failing->calls("budgets"), 0);
}

TEST(appModelStart, demoModeSeedsItsHistoryAndShowsTheDerivedState)
{
    TestDefaults defaults;
    AppServices services = testing::demoServices();
    const Date now = services.demo->now();
    AppModel model(services, defaults.overrides());
    testing::wait(model.start());
    ASSERT_TRUE(drainWorkerJobs());

    EXPECT_TRUE(model.isLoaded());
    EXPECT_FALSE(model.loadError());
    EXPECT_EQ(model.snapshots().size(), DemoScenario::scanDays().size());
    EXPECT_EQ(model.receipts().size(), services.demo->receipts().size());
    EXPECT_EQ(model.budgets().size(), 6u);
    EXPECT_EQ(model.violations().size(), 3u);
    EXPECT_EQ(model.watches().size(), services.demo->regrowthWatches().size());
    ASSERT_TRUE(model.latestScan());
    EXPECT_EQ(model.latestScan()->finishedAt, now.addingSeconds(-40));
    EXPECT_EQ(model.permissions(), DemoScenario::permissions());
    // What derives from the history is there.
    EXPECT_FALSE(model.plan().items.empty());
    EXPECT_FALSE(model.findings().empty());
    EXPECT_NE(model.hero(), HeroSummary::empty());
    EXPECT_FALSE(model.events().empty());
    EXPECT_TRUE(model.hasAnyScan());
}

TEST(appModelStart, theEmptyScenarioSeedsNothing)
{
    TestDefaults defaults;
    AppModel model(testing::demoServices(LaunchOptions::Scenario::empty), defaults.overrides());
    testing::wait(model.start());
    ASSERT_TRUE(drainWorkerJobs());
    EXPECT_TRUE(model.isLoaded());
    EXPECT_TRUE(model.snapshots().empty());
    EXPECT_TRUE(model.receipts().empty());
    EXPECT_FALSE(model.latestScan());
    EXPECT_FALSE(model.hasAnyScan());
}

TEST(appModelStart, seedingStopsAtTheFirstFailedSave)
{
    TestDefaults defaults;
    AppServices services = testing::demoServices();
    auto failing = std::make_shared<FailingStore>(services.store, "saveSnapshot", 3);
    AppModel model(services, defaults.overrides(HistoryStores::of(failing)));
    auto seeded = testing::wait(model.seedDemoHistory(*services.demo));
    ASSERT_FALSE(seeded);
    EXPECT_EQ(failing->calls("saveSnapshot"), 3);
    EXPECT_EQ(failing->calls("saveReceipt"), 0);
    EXPECT_EQ(failing->calls("saveBudget"), 0);
    EXPECT_EQ(failing->calls("saveWatch"), 0);
    auto stored = services.store->snapshots(std::nullopt);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value.size(), 2u);
}

TEST(appModelStart, accessLostSeedsSnapshotsWithoutFullDiskAccessAtTheEnd)
{
    TestDefaults defaults;
    AppServices lost = testing::demoServices(LaunchOptions::Scenario::accessLost);
    AppServices standard = testing::demoServices();
    AppModel lostModel(lost, defaults.overrides());
    AppModel standardModel(standard, defaults.overrides());
    ASSERT_TRUE(testing::wait(lostModel.seedDemoHistory(*lost.demo)));
    ASSERT_TRUE(testing::wait(standardModel.seedDemoHistory(*standard.demo)));
    const auto lostSnapshots = lost.store->snapshots(std::nullopt)->value;
    const auto standardSnapshots = standard.store->snapshots(std::nullopt)->value;
    ASSERT_EQ(lostSnapshots.size(), standardSnapshots.size());
    EXPECT_EQ(lostSnapshots.front().coverage, standardSnapshots.front().coverage);
    EXPECT_NE(lostSnapshots.back().coverage, standardSnapshots.back().coverage);
}

TEST(appModelStart, aModelDestroyedWhileReadingIsLeftAlone)
{
    TestDefaults defaults;
    auto model = std::make_unique<AppModel>(testing::demoServices(), defaults.overrides());
    auto run = model->start();
    model.reset(); // while the seeding runs on a worker
    ASSERT_TRUE(drainWorkerJobs());
    QCoreApplication::processEvents();
}

TEST(appModelStart, aModelShutDownWhileReadingNeverLoads)
{
    TestDefaults defaults;
    AppModel model(testing::demoServices(), defaults.overrides());
    auto run = model.start();
    model.shutDown();
    testing::wait(model.start());
    ASSERT_TRUE(drainWorkerJobs());
    EXPECT_FALSE(model.isLoaded());
}

} // namespace
} // namespace korvane::app::app_model_start_test
