/*
 * Checks how the model loads its history at start: one run however many callers ask, the newest
 * snapshot before the rest, a stop at the first failed read, and the seeding of demo data. A test
 * builds its services, may wrap the store in one that fails or holds a call, hands it to the model
 * through HistoryStores and waits for start(). Part of that work runs on worker threads, so the
 * tests drain the worker jobs before they end. They share only a fixed date and two builders of
 * values; defaults and services are made anew in each test.
 */
#include "common/HeldJob.h"
#include "common/HeldSnapshotRead.h"
#include "common/ModelTestSupport.h"
#include "testing/Patience.h"
#include "testing/TempDir.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace korvane::app::app_model_start_test {
namespace {

using testing::FailingStore;
using testing::HeldSnapshotRead;
using testing::TestDefaults;

constexpr double now = 1'790'000'000;

// The ID is left alone, since the store gives one on saving. The 400 GB available mark a snapshot
// as one of the stored days.
StorageSnapshot storedSnapshot(double date)
{
    StorageSnapshot value;
    value.date = Date::fromSecondsSince1970(date);
    value.volume.name = "Home";
    value.volume.totalBytes = 1'000'000'000'000;
    value.volume.availableBytes = 400'000'000'000;
    return value;
}

ScanResult finishedScan(double finishedAt)
{
    ScanResult value;
    value.kind = ScanKind::quick;
    value.startedAt = Date::fromSecondsSince1970(finishedAt - 10);
    value.finishedAt = Date::fromSecondsSince1970(finishedAt);
    value.volume = storedSnapshot(finishedAt).volume;
    // 10 GB less than the stored days have, so the model's current volume tells whether it comes
    // from this scan or from an older snapshot.
    value.volume->availableBytes = 390'000'000'000;
    return value;
}

TEST(appModelStart, overlappingStartsRunOnceAndBothReturnAfterIt)
{
    TestDefaults defaults;
    AppModel model(testing::liveServices("/home/fixture"), defaults.overrides());
    int returned = 0;
    // The captures live in the lambda object and not in the coroutine, so the lambda needs a name
    // that lasts until both calls have returned. A temporary would leave them with dangling
    // references.
    auto caller = [&]() -> QCoro::Task<> {
        co_await model.start();
        EXPECT_TRUE(model.isLoaded());
        ++returned;
    };
    // Each call runs at once up to its first wait, so both have asked for the start before the
    // third one below does.
    auto first = caller();
    auto second = caller();
    testing::wait(model.start());
    // The third caller may return before the other two have been resumed; this lets them finish
    // before they are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(returned, 2);
    EXPECT_EQ(model.startupRuns(), 1);
    // A later start returns after the recorded run.
    testing::wait(model.start());
    EXPECT_EQ(model.startupRuns(), 1);
    ASSERT_TRUE(drainWorkerJobs());
}

TEST(appModelStart, theNewestSnapshotComesFirstAndTheHistoryKeepsAScanFinishedMeanwhile)
{
    using Hold = HeldSnapshotRead::Hold;
    // The two holds need opposite care. Stored before the read, the scan is also in the list that
    // was read and must not show twice; stored after it, the scan is missing there and must not be
    // lost.
    for (const Hold hold : {Hold::beforeReading, Hold::afterReading}) {
        SCOPED_TRACE(hold == Hold::beforeReading ? "scan stored before the read"
                                                 : "scan stored after the read");
        TestDefaults defaults;
        AppServices services = testing::liveServices("/home/fixture", Date::fromSecondsSince1970(now));
        const std::vector<double> days = {now - 3 * 86'400.0, now - 2 * 86'400.0, now - 86'400.0};
        for (const double day : days)
            ASSERT_TRUE(services.store->saveSnapshot(storedSnapshot(day)));
        auto held = std::make_shared<HeldSnapshotRead>(services.store, hold);
        // A failed check still lets the held read go, or its worker would wait forever.
        const HeldSnapshotRead::ReleaseAtEnd releaseAtEnd{*held};
        HistoryStores stores = HistoryStores::of(services.store);
        // Only the reading of snapshots goes through the held store. Saves still use the plain
        // one, so a scan can be recorded while the read stands still.
        stores.snapshots = held;
        AppModel model(services, defaults.overrides(stores));
        QSignalSpy assigned(&model, &AppModel::snapshotsChanged);

        auto run = model.start();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return held->isHolding(); }, korvane::testing::patienceMs));
        // While the history is read: the newest snapshot alone, enough for
        // Home's figures, and nothing derived from the rest.
        ASSERT_EQ(model.snapshots().size(), 1u);
        EXPECT_EQ(model.snapshots().back().date, Date::fromSecondsSince1970(days.back()));
        EXPECT_FALSE(model.isLoaded());
        ASSERT_TRUE(model.currentVolume());
        EXPECT_EQ(model.currentVolume()->availableBytes, 400'000'000'000);

        testing::wait(model.completeScan(finishedScan(now)));
        ASSERT_EQ(model.snapshots().size(), 2u);
        const std::int64_t scanID = model.snapshots().back().id;

        held->release();
        // Joins the run that is already under way and returns when it is over, so the whole
        // history is in place afterwards.
        testing::wait(model.start());
        ASSERT_TRUE(drainWorkerJobs());
        EXPECT_TRUE(model.isLoaded());
        std::vector<Date> dates;
        for (const StorageSnapshot& snapshot : model.snapshots())
            dates.push_back(snapshot.date);
        EXPECT_EQ(dates, (std::vector<Date>{Date::fromSecondsSince1970(days[0]),
                                            Date::fromSecondsSince1970(days[1]),
                                            Date::fromSecondsSince1970(days[2]),
                                            Date::fromSecondsSince1970(now)}));
        // The snapshot keeps the ID it had before the history came in, so whatever refers to it by
        // ID still finds it.
        EXPECT_EQ(model.snapshots().back().id, scanID);
        EXPECT_EQ(model.currentVolume()->availableBytes, 390'000'000'000);
        // The newest snapshot, the scan's, then the whole history at once.
        EXPECT_EQ(assigned.count(), 3);
    }
}

TEST(appModelStart, aFailedReadStopsTheReadsButTheModelStillLoads)
{
    struct Case {
        const char* failing;
        // Snapshots are read before receipts, so they survive a failure there. A failed
        // saveReceipt breaks the seeding, which comes before the reading, so not even the
        // snapshots are loaded.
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
        // The message for the user and the technical diagnostic are joined by an empty line.
        EXPECT_EQ(model.errorMessage(), issue.message + "\n\n" + issue.diagnostic);
        EXPECT_NE(issue.diagnostic.find(" \u00B7 code 10 \u00B7 "), std::string::npos);
        EXPECT_EQ(!model.snapshots().empty(), c.snapshotsLoaded);
        // Every read after the failure is skipped.
        EXPECT_TRUE(model.receipts().empty());
        EXPECT_TRUE(model.budgets().empty());
        EXPECT_TRUE(model.watches().empty());
        // Counts calls and not results: an empty list of budgets alone could also come from a read
        // that found none.
        EXPECT_EQ(failing->calls("budgets"), 0);
    }
}

TEST(appModelStart, aFailedReconciliationIsAFailedRead)
{
    // An operation left in progress must be repaired, and its save fails.
    // Left by a run that ended: the store that wrote it is gone, and with it
    // the hold on its record.
    TestDefaults defaults;
    AppServices services = testing::liveServices("/home/fixture");
    korvane::testing::TempDir folder;
    const std::string history = (folder.path() / "history.sqlite").string();
    OperationRecord interrupted;
    interrupted.id = Uuid::random();
    // An operation still marked as committing can't be one that ended, so the next start has to
    // change its status and save it.
    interrupted.status = OperationRecord::Status::committing;
    {
        auto earlier = LocalStore::onDisk(history);
        ASSERT_TRUE(earlier);
        ASSERT_TRUE((*earlier)->saveOperation(interrupted));
    }
    auto store = LocalStore::onDisk(history);
    ASSERT_TRUE(store);
    services.store = *store;
    // Wrapped after the record was written, so the first saveOperation it sees, and fails, is the
    // one that the repair makes.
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
    // The demo has a clock of its own, which hides the file's fixed date here; the last scan is
    // expected 40 seconds before it.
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

// A model that goes while a job of its start is still on a worker (the
// reading of the machine's facts, beside the demo history's seeding) goes
// only after that job returned, and the start then ends without it.
TEST(appModelStart, aModelGoesOnlyAfterTheJobsItStarted)
{
    TestDefaults defaults;
    AppServices services = testing::demoServices();
    auto held = std::make_shared<testing::HeldJob>();
    // The start calls this on a worker, where hold() keeps it. The test thus knows for certain
    // that a job is running when the model goes.
    services.aiFacts = [held] {
        held->hold();
        return AppleIntelligenceFacts{};
    };
    auto model = std::make_unique<AppModel>(services, defaults.overrides());
    auto starting = model->start();
    ASSERT_TRUE(held->waitUntilHeld());
    // Must be asked of another thread before the reset: the reset blocks this thread until the job
    // has returned, so nothing after it could let the job go.
    held->letGoFromAnotherThread();
    model.reset();
    EXPECT_TRUE(held->returned());
    // The coroutine outlives its model and still has to end; a start that waited for the model
    // would hang here.
    testing::wait(std::move(starting));
    ASSERT_TRUE(drainWorkerJobs());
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
    // The third save fails. The count below is 3 because the failed call is counted too, while the
    // store underneath holds the two snapshots saved before it.
    auto failing = std::make_shared<FailingStore>(services.store, "saveSnapshot", 3);
    AppModel model(services, defaults.overrides(HistoryStores::of(failing)));
    auto seeded = testing::wait(model.seedDemoHistory(*services.demo));
    ASSERT_FALSE(seeded);
    EXPECT_EQ(failing->calls("saveSnapshot"), 3);
    // Snapshots are seeded first, so a failure there leaves receipts, budgets and watches without
    // a single call.
    EXPECT_EQ(failing->calls("saveReceipt"), 0);
    EXPECT_EQ(failing->calls("saveBudget"), 0);
    EXPECT_EQ(failing->calls("saveWatch"), 0);
    // Read from the store inside the wrapper, which shows what was really kept. The two saves that
    // went through are not taken back.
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
    // Both histories begin with the same coverage and differ at the newest snapshot, so the access
    // is lost on the way and not missing from the start.
    EXPECT_EQ(lostSnapshots.front().coverage, standardSnapshots.front().coverage);
    EXPECT_NE(lostSnapshots.back().coverage, standardSnapshots.back().coverage);
}

TEST(appModelStart, aModelDestroyedWhileReadingIsLeftAlone)
{
    TestDefaults defaults;
    auto model = std::make_unique<AppModel>(testing::demoServices(), defaults.overrides());
    // The task is kept in a variable that outlives the model, so the coroutine is still there to
    // be resumed after the model has gone.
    auto run = model->start();
    model.reset(); // while the seeding runs on a worker
    ASSERT_TRUE(drainWorkerJobs());
    // Lets whatever the workers posted back arrive. There is no value to compare: the test passes
    // if the resumed start doesn't touch the destroyed model.
    QCoreApplication::processEvents();
}

TEST(appModelStart, aModelShutDownWhileReadingNeverLoads)
{
    TestDefaults defaults;
    AppModel model(testing::demoServices(), defaults.overrides());
    auto run = model.start();
    model.shutDown();
    // A start after the shutdown must still return, or its caller would wait for ever, but it
    // leaves the model unloaded.
    testing::wait(model.start());
    ASSERT_TRUE(drainWorkerJobs());
    EXPECT_FALSE(model.isLoaded());
}

} // namespace
} // namespace korvane::app::app_model_start_test
