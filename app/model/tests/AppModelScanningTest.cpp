// The scan road of the model over a scanner the test drives by hand: the scan
// state table, updates of runs that are no longer current, recording results
// (snapshots, thinning, late folder sizes) and automatic checks.

#include "common/ModelTestSupport.h"
#include "model/ScanCompletion.h"
#include "model/StorageToolsModel.h"
#include "services/AppServices.h"
#include "store/LocalStore.h"
#include "store/SQLiteDatabase.h"
#include "testing/EventLoopWait.h"
#include "testing/ManualScanner.h"
#include "testing/TempDir.h"

#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <future>
#include <gtest/gtest.h>

namespace korvane::app::app_model_scanning_test {
namespace {

using testing::TestDefaults;
using testing::wait;

// The second the fixture's services take as the present, so ages are exact: a snapshot dated now -
// 86'400 is one day old to the second, whatever the real clock says.
constexpr double now = 1'790'000'000;

using korvane::testing::ManualScanner;

// Builds a finished quick scan that took ten seconds. Without a volume the result can still be
// shown, but it yields no snapshot to store, which is why the volume can be left out.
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

// The same fraction gives an equal value each time, and the tests rely on that to tell a repeated
// update from a new one. The finished rules are cut to a whole number: 0.5 gives 5 of 10.
ScanProgress progress(double fraction)
{
    ScanProgress value;
    value.fractionCompleted = fraction;
    value.totalRules = 10;
    value.completedRules = static_cast<std::int64_t>(fraction * 10);
    value.currentLabel = "Measuring";
    return value;
}

using korvane::testing::processUntil;
// Runs the event loop until the predicate holds and returns whether it did. The model moves on
// through events of this thread, so a plain sleep would leave it where it is.
template <class Predicate> bool settle(Predicate done)
{
    return processUntil(std::move(done));
}

// Owns one model with the scanner and the store it works on. Both are shared pointers, so the test
// can end a scan by hand or count store calls while the model uses the same objects.
struct Fixture {
    TestDefaults defaults;
    std::shared_ptr<ManualScanner> scanner = std::make_shared<ManualScanner>();
    std::shared_ptr<testing::FailingStore> store;
    std::unique_ptr<AppModel> model;

    // The first two arguments name a store call and say which of its calls fails: ("saveSnapshot",
    // 1) fails the first save. No store call in these tests is named "none", so the default fails
    // nothing.
    explicit Fixture(std::string failing = "none", int onCall = 1,
                     const std::function<void(AppServices&)>& adjust = {})
    {
        AppServices services =
            testing::liveServices("/home/fixture", Date::fromSecondsSince1970(now));
        services.scanner = scanner;
        if (adjust) {
            adjust(services);
        }
        // Wrapped only after adjust has run, so a store that adjust puts in is the one counted and
        // failed. Wrapped earlier, the model would keep working on the store that was replaced.
        store = std::make_shared<testing::FailingStore>(services.store, std::move(failing), onCall);
        model = std::make_unique<AppModel>(services, defaults.overrides(HistoryStores::of(store)));
    }
    ~Fixture()
    {
        // The model goes first, while the store, the scanner and the defaults still exist. Its
        // remaining jobs are then drained, so none of them runs on into the next test.
        model.reset();
        drainWorkerJobs();
        // Timers of the released model (a toast's) notice it is gone.
        QTest::qWait(250);
    }

    // Runs count from zero, so waitForRun(1) returns once two have started. A run begins some time
    // after startScan returns, so its sender must be fetched here before the test can send
    // anything.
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
    QSignalSpy progressChanges(f.model.get(), &AppModel::scanProgressChanged);

    f.model->startScan(ScanKind::baseline);
    // The state changes within the call itself, before the scanner is asked. No progress is known
    // yet, hence the empty first argument.
    EXPECT_EQ(f.model->scanState(), ScanState::scanning(std::nullopt, ScanKind::baseline));
    auto run = f.waitForRun(0);
    EXPECT_EQ(run.request.kind, ScanKind::baseline);
    EXPECT_EQ(run.request.priority, TaskPriority::utility);
    ASSERT_TRUE(f.model->currentScanID());

    // Progress of the running scan is its own signal: views that show no
    // progress are not woken by it.
    const int beforeProgress = stateChanges.count();
    run.sender.send(ScanUpdate::progress(progress(0.5)));
    ASSERT_TRUE(settle([&] { return f.model->scanState().progress.has_value(); }));
    const int afterFirstProgress = progressChanges.count();
    EXPECT_EQ(afterFirstProgress, 1);
    run.sender.send(ScanUpdate::progress(progress(0.5))); // equal: no signal
    run.sender.send(ScanUpdate::progress(progress(0.7)));
    // Updates are handled in the order they were sent. Once 0.7 shows, the equal 0.5 before it has
    // been dealt with too, so the count below would include a signal it had caused.
    ASSERT_TRUE(settle([&] { return f.model->scanState().progress == progress(0.7); }));
    EXPECT_EQ(progressChanges.count(), afterFirstProgress + 1);
    EXPECT_EQ(stateChanges.count(), beforeProgress) << "no state change while it only progresses";

    // The finished update carries the result, and finish() then closes the stream. Closing it
    // without such an update counts as an interruption, as the next test shows.
    run.sender.send(ScanUpdate::finished(result(now)));
    run.sender.finish();
    ASSERT_TRUE(settle([&] { return f.model->scanState() == ScanState::idle(); }));
    // Waited for apart from the idle state, because the run may keep its ID a little longer than
    // the state shows it as scanning.
    ASSERT_TRUE(settle([&] { return !f.model->currentScanID(); }));
    // One entry proves a single call of the handler, and false says that the scan was asked for by
    // the user.
    EXPECT_EQ(finishedCalls, std::vector<bool>{false});
    ASSERT_EQ(f.model->snapshots().size(), 1u);
    // The result was built without any ID, so one above zero was given to the snapshot when it was
    // recorded.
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
    // The second request is dropped, not queued: the state keeps the kind of the first scan, quick
    // and not full.
    EXPECT_EQ(f.model->scanState(), ScanState::scanning(std::nullopt, ScanKind::quick));
    // That nothing happens can't be waited for with a condition, so the loop runs for a short
    // while in which a second run would reach the scanner.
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
    // With no snapshot at all an automatic check ends at once and starts no scan, so the run
    // awaited further down is number 0.
    ASSERT_TRUE(wait(f.model->runAutomaticCheck(ScanKind::scheduled, false)) ==
                AutomaticCheckOutcome::waitingForFirstScan);
    // Give the model a snapshot so that checks may run.
    f.model->setSnapshots({[] {
        StorageSnapshot s;
        s.id = 1;
        s.date = Date::fromSecondsSince1970(now - 86'400);
        return s;
    }()});
    // Filled when the check returns. The check waits for its scan, and that scan ends only through
    // what this test does next, so waiting for the check right here would never come to an end.
    std::optional<AutomaticCheckOutcome> outcome;
    ModelTask::start([&](std::stop_token) -> QCoro::Task<> {
        outcome = co_await f.model->runAutomaticCheck(ScanKind::scheduled, false);
    });
    auto automatic = f.waitForRun(0);
    EXPECT_EQ(automatic.request.priority, TaskPriority::background);
    EXPECT_TRUE(f.model->isAutomaticScan());

    f.model->startScan(ScanKind::full);
    // The user's scan owns the state as soon as startScan returns, though its own run has yet to
    // reach the scanner.
    EXPECT_EQ(f.model->scanState(), ScanState::scanning(std::nullopt, ScanKind::full));
    EXPECT_FALSE(f.model->isAutomaticScan());
    // The old run was cancelled: its stream is over, so the new run starts.
    auto user = f.waitForRun(1);
    // A send that returns false found its stream closed, so the 0.9 never reaches the model.
    EXPECT_FALSE(automatic.sender.send(ScanUpdate::progress(progress(0.9))));
    // The check that was replaced still reports that it ran. Its end comes while the user's scan
    // is going and must not turn that scan's state into idle or interrupted.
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
    // The result is on its way when the user cancels: sent behind a progress
    // update, it is still queued when Stop is pressed, since the model takes
    // the next update only once the main thread has handled the one before.
    run.sender.send(ScanUpdate::progress(progress(0.5)));
    run.sender.send(ScanUpdate::finished(result(now)));
    // Nothing runs the event loop between the two sends and this call, so the model can't have
    // handled the result before the cancel.
    f.model->cancelScan();
    EXPECT_EQ(f.model->scanState(), ScanState::interrupted());
    EXPECT_FALSE(f.model->currentScanID());
    // The scanner delivered it before the stop: it is stored all the same.
    EXPECT_TRUE(settle([&] { return f.model->snapshots().size() == 1; }));
    // One save in all: the late result is recorded once, even though its run is no longer the
    // current one.
    EXPECT_EQ(f.store->calls("saveSnapshot"), 1);
    // Recording goes on after the snapshot appears. The workers are emptied and the loop runs a
    // little longer, so a late step that put the state back to idle would show in the check below.
    settle([] { return workerJobsInFlight() == 0; });
    QTest::qWait(50);
    EXPECT_EQ(f.model->scanState(), ScanState::interrupted());
}

// The scan that verifies a clean-up, put back or Trash deletion is stopped by
// Stop Scan like any other: its scanner is told, and the action it ends
// goes on at once.
TEST(appModelScanning, stopScanReachesTheVerificationScan)
{
    Fixture f;
    // A QCoro task starts running when it is called, so the scan is under way although nobody
    // awaits it yet. The task is kept to be awaited at the end.
    auto verification = f.model->runVerificationScan();
    auto run = f.waitForRun(0);
    EXPECT_EQ(run.request.kind, ScanKind::verification);
    ASSERT_TRUE(f.model->scanState().isScanning());
    f.model->cancelScan();
    EXPECT_EQ(f.model->scanState(), ScanState::interrupted());
    // The cancel shows in the model's state at once, but the scanner's side of the stream learns
    // of it later, so this one is waited for.
    EXPECT_TRUE(settle([&] { return run.sender.isCancelled(); }));
    // Returns only when the verification has ended. The scanner sends no result here, so the
    // cancel alone has to let it go on.
    wait(std::move(verification));
}

TEST(appModelScanning, aFailedUserScanShowsItsErrorAndDropsTheFirstScanGoal)
{
    Fixture f;
    // The goal is set before the scan so that the failure has something to drop; a goal that was
    // never there would pass the check below for nothing.
    f.model->setFirstScanGoal(FirstScanGoal::freeUpSpace);
    f.model->startScan(ScanKind::baseline);
    auto run = f.waitForRun(0);
    run.sender.fail(std::make_exception_ptr(std::runtime_error("The disk could not be read.")));
    ASSERT_TRUE(settle([&] { return f.model->scanState().phase == ScanState::Phase::failed; }));
    // The text of the exception reaches the state unchanged.
    EXPECT_EQ(f.model->scanState().message, "The disk could not be read.");
    EXPECT_FALSE(f.model->firstScanGoal());
    EXPECT_FALSE(f.model->currentScanID());
    // A scan that fails is not a history that fails: the error stays in the scan state and adds
    // nothing to the list of persistence issues.
    EXPECT_TRUE(f.model->persistenceIssues().empty());
}

TEST(appModelScanning, aResultWithoutVolumeIsShownButNotStored)
{
    Fixture f;
    // completeScan takes a result straight to the recording steps, so no scanner run is needed.
    // The tests that follow use the same short way in.
    wait(f.model->completeScan(result(now, false)));
    EXPECT_TRUE(f.model->latestScan());
    EXPECT_TRUE(f.model->snapshots().empty());
    EXPECT_EQ(f.store->calls("saveSnapshot"), 0);
}

TEST(appModelScanning, theTwentiethSnapshotThinsAndReloadsTheHistoryOnce)
{
    Fixture f;
    for (int index = 0; index < 21; ++index) {
        // One scan a day, oldest first: index 0 lies 21 days before now and index 20 one day
        // before. The dates must differ and rise, as they would in a real history.
        wait(f.model->completeScan(result(now - 86'400.0 * (21 - index))));
        // Indexes 0 to 18 leave the history as it is, index 19 is the twentieth snapshot and thins
        // it, and index 20 must not do so again, so the count stays at 1.
        EXPECT_EQ(f.store->calls("compact"), index >= 19 ? 1 : 0) << index;
    }
    // The list in memory is read back from the store after the thinning only; the other scans are
    // added to it without a read.
    EXPECT_EQ(f.store->calls("snapshots"), 1);
}

TEST(appModelScanning, aFailedSaveIsAPersistenceIssueAndTheScanIsStillShown)
{
    Fixture f("saveSnapshot");
    wait(f.model->completeScan(result(now)));
    EXPECT_TRUE(f.model->latestScan());
    // A snapshot that could not be saved is left out of the list, so the history on screen holds
    // nothing that the store lacks.
    EXPECT_TRUE(f.model->snapshots().empty());
    ASSERT_EQ(f.model->persistenceIssues().size(), 1u);
    EXPECT_EQ(f.model->persistenceIssues()[0].subject, "this scan");
    // A failed save is told in a toast and kept as an issue. The error message stays empty, as the
    // scan itself went well.
    EXPECT_FALSE(f.model->errorMessage());
    EXPECT_EQ(f.model->toast(), "Korvane couldn't save this scan to its history.");
}

TEST(appModelScanning, aHistoryOfANewerReleaseSaysOnceThatItIsOnlyRead)
{
    korvane::testing::TempDir folder;
    const std::string path = (folder.path() / "history.sqlite").string();
    // Opening the path once creates the database with its meta table. The store is a temporary,
    // gone at the end of this line, so the file is free for the next step.
    ASSERT_TRUE(LocalStore::onDisk(path));
    {
        auto later = SQLiteDatabase::open(path);
        ASSERT_TRUE(later);
        // There is no condition, so each row of meta takes the new value. The inner block closes
        // this connection before the store is opened again and finds itself read-only.
        ASSERT_TRUE(later->execute("UPDATE meta SET value = '99';"));
    }
    auto store = LocalStore::onDisk(path);
    ASSERT_TRUE(store && (*store)->isReadOnly());
    Fixture f("none", 1, [&](AppServices& services) { services.store = *store; });

    wait(f.model->completeScan(result(now)));
    EXPECT_TRUE(f.model->latestScan()) << "the scan is still shown";
    EXPECT_EQ(f.model->toast(), "This history was saved by a newer version of Korvane. Korvane "
                                "shows it but can't add new scans to it.");
    EXPECT_TRUE(f.model->persistenceIssues().empty());
    // Cleared by hand, so that a toast after the second scan could only be a new one and not the
    // first still standing.
    f.model->setToast(std::nullopt);
    wait(f.model->completeScan(result(now + 3'600)));
    EXPECT_EQ(f.model->toast(), std::nullopt) << "said once";
}

TEST(appModelScanning, lateFolderSizesAreStoredOrGivenUpOnTheContinuousClock)
{
    Fixture f;
    std::atomic<double> clock{0};
    // The test moves this clock itself, so half an hour of waiting passes in an instant and its
    // limit can be met to the second.
    f.model->setFolderSizeWait(1'800, [&] { return clock.load(); });

    // Sizes that arrive in time are stored with their snapshot.
    std::promise<std::optional<FolderSizes>> arriving;
    ScanResult first = result(now - 100);
    first.pendingFolders = arriving.get_future().share();
    // Returns while the sizes are still on their way: the snapshot is stored and shown first, and
    // its ID stays in foldersPending until they come or are given up.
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
    // Both records of the wait must be empty, the ID and the task, or waits that are over would
    // pile up with each scan.
    EXPECT_TRUE(f.model->pendingFolderTasks().empty());

    // Sizes that never arrive are given up after 1,800 s.
    std::promise<std::optional<FolderSizes>> never;
    ScanResult second = result(now);
    second.pendingFolders = never.get_future().share();
    wait(f.model->completeScan(second));
    const std::int64_t secondID = f.model->snapshots().back().id;
    EXPECT_EQ(f.model->foldersPending(), std::set<std::int64_t>{secondID});
    // One second short of the limit. The pause in real time lets the model look at the clock, and
    // the snapshot must still be pending.
    clock = 1'799;
    QTest::qWait(300);
    EXPECT_EQ(f.model->foldersPending(), std::set<std::int64_t>{secondID});
    clock = 1'800;
    ASSERT_TRUE(settle([&] { return f.model->foldersPending().empty(); }));
    EXPECT_FALSE(f.model->snapshots().back().folders);
    // The one call belongs to the first snapshot. Giving up writes nothing for the second.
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
    // No scan is running at this point, only the wait for sizes left by a finished one. Cancelling
    // has to reach that wait as well.
    f.model->cancelScan();
    ASSERT_TRUE(settle([&] { return f.model->foldersPending().empty(); }));
    EXPECT_EQ(f.store->calls("saveFolders"), 0);
}

TEST(appModelScanning, automaticChecksPassTheirGatesAndWaitForEnergy)
{
    Fixture f;
    bool lowPower = true;
    // Both lambdas read lowPower anew at each call, so setting the variable changes the energy
    // conditions without another call to the model.
    f.model->setEnergyConditions([&] { return EnergyConditions{lowPower, {}}; });
    EXPECT_EQ(wait(f.model->runAutomaticCheck(ScanKind::scheduled, false)),
              AutomaticCheckOutcome::waitingForFirstScan);

    StorageSnapshot recent;
    recent.id = 1;
    recent.date = Date::fromSecondsSince1970(now - 60);
    f.model->setSnapshots({recent});
    // Power is low here too, yet the answer is skippedRecent: the age of the last snapshot is
    // looked at before the energy. The first-scan gate above comes before both.
    EXPECT_EQ(wait(f.model->runAutomaticCheck(ScanKind::scheduled, false)),
              AutomaticCheckOutcome::skippedRecent);
    // The start-up check ignores recency, but low power holds it back.
    EXPECT_EQ(wait(f.model->runAutomaticCheck(ScanKind::quick, true)),
              AutomaticCheckOutcome::deferred);
    EXPECT_TRUE(f.model->automaticCheckWaiting());
    // The kind is remembered with the wait, so that a later resume knows which check to run.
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
    // Two hours old passes the freshness gate that a minute did not, so the scheduled check now
    // gets as far as the energy gate and waits there.
    recent.date = Date::fromSecondsSince1970(now - 7'200);
    f.model->setSnapshots({recent});
    EXPECT_EQ(wait(f.model->runAutomaticCheck(ScanKind::scheduled, false)),
              AutomaticCheckOutcome::deferred);
    ASSERT_TRUE(f.defaults.standard->set("KorvaneScheduleHours", 0));
    // The stored interval is read when this is called; writing the setting alone changes nothing
    // in the model.
    f.model->startScheduledChecks();
    EXPECT_FALSE(f.model->automaticCheckWaiting());
    EXPECT_FALSE(f.model->scheduledHours());
    ASSERT_TRUE(f.defaults.standard->set("KorvaneScheduleHours", 24));
    f.model->startScheduledChecks();
    EXPECT_EQ(f.model->scheduledHours(), 24);
}

// Counts the notification questions; every other answer is fixed.
class CountingPermissions final : public PermissionProviding {
public:
    explicit CountingPermissions(PermissionState state)
        : m_state(state)
    {
    }
    // Raised by requestNotificationAuthorization alone. Questions about folders or opening at
    // login leave it as it is.
    int questions = 0;

    QCoro::Task<PermissionState> currentState() override { co_return m_state; }
    QCoro::Task<PermissionStatus> requestDownloadsAccess() override
    {
        co_return PermissionStatus::granted;
    }
    QCoro::Task<PermissionStatus> requestNotificationAuthorization() override
    {
        ++questions;
        // The answer is kept, so a later currentState() agrees with what was just granted.
        m_state.notifications = PermissionStatus::granted;
        co_return PermissionStatus::granted;
    }
    std::expected<void, OpenAtLoginError> setOpensAtLogin(bool) override { return {}; }

private:
    PermissionState m_state;
};

TEST(appModelScanning, theIndexSizeIsReadAfterAScanAtMostOnceADayAndNoAnswerLeavesNoDate)
{
    std::atomic<int> reads = 0;
    std::atomic<std::int64_t> answer = -1; // below zero: no answer, as without the helper
    // The reader is put into the services before the model is built. It counts each call, answered
    // or not, so a read without an answer can be told from no read.
    Fixture f("none", 1, [&](AppServices& services) {
        services.spotlightIndexBytes = [&]() -> std::optional<std::int64_t> {
            ++reads;
            const std::int64_t bytes = answer;
            return bytes < 0 ? std::nullopt : std::optional<std::int64_t>(bytes);
        };
    });
    const std::string key = ScanCompletion::lastSpotlightIndexCheckKey;

    // No answer: nothing shown, nothing failed, no date, so it is asked again.
    f.model->startScan(ScanKind::quick);
    auto run = f.waitForRun(0);
    run.sender.send(ScanUpdate::finished(result(now)));
    run.sender.finish();
    ASSERT_TRUE(settle([&] { return reads == 1 && f.model->localData().has_value(); }));
    // The date would be written after the read. Emptying the workers first gives such a write its
    // chance before the check that there is none.
    drainWorkerJobs();
    EXPECT_FALSE(f.defaults.standard->value(key));
    ASSERT_EQ(f.model->snapshots().size(), 1u);
    EXPECT_FALSE(f.model->snapshots()[0].system && f.model->snapshots()[0].system->spotlightBytes);
    EXPECT_TRUE(f.model->persistenceIssues().empty());

    // An answer is kept in the newest snapshot, in memory and in the history.
    answer = 7'000'000;
    // Asked again at the same moment as before. This works only because the unanswered read left
    // no date; with one, the limit of a day would stop it.
    wait(f.model->refreshSpotlightIndexSize());
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(f.defaults.standard->doubleValue(key), now);
    ASSERT_TRUE(f.model->snapshots().back().system);
    EXPECT_EQ(f.model->snapshots().back().system->spotlightBytes, 7'000'000);
    // Asks the store and not the model, so a size that was changed only in memory would not pass.
    const auto stored = f.store->snapshots(std::nullopt);
    ASSERT_TRUE(stored && stored->value.size() == 1u && stored->value[0].system);
    EXPECT_EQ(stored->value[0].system->spotlightBytes, 7'000'000);

    // At most once a day; a date after now (the clock was set back) is due.
    const struct {
        const char* name;
        double lastCheck;
        bool reads;
    } cases[] = {
        {"just now", now, false},
        {"a second short of a day", now - 86'399, false},
        {"a day ago", now - 86'400, true},
        {"dated in the future", now + 3'600, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each row, since a read that succeeds sets the date itself and would
        // decide the next row. The limit is reached at exactly 86'400 seconds: 86'399 is too
        // early.
        ASSERT_TRUE(f.defaults.standard->set(key, c.lastCheck));
        const int before = reads;
        wait(f.model->refreshSpotlightIndexSize());
        EXPECT_EQ(reads - before, c.reads ? 1 : 0);
    }
    // The same size again saves nothing.
    EXPECT_EQ(f.store->calls("saveSystemFacts"), 1);
}

TEST(appModelScanning, theIndexSizeIsNeverReadInDemoMode)
{
    TestDefaults defaults;
    std::atomic<int> reads = 0;
    AppServices services = testing::demoServices();
    services.spotlightIndexBytes = [&]() -> std::optional<std::int64_t> {
        ++reads;
        return 1;
    };
    AppModel model(services, defaults.overrides());
    StorageSnapshot snapshot;
    snapshot.id = 1;
    // Gives the model a snapshot that could take the size, so that a missing one can't be the
    // reason why nothing is read.
    model.setSnapshots({snapshot});
    wait(model.refreshSpotlightIndexSize());
    EXPECT_EQ(reads, 0);
}

TEST(appModelScanning, notificationsAreAskedForOnceOnlyWhenTheWarningCanUseThem)
{
    const struct Case {
        const char* name;
        // Changes a single condition and leaves the others as they allow the question. A row that
        // does not ask therefore names the one thing that prevented it.
        std::function<void(AppModel&, TestDefaults&, PermissionState&)> setUp;
        bool asks;
    } cases[] = {
        {"warning on, never asked, not requested, window open and active",
         [](AppModel&, TestDefaults&, PermissionState&) {}, true},
        {"warning off",
         [](AppModel& m, TestDefaults&, PermissionState&) { m.setWarnsAboutFreeSpaceDrops(false); },
         false},
        {"asked before",
         [](AppModel&, TestDefaults& d, PermissionState&) {
             ASSERT_TRUE(d.standard->set(ScanCompletion::askedNotificationsForDropsKey, true));
         },
         false},
        {"denied",
         [](AppModel&, TestDefaults&, PermissionState& p) {
             p.notifications = PermissionStatus::denied;
         },
         false},
        {"unknown",
         [](AppModel&, TestDefaults&, PermissionState& p) {
             p.notifications = PermissionStatus::unknown;
         },
         false},
        {"window closed",
         [](AppModel& m, TestDefaults&, PermissionState&) {
             m.setIsMainWindowOpen([] { return false; });
         },
         false},
        {"another application active",
         [](AppModel& m, TestDefaults&, PermissionState&) {
             m.setIsApplicationActive([] { return false; });
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDefaults defaults;
        auto permissions = std::make_shared<CountingPermissions>(PermissionState::initial());
        AppServices services = testing::liveServices("/home/fixture");
        services.permissions = permissions;
        AppModel model(services, defaults.overrides());
        PermissionState state = PermissionState::initial();
        c.setUp(model, defaults, state);
        // Set after the row's change. The provider keeps its initial state, so in the denied and
        // unknown rows the model decides by the permissions it holds itself.
        model.setPermissions(state);

        wait(model.askForDropNotificationsIfNeeded());
        EXPECT_EQ(permissions->questions, c.asks ? 1 : 0);
        if (!c.asks) {
            continue;
        }
        EXPECT_TRUE(defaults.standard->boolValue(ScanCompletion::askedNotificationsForDropsKey));
        EXPECT_EQ(model.permissions().notifications, PermissionStatus::granted);
        // Once: the flag stays even when the answer is taken back.
        state.notifications = PermissionStatus::notRequested;
        // The permission again looks as if nobody had asked. Only the stored flag is left to stop
        // a second question.
        model.setPermissions(state);
        wait(model.askForDropNotificationsIfNeeded());
        EXPECT_EQ(permissions->questions, 1);
    }
}

// Demo Mode's services (as the program builds them) ask through their
// permission provider like the live ones: what a test must not ask, it
// replaces the provider for, and no switch of the services skips the question.
TEST(appModelScanning, demoModeAsksForNotificationsThroughItsPermissionProvider)
{
    TestDefaults defaults;
    auto services =
        AppServices::makeDemo(testing::bundledRecipes(), LaunchOptions::Scenario::standard);
    ASSERT_TRUE(services.has_value());
    auto permissions = std::make_shared<CountingPermissions>(PermissionState::initial());
    // Replaced before the services move into the model, so the question lands in the counter and
    // not in the demo's own provider.
    services->permissions = permissions;
    AppModel model(std::move(*services), defaults.overrides());
    model.setPermissions(PermissionState::initial());
    model.setIsMainWindowOpen([] { return true; });
    model.setIsApplicationActive([] { return true; });

    wait(model.askForDropNotificationsIfNeeded());
    EXPECT_EQ(permissions->questions, 1);
    EXPECT_EQ(model.permissions().notifications, PermissionStatus::granted);
}

TEST(appModelScanning, theSchedulerRunsScheduledChecksAndHearsWhenOneWasDeferred)
{
    Fixture f;
    double clock = 1'000;
    f.model->setScheduleClock([&] { return clock; });
    bool lowPower = true;
    f.model->setEnergyConditions([&] { return EnergyConditions{lowPower, {}}; });
    StorageSnapshot older;
    older.id = 1;
    // A day old, so neither the first-scan gate nor the freshness gate can stop the checks below;
    // the energy alone decides.
    older.date = Date::fromSecondsSince1970(now - 86'400);
    f.model->setSnapshots({older});

    f.model->startScheduledChecks(); // no stored interval: 6 hours
    ScheduledScanner& scheduler = f.model->scheduler();
    ASSERT_TRUE(scheduler.isArmed());
    EXPECT_EQ(scheduler.interval(), 21'600);
    // The tolerance is 15 percent of the interval: 0.15 of 21'600 s is 3'240 s.
    EXPECT_EQ(scheduler.tolerance(), 3'240);
    EXPECT_EQ(f.model->scheduledHours(), 6);
    QSignalSpy ended(&scheduler, &ScheduledScanner::checkEnded);

    // Not yet due: nothing runs.
    clock += 21'600 * 0.8;
    scheduler.checkDue();
    QTest::qWait(20);
    EXPECT_EQ(ended.count(), 0);

    // Due in low power: the check waits and the scheduler hears "deferred".
    clock += 21'600;
    scheduler.checkDue();
    ASSERT_TRUE(settle([&] { return ended.count() == 1; }));
    // The signal's argument says whether the check was put off: true here, false for the scan that
    // runs to its end below.
    EXPECT_TRUE(ended[0][0].toBool());
    EXPECT_TRUE(f.model->automaticCheckWaiting());
    EXPECT_EQ(f.scanner->count(), 0u);

    // Due again with power: a scheduled, automatic scan runs to its end.
    lowPower = false;
    // 25'920 s later, past the interval even with its tolerance added, 24'840 s.
    clock += 21'600 * 1.2;
    scheduler.checkDue();
    auto run = f.waitForRun(0);
    EXPECT_EQ(run.request.kind, ScanKind::scheduled);
    EXPECT_EQ(run.request.priority, TaskPriority::background);
    // The scheduler hears of the end only when the scan has ended, so the test must send a result
    // and close the stream.
    run.sender.send(ScanUpdate::finished(result(now)));
    run.sender.finish();
    ASSERT_TRUE(settle([&] { return ended.count() == 2; }));
    EXPECT_FALSE(ended[1][0].toBool());
    EXPECT_FALSE(f.model->automaticCheckWaiting());

    // Off, then on again, then the shutdown: one schedule at most, none after.
    ASSERT_TRUE(f.defaults.standard->set("KorvaneScheduleHours", 0));
    f.model->startScheduledChecks();
    EXPECT_FALSE(scheduler.isArmed());
    ASSERT_TRUE(f.defaults.standard->set("KorvaneScheduleHours", 24));
    f.model->startScheduledChecks();
    EXPECT_EQ(scheduler.interval(), 86'400);
    f.model->shutDown();
    EXPECT_FALSE(scheduler.isArmed());
    EXPECT_FALSE(f.model->scheduledHours());
    // A shutdown is final: asking for the schedule again must not arm it, even with 24 hours still
    // stored.
    f.model->startScheduledChecks();
    EXPECT_FALSE(scheduler.isArmed());
}

} // namespace
} // namespace korvane::app::app_model_scanning_test
