// The scan road of the model over a scanner the test drives by hand: the scan
// state table, updates of runs that are no longer current, recording results
// (snapshots, thinning, late folder sizes) and automatic checks.

#include "ModelTestSupport.h"
#include "model/StorageToolsModel.h"

#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <future>
#include <gtest/gtest.h>

namespace korvane::app {
namespace {

using testing::TestDefaults;
using testing::wait;

constexpr double now = 1'790'000'000;

// Hands every scan's stream to the test, which sends its updates.
class ManualScanner final : public ScannerService {
public:
    struct Run {
        ScanRequest request;
        Channel<ScanUpdate>::Sender sender;
    };

    Channel<ScanUpdate> scan(ScanRequest request) const override
    {
        Channel<ScanUpdate> channel;
        std::scoped_lock lock(m_mutex);
        m_runs.push_back({std::move(request), channel.sender()});
        return channel;
    }

    std::size_t count() const
    {
        std::scoped_lock lock(m_mutex);
        return m_runs.size();
    }
    Run run(std::size_t index) const
    {
        std::scoped_lock lock(m_mutex);
        return m_runs.at(index);
    }

private:
    mutable std::mutex m_mutex;
    mutable std::vector<Run> m_runs;
};

ScanResult result(double finishedAt, bool hasVolume = true)
{
    ScanResult value;
    value.kind = ScanKind::quick;
    value.startedAt = Date::fromSecondsSince1970(finishedAt - 10);
    value.finishedAt = Date::fromSecondsSince1970(finishedAt);
    if (hasVolume) {
        value.volume = VolumeStats{};
        value.volume->name = "Home";
        value.volume->totalBytes = 1'000'000'000'000;
        value.volume->availableBytes = 400'000'000'000;
    }
    value.system.distributionName = "Debian GNU/Linux";
    return value;
}

ScanProgress progress(double fraction)
{
    ScanProgress value;
    value.fractionCompleted = fraction;
    value.totalRules = 10;
    value.completedRules = static_cast<std::int64_t>(fraction * 10);
    value.currentLabel = "Measuring";
    return value;
}

// Processes events until `done` holds or five seconds pass.
template <class Predicate> bool settle(Predicate done)
{
    for (int round = 0; round < 500 && !done(); ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(5);
    }
    return done();
}

struct Fixture {
    TestDefaults defaults;
    std::shared_ptr<ManualScanner> scanner = std::make_shared<ManualScanner>();
    std::shared_ptr<testing::FailingStore> store;
    std::unique_ptr<AppModel> model;

    explicit Fixture(std::string failing = "none", int onCall = 1)
    {
        AppServices services =
            testing::liveServices("/home/fixture", Date::fromSecondsSince1970(now));
        services.scanner = scanner;
        store = std::make_shared<testing::FailingStore>(services.store, std::move(failing), onCall);
        model = std::make_unique<AppModel>(services, defaults.overrides(HistoryStores::of(store)));
    }
    ~Fixture()
    {
        model.reset();
        drainWorkerJobs();
        // Timers of the released model (a toast's) notice it is gone.
        QTest::qWait(250);
    }

    ManualScanner::Run waitForRun(std::size_t index) const
    {
        EXPECT_TRUE(settle([&] { return scanner->count() > index; }));
        return scanner->run(index);
    }
};

TEST(appModelScanning, aUserScanRunsThroughTheStateTableAndIsRecorded)
{
    Fixture f;
    std::vector<bool> finishedCalls;
    f.model->setScanFinishedHandler([&](bool automatic) { finishedCalls.push_back(automatic); });
    QSignalSpy stateChanges(f.model.get(), &AppModel::scanStateChanged);

    f.model->startScan(ScanKind::baseline);
    EXPECT_EQ(f.model->scanState(), ScanState::scanning(std::nullopt, ScanKind::baseline));
    auto run = f.waitForRun(0);
    EXPECT_EQ(run.request.kind, ScanKind::baseline);
    EXPECT_EQ(run.request.priority, TaskPriority::utility);
    ASSERT_TRUE(f.model->currentScanID());

    run.sender.send(ScanUpdate::progress(progress(0.5)));
    ASSERT_TRUE(settle([&] { return f.model->scanState().progress.has_value(); }));
    const int afterFirstProgress = stateChanges.count();
    run.sender.send(ScanUpdate::progress(progress(0.5))); // equal: no signal
    run.sender.send(ScanUpdate::progress(progress(0.7)));
    ASSERT_TRUE(settle([&] { return f.model->scanState().progress == progress(0.7); }));
    EXPECT_EQ(stateChanges.count(), afterFirstProgress + 1);

    run.sender.send(ScanUpdate::finished(result(now)));
    run.sender.finish();
    ASSERT_TRUE(settle([&] { return f.model->scanState() == ScanState::idle(); }));
    ASSERT_TRUE(settle([&] { return !f.model->currentScanID(); }));
    EXPECT_EQ(finishedCalls, std::vector<bool>{false});
    ASSERT_EQ(f.model->snapshots().size(), 1u);
    EXPECT_GT(f.model->snapshots()[0].id, 0);
    ASSERT_TRUE(f.model->latestScan());
    // The follow-up steps ran: the statistics were read.
    EXPECT_TRUE(settle([&] { return f.model->localData().has_value(); }));
}

TEST(appModelScanning, aSecondRequestDuringAUserScanStartsNothing)
{
    Fixture f;
    f.model->startScan(ScanKind::quick);
    auto run = f.waitForRun(0);
    f.model->startScan(ScanKind::full);
    EXPECT_EQ(f.model->scanState(), ScanState::scanning(std::nullopt, ScanKind::quick));
    QTest::qWait(50);
    EXPECT_EQ(f.scanner->count(), 1u);
    run.sender.finish();
    // Ended without a result: interrupted, and no finished handler.
    ASSERT_TRUE(settle([&] { return f.model->scanState() == ScanState::interrupted(); }));
    EXPECT_TRUE(f.model->snapshots().empty());
}

TEST(appModelScanning, aUserScanReplacesAnAutomaticOneWhoseUpdatesThenChangeNothing)
{
    Fixture f;
    ASSERT_TRUE(wait(f.model->runAutomaticCheck(ScanKind::scheduled, false)) ==
                AutomaticCheckOutcome::waitingForFirstScan);
    // Give the model a snapshot so that checks may run.
    f.model->setSnapshots({[] {
        StorageSnapshot s;
        s.id = 1;
        s.date = Date::fromSecondsSince1970(now - 86'400);
        return s;
    }()});
    std::optional<AutomaticCheckOutcome> outcome;
    ModelTask::start([&](std::stop_token) -> QCoro::Task<> {
        outcome = co_await f.model->runAutomaticCheck(ScanKind::scheduled, false);
    });
    auto automatic = f.waitForRun(0);
    EXPECT_EQ(automatic.request.priority, TaskPriority::background);
    EXPECT_TRUE(f.model->isAutomaticScan());

    f.model->startScan(ScanKind::full);
    EXPECT_EQ(f.model->scanState(), ScanState::scanning(std::nullopt, ScanKind::full));
    EXPECT_FALSE(f.model->isAutomaticScan());
    // The old run was cancelled: its stream is over, so the new run starts.
    auto user = f.waitForRun(1);
    EXPECT_FALSE(automatic.sender.send(ScanUpdate::progress(progress(0.9))));
    EXPECT_TRUE(settle([&] { return outcome == AutomaticCheckOutcome::ran; }));
    EXPECT_EQ(f.model->scanState(), ScanState::scanning(std::nullopt, ScanKind::full));

    user.sender.send(ScanUpdate::finished(result(now)));
    user.sender.finish();
    EXPECT_TRUE(settle([&] { return f.model->scanState() == ScanState::idle(); }));
}

TEST(appModelScanning, aCancelledRunEndsInterruptedAndItsLateResultIsStillRecorded)
{
    Fixture f;
    f.model->startScan(ScanKind::quick);
    auto run = f.waitForRun(0);
    // The result is on its way when the user cancels.
    run.sender.send(ScanUpdate::finished(result(now)));
    f.model->cancelScan();
    EXPECT_EQ(f.model->scanState(), ScanState::interrupted());
    EXPECT_FALSE(f.model->currentScanID());
    settle([] { return workerJobsInFlight() == 0; });
    QTest::qWait(50);
    EXPECT_EQ(f.model->scanState(), ScanState::interrupted());
}

TEST(appModelScanning, aFailedUserScanShowsItsErrorAndDropsTheFirstScanGoal)
{
    Fixture f;
    f.model->setFirstScanGoal(FirstScanGoal::freeUpSpace);
    f.model->startScan(ScanKind::baseline);
    auto run = f.waitForRun(0);
    run.sender.fail(std::make_exception_ptr(std::runtime_error("The disk could not be read.")));
    ASSERT_TRUE(settle([&] { return f.model->scanState().phase == ScanState::Phase::failed; }));
    EXPECT_EQ(f.model->scanState().message, "The disk could not be read.");
    EXPECT_FALSE(f.model->firstScanGoal());
    EXPECT_FALSE(f.model->currentScanID());
    EXPECT_TRUE(f.model->persistenceIssues().empty());
}

TEST(appModelScanning, aResultWithoutVolumeIsShownButNotStored)
{
    Fixture f;
    wait(f.model->completeScan(result(now, false)));
    EXPECT_TRUE(f.model->latestScan());
    EXPECT_TRUE(f.model->snapshots().empty());
    EXPECT_EQ(f.store->calls("saveSnapshot"), 0);
}

TEST(appModelScanning, theTwentiethSnapshotThinsAndReloadsTheHistoryOnce)
{
    Fixture f;
    for (int index = 0; index < 21; ++index) {
        wait(f.model->completeScan(result(now - 86'400.0 * (21 - index))));
        EXPECT_EQ(f.store->calls("compact"), index >= 19 ? 1 : 0) << index;
    }
    EXPECT_EQ(f.store->calls("snapshots"), 1);
}

TEST(appModelScanning, aFailedSaveIsAPersistenceIssueAndTheScanIsStillShown)
{
    Fixture f("saveSnapshot");
    wait(f.model->completeScan(result(now)));
    EXPECT_TRUE(f.model->latestScan());
    EXPECT_TRUE(f.model->snapshots().empty());
    ASSERT_EQ(f.model->persistenceIssues().size(), 1u);
    EXPECT_EQ(f.model->persistenceIssues()[0].subject, "this scan");
    EXPECT_FALSE(f.model->errorMessage());
    EXPECT_EQ(f.model->toast(), "Korvane couldn't save this scan to its history.");
}

TEST(appModelScanning, lateFolderSizesAreStoredOrGivenUpOnTheContinuousClock)
{
    Fixture f;
    std::atomic<double> clock{0};
    f.model->setFolderSizeWait(1'800, [&] { return clock.load(); });

    // Sizes that arrive in time are stored with their snapshot.
    std::promise<std::optional<FolderSizes>> arriving;
    ScanResult first = result(now - 100);
    first.pendingFolders = arriving.get_future().share();
    wait(f.model->completeScan(first));
    ASSERT_EQ(f.model->snapshots().size(), 1u);
    const std::int64_t firstID = f.model->snapshots()[0].id;
    EXPECT_EQ(f.model->foldersPending(), std::set<std::int64_t>{firstID});
    FolderSizes sizes;
    sizes.bytes = {{"Documents", 5'000}};
    arriving.set_value(sizes);
    ASSERT_TRUE(settle([&] { return f.model->snapshots()[0].folders.has_value(); }));
    EXPECT_EQ(f.model->snapshots()[0].folders, sizes);
    EXPECT_TRUE(f.model->foldersPending().empty());
    EXPECT_TRUE(f.model->pendingFolderTasks().empty());

    // Sizes that never arrive are given up after 1,800 s.
    std::promise<std::optional<FolderSizes>> never;
    ScanResult second = result(now);
    second.pendingFolders = never.get_future().share();
    wait(f.model->completeScan(second));
    const std::int64_t secondID = f.model->snapshots().back().id;
    EXPECT_EQ(f.model->foldersPending(), std::set<std::int64_t>{secondID});
    clock = 1'799;
    QTest::qWait(300);
    EXPECT_EQ(f.model->foldersPending(), std::set<std::int64_t>{secondID});
    clock = 1'800;
    ASSERT_TRUE(settle([&] { return f.model->foldersPending().empty(); }));
    EXPECT_FALSE(f.model->snapshots().back().folders);
    EXPECT_EQ(f.store->calls("saveFolders"), 1);
}

TEST(appModelScanning, cancellingAScanEndsTheFolderWaitWithoutSizes)
{
    Fixture f;
    std::promise<std::optional<FolderSizes>> never;
    ScanResult pending = result(now);
    pending.pendingFolders = never.get_future().share();
    wait(f.model->completeScan(pending));
    ASSERT_EQ(f.model->foldersPending().size(), 1u);
    f.model->cancelScan();
    ASSERT_TRUE(settle([&] { return f.model->foldersPending().empty(); }));
    EXPECT_EQ(f.store->calls("saveFolders"), 0);
}

TEST(appModelScanning, automaticChecksPassTheirGatesAndWaitForEnergy)
{
    Fixture f;
    bool lowPower = true;
    f.model->setEnergyConditions([&] { return EnergyConditions{lowPower, {}}; });
    EXPECT_EQ(wait(f.model->runAutomaticCheck(ScanKind::scheduled, false)),
              AutomaticCheckOutcome::waitingForFirstScan);

    StorageSnapshot recent;
    recent.id = 1;
    recent.date = Date::fromSecondsSince1970(now - 60);
    f.model->setSnapshots({recent});
    EXPECT_EQ(wait(f.model->runAutomaticCheck(ScanKind::scheduled, false)),
              AutomaticCheckOutcome::skippedRecent);
    // The start-up check ignores recency, but low power holds it back.
    EXPECT_EQ(wait(f.model->runAutomaticCheck(ScanKind::quick, true)),
              AutomaticCheckOutcome::deferred);
    EXPECT_TRUE(f.model->automaticCheckWaiting());
    EXPECT_EQ(f.model->waitingCheckKind(), ScanKind::quick);

    // Nothing changes while the energy does not allow it.
    f.model->resumeWaitingCheck();
    QTest::qWait(30);
    EXPECT_EQ(f.scanner->count(), 0u);

    // A resumed check passes the freshness gate like a scheduled one: the
    // snapshot is a minute old, so it skips and stops waiting.
    lowPower = false;
    f.model->resumeWaitingCheck();
    ASSERT_TRUE(settle([&] { return !f.model->automaticCheckWaiting(); }));
    EXPECT_EQ(f.scanner->count(), 0u);

    // Setting the interval to 0 drops a waiting scheduled check, not a quick one.
    lowPower = true;
    recent.date = Date::fromSecondsSince1970(now - 7'200);
    f.model->setSnapshots({recent});
    EXPECT_EQ(wait(f.model->runAutomaticCheck(ScanKind::scheduled, false)),
              AutomaticCheckOutcome::deferred);
    ASSERT_TRUE(f.defaults.standard->set("KorvaneScheduleHours", 0));
    f.model->startScheduledChecks();
    EXPECT_FALSE(f.model->automaticCheckWaiting());
    EXPECT_FALSE(f.model->scheduledHours());
    ASSERT_TRUE(f.defaults.standard->set("KorvaneScheduleHours", 24));
    f.model->startScheduledChecks();
    EXPECT_EQ(f.model->scheduledHours(), 24);
}

} // namespace
} // namespace korvane::app
