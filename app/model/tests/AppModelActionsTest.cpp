// The model's clean-up, Trash, records, alerts and Apple Intelligence actions
// over a demo bundle with an in-memory history, with fakes where the Part's
// edge cases need them.

#include "common/ModelTestSupport.h"
#include "model/ApplicationControlling.h"
#include "model/StorageAlerts.h"
#include "model/StorageToolsModel.h"
#include "system/HelperDaemon.h"
#include "system/PermissionProviding.h"
#include "system/PrivilegedHelperClient.h"
#include "testing/EnglishTexts.h"
#include "testing/EventLoopWait.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <condition_variable>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>

namespace korvane::app::app_model_actions_test {
namespace {

namespace fs = std::filesystem;

// Runs during static initialisation, before main starts the tests. Google Test takes ownership of
// the environment, so nothing here deletes it, and the variable exists only to make the call
// happen. Tests below compare toasts and error messages word for word in English.
[[maybe_unused]] const auto* const englishTexts =
    ::testing::AddGlobalTestEnvironment(new korvane::testing::EnglishTexts);

// One fixed instant for receipts and alerts. The snooze test measures exactly a week from it,
// which only comes out when the model's clock gives this same instant.
const Date now = Date::fromSecondsSince1970(1'790'000'000);

// An executor that reports progress (`reports` targets, one report each),
// then waits until released, then returns one receipt per item.
class GatedExecutor final : public CleanupExecuting {
public:
    explicit GatedExecutor(std::int64_t reports = 1)
        : m_reports(reports)
    {
    }

    // Must run on a thread other than the test's, because the test thread blocks in
    // waitUntilRunning and later calls release. The confirmation and the stop token are ignored,
    // so release is the one way out of the wait, and a test that never calls it hangs.
    CleanupOutcome execute(std::span<const PlanItem> items, const CleanupConfirmation&,
                           const std::string&, const ProgressSink& progress,
                           std::stop_token) const override
    {
        // All reports go out before the run is counted, so once waitUntilRunning returns there are
        // no more to come. The index counts from 0: with 10,000 reports the last one is {"First",
        // 9999, 10000}.
        for (std::int64_t index = 0; index < m_reports; ++index)
            progress(CleanupProgress{"First", index, m_reports});
        {
            // The inner scope drops the lock before the receipts are built; the wait itself also
            // gives the mutex up, so release and runs can take it meanwhile.
            std::unique_lock lock(m_mutex);
            ++m_runs;
            m_changed.notify_all();
            // The predicate covers spurious wake-ups and also a release made before the run began,
            // in which case execute passes straight through.
            m_changed.wait(lock, [&] { return m_released; });
        }
        CleanupOutcome outcome;
        for (const auto& item : items) {
            CleanupReceipt receipt;
            // Each receipt gets a fresh id, so a test can recognise its own run's receipt among
            // those of earlier runs in the same model.
            receipt.id = Uuid::random();
            receipt.actionTitle = item.action.title;
            receipt.ruleID = item.action.rule.id;
            receipt.date = now;
            // The status says the items wait in the Trash, yet no trashed item is listed in the
            // receipt. The first test therefore expects a count of 0 and no offer to delete.
            receipt.status = CleanupReceipt::Status::awaitingTrashEmpty;
            outcome.receipts.push_back(receipt);
        }
        return outcome;
    }
    void waitUntilRunning() const
    {
        // Blocks the calling thread without turning its event loop, so anything queued for the
        // main thread arrives only once the test processes events. The run count never goes back
        // to 0, so this waits for the first run only.
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_runs > 0; });
    }
    void release() const
    {
        // The flag is never cleared: one release lets the current run and every later one through.
        std::scoped_lock lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    int runs() const
    {
        std::scoped_lock lock(m_mutex);
        return m_runs;
    }

private:
    std::int64_t m_reports;
    // The mutable members let the const execute, waitUntilRunning and release change state. The
    // reading of m_reports needs no lock, since nothing changes it after construction.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    mutable bool m_released = false; // guarded by m_mutex
    mutable int m_runs = 0;          // guarded by m_mutex
};

// Builds the smallest item the clean-up flow accepts in these tests. The rule's id and the safety
// fields keep their defaults, so a test that depends on them sets them itself.
PlanItem automaticItem(std::string id)
{
    PlanItem item;
    item.kind = PlanItem::Kind::automatic;
    item.action.id = std::move(id);
    // Reads the id back from the item because the parameter has just been moved from. "action:a"
    // gives the title "Clear action:a".
    item.action.title = "Clear " + item.action.id;
    item.action.mechanism = CleanupMechanism::trash;
    FindingItem target;
    // The path is only a label here: GatedExecutor reads the action's title and rule id and never
    // touches the targets.
    target.url = "/home/demo/.cache/x";
    item.action.targets = {target};
    return item;
}

using korvane::testing::processUntil;

TEST(appModelCleanup, aRunningCleanupKeepsItsFlowAndIgnoresLateProgress)
{
    testing::TestDefaults defaults;
    auto services = testing::demoServices();
    auto executor = std::make_shared<GatedExecutor>();
    // The gated executor has to be in the services before the model is built from them.
    services.executor = executor;
    AppModel model(services, defaults.overrides());
    model.startCleanupFlow(std::vector{automaticItem("action:a")});
    ASSERT_TRUE(model.cleanupFlow());
    // Kept so that the flow seen after the run can be told from a new one: the flow is cleared in
    // between, and only its id shows that the same one came back.
    const Uuid flowID = model.cleanupFlow()->id;

    // A QCoro task starts at once and runs to its first suspension, so the clean-up is already
    // under way while the test holds the unfinished task.
    auto run = model.runConfirmedCleanup();
    executor->waitUntilRunning();
    // The reports were made on the executor's thread; the main thread sees them only when its
    // event loop turns, hence processUntil and not a direct check.
    ASSERT_TRUE(processUntil([&] { return model.cleanupProgress().has_value(); }));
    EXPECT_EQ(model.cleanupFlow()->stage.phase, CleanupFlow::Stage::Phase::running);
    EXPECT_TRUE(model.isCleanupRunning());

    // The sheet is closed; nothing opens a new flow while the run continues,
    // and a second confirmation starts no second run.
    model.setCleanupFlow(std::nullopt);
    model.startCleanupFlow(std::vector{automaticItem("action:b")});
    EXPECT_FALSE(model.cleanupFlow());
    // The executor has not been released yet, so the fact that this wait returns shows that the
    // second confirmation neither joined the first run nor began one of its own.
    testing::wait(model.runConfirmedCleanup());

    // Release comes before the wait. The other way round, the test would wait for a run that is
    // itself waiting for the release.
    executor->release();
    testing::wait(std::move(run));
    EXPECT_EQ(executor->runs(), 1);
    ASSERT_TRUE(model.cleanupFlow()) << "the done stage reappears";
    EXPECT_EQ(model.cleanupFlow()->id, flowID);
    EXPECT_EQ(model.cleanupFlow()->stage.phase, CleanupFlow::Stage::Phase::done);
    EXPECT_EQ(model.cleanupFlow()->inTrashCount, 0);
    EXPECT_EQ(model.cleanupFlow()->trashDeletion.phase, TrashDeletionState::Phase::notOffered);
    // The run ended with a verification scan of the model's own.
    ASSERT_TRUE(model.latestScan());
    EXPECT_EQ(model.latestScan()->kind, ScanKind::verification);

    // A progress report that arrives now changes nothing.
    QCoreApplication::processEvents();
    // Events still queued were processed just before this check, so a report applied late would
    // show up here as a phase other than done.
    EXPECT_EQ(model.cleanupFlow()->stage.phase, CleanupFlow::Stage::Phase::done);
    EXPECT_EQ(model.receipts().size(), 1u);
    // Worker jobs are finished while the model, the services and the defaults still exist; these
    // locals are destroyed as soon as the test returns.
    ASSERT_TRUE(drainWorkerJobs());
}

// Ten thousand targets report ten thousand times: the model takes the
// latest report only, apart from the flow, whose items are neither copied
// nor compared for a report.
TEST(appModelCleanup, progressOfManyTargetsReachesTheModelAsItsLatestReportOnly)
{
    testing::TestDefaults defaults;
    auto services = testing::demoServices();
    // The count is far above what could pass as ordinary change signals, so a model that signalled
    // once per target would break the limit below by a wide margin.
    auto executor = std::make_shared<GatedExecutor>(10'000);
    services.executor = executor;
    AppModel model(services, defaults.overrides());
    model.startCleanupFlow(std::vector{automaticItem("action:a")});
    int flowChanges = 0;
    int progressChanges = 0;
    // Connected after startCleanupFlow, so opening the flow is not counted and the change to the
    // running stage is the first one seen.
    QObject::connect(&model, &AppModel::cleanupFlowChanged, [&] { ++flowChanges; });
    QObject::connect(&model, &AppModel::cleanupProgressChanged, [&] { ++progressChanges; });

    auto run = model.runConfirmedCleanup();
    // The main thread blocks here until all 10,000 reports have been made, so they gather behind
    // it and not one at a time between event loop turns.
    executor->waitUntilRunning();
    ASSERT_TRUE(processUntil(
        [&] { return model.cleanupProgress() == CleanupProgress{"First", 9'999, 10'000}; }));
    // Checked before the release, because the done stage changes the flow once more.
    EXPECT_EQ(flowChanges, 1) << "the running stage, set once";
    // The limit leaves room for a few intermediate reports, whose number depends on how the
    // threads happen to run.
    EXPECT_LT(progressChanges, 10) << "not one change per target";

    executor->release();
    testing::wait(std::move(run));
    EXPECT_EQ(model.cleanupFlow()->stage.phase, CleanupFlow::Stage::Phase::done);
    EXPECT_FALSE(model.cleanupProgress()) << "a finished run has no progress";
    ASSERT_TRUE(drainWorkerJobs());
}

// Running applications whose every reading is counted, with those made on
// the main thread (where reading this computer's processes and applications
// would stall the window).
class CountingControl final : public ApplicationControlling {
public:
    RunningApplications runningApplications() const override
    {
        ++readings;
        // The application object lives on the main thread, so its thread is the one to compare
        // with. This needs a QCoreApplication to exist whenever the control is read.
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++onMainThread;
        return RunningApplications{{{"org.browser.main", "Browser"}}};
    }
    // Only counts the request. The browser stays in runningApplications, so a wait for it to quit
    // can end by its deadline but not by success.
    void terminate(const std::string&) override { ++quitRequests; }
    void forceTerminate(const std::string&) override {}

    // Atomic because the readings happen on worker threads while the test reads the counters on
    // the main thread; mutable because runningApplications is const.
    mutable std::atomic<int> readings = 0;
    std::atomic<int> quitRequests = 0;
    mutable std::atomic<int> onMainThread = 0;
};

// Whether applications run is read off the main thread, once per check: once
// per rebuild of the plan, whose questions (what to quit before an item's
// clean-up, on every refresh of the page) are answered from that reading,
// and once for a quit before a clean-up.
TEST(appModelCleanup, whetherApplicationsRunIsReadOncePerCheckOffTheMainThread)
{
    testing::TestDefaults defaults;
    auto control = std::make_shared<CountingControl>();
    auto overrides = defaults.overrides();
    overrides.applicationControl = control;
    AppModel model(testing::demoServices(), overrides);
    testing::wait(model.start());
    // Jobs that start left behind could still read the applications, so they are finished before
    // the count is taken as the baseline.
    ASSERT_TRUE(drainWorkerJobs());
    ASSERT_TRUE(model.latestScan());
    ASSERT_FALSE(model.plan().items.empty());
    // Starting may take more than one reading, so the test fixes no number for it and compares
    // later counts with this one.
    const int afterStart = control->readings;
    EXPECT_GE(afterStart, 1);

    testing::wait(model.rebuildDerivedState(false));
    // Exactly one more reading than the baseline: fewer would leave the plan on an old answer,
    // more would mean the rebuild asks again for single items.
    EXPECT_EQ(control->readings, afterStart + 1);
    EXPECT_TRUE(model.planRunningApplications().contains("org.browser.main"));
    PlanItem quitting = automaticItem("action:browser");
    quitting.action.safety.automaticCleanupAllowed = true;
    // The wildcard has to match the running "org.browser.main". The answer expected below is the
    // display name "Browser", not the bundle id or the pattern.
    quitting.action.rule.consequences.quitBundleIDs = {"org.browser.*"};
    quitting.finding.safety.inUse = InUseStatus::running({"Browser"});
    for (int refresh = 0; refresh < 3; ++refresh) {
        // The answers for the plan's own items are thrown away; the loop is there to show that
        // asking, three times over, adds no reading.
        for (const PlanItem& item : model.plan().items)
            (void)model.appsToQuitBeforeCleanup(item, model.planRunningApplications());
        EXPECT_EQ(model.appsToQuitBeforeCleanup(quitting, model.planRunningApplications()),
                  std::optional<std::vector<std::string>>(std::vector<std::string>{"Browser"}));
    }
    EXPECT_EQ(control->readings, afterStart + 1) << "the plan's questions read nothing";
    // The counter is never reset, so this covers the model's start as well as the rebuild.
    EXPECT_EQ(control->onMainThread, 0);
}

// A demo clean-up moves its recipes' bytes to the Trash and nothing else:
// the map's measured space and System Data's App data keep their figures,
// and the Trash page, measured before, shows the Trash the map now counts
// without a Refresh (Demo Mode watches no Trash folder). A second clean-up
// moves the page on again.
TEST(appModelCleanup, aDemoCleanUpMovesItsBytesToTheTrashAndTheTrashPageFollows)
{
    testing::TestDefaults defaults;
    // The program's own demo bundle: its executor, world and Trash.
    auto services = AppServices::makeDemo(testing::bundledRecipes(), LaunchOptions::Scenario::standard);
    ASSERT_TRUE(services);
    AppModel model(std::move(*services), defaults.overrides());
    testing::wait(model.start());
    ASSERT_TRUE(drainWorkerJobs());
    StorageToolsModel& tools = model.storageTools();
    // The page is measured once before any clean-up. Each later change to its report must
    // therefore come from the model, as the test does not ask again.
    tools.measureTrash();
    // Both conditions count: a report may already be there while a scan that will replace it is
    // still running.
    ASSERT_TRUE(processUntil([&] { return tools.trashReport() && !tools.activeScan(); }));

    // Takes the three figures from one moment so that before and after can be compared. The
    // optionals are dereferenced unchecked, so a finished scan is a precondition; start and the
    // drained jobs provide it. A figure that is absent becomes -1.
    const auto figures = [&] {
        const StorageSnapshot latest = *model.latestSnapshot();
        const SystemDataBreakdown breakdown = model.systemDataBreakdown(latest);
        const auto* appData = breakdown.part(SystemDataBreakdown::PartID::appData);
        return std::tuple{model.startupDiskCoverage()->measured(),
                          appData && appData->bytes ? *appData->bytes : -1,
                          latest.system && latest.system->trashBytes ? *latest.system->trashBytes
                                                                     : -1};
    };
    // The three groups share no recipe, so each round moves bytes that no earlier round has moved,
    // and the Trash grows from round to round.
    for (const auto& recipes : {std::set<std::string>{"slack.cache", "vscode.cache"},
                                std::set<std::string>{"browsers.chrome"}, std::set<std::string>{"apps.logs"}}) {
        // The set is ordered, so the label is the alphabetically first recipe: "slack.cache" for
        // the first round.
        SCOPED_TRACE(*recipes.begin());
        const auto [measured, appData, trash] = figures();
        // Rejects the -1 that marks a missing figure; without this, two missing figures would
        // compare as equal further down.
        ASSERT_GE(appData, 0);
        std::vector<PlanItem> items;
        std::int64_t planned = 0;
        for (const PlanItem& item : model.plan().items)
            if (recipes.contains(item.action.rule.id)) {
                items.push_back(item);
                // The expected growth of the Trash is the sum of the estimates: with 10 bytes in
                // the Trash and items of 3 and 4, it must hold 17 afterwards.
                planned += item.action.estimatedBytes;
            }
        // A recipe that is missing from the plan would otherwise make the round clean less than
        // intended and still pass.
        ASSERT_EQ(items.size(), recipes.size());
        // The plan may class these items differently. Only the copies are changed, so the model's
        // own plan keeps its kinds.
        for (PlanItem& item : items)
            item.kind = PlanItem::Kind::automatic;
        model.startCleanupFlow(items);
        ASSERT_TRUE(model.cleanupFlow());
        testing::wait(model.runConfirmedCleanup());
        ASSERT_EQ(model.cleanupFlow()->stage.phase, CleanupFlow::Stage::Phase::done);
        // The page follows the clean-up with a scan of its own; its report is compared only once
        // that scan has ended.
        ASSERT_TRUE(processUntil([&] { return !tools.activeScan(); }));
        ASSERT_TRUE(drainWorkerJobs());

        const auto [measuredAfter, appDataAfter, trashAfter] = figures();
        EXPECT_EQ(measuredAfter, measured) << "a move to the Trash measures nothing new";
        EXPECT_EQ(appDataAfter, appData) << "the caches' bytes do not come back as App data";
        EXPECT_EQ(trashAfter, trash + planned);
        ASSERT_TRUE(tools.trashReport());
        EXPECT_EQ(tools.trashReport()->allocatedBytes(), trashAfter)
            << "the Trash page shows the map's Trash";
        // Closes the finished sheet so that the next round starts with no flow and its ASSERT_TRUE
        // proves that a new one opened.
        model.setCleanupFlow(std::nullopt);
    }
}

TEST(appModelCleanup, applicationsThatDoNotQuitLeaveTheItemUnselected)
{
    testing::TestDefaults defaults;
    // The browser's id stands in both sets, and the test relies on it still running after it was
    // asked to quit. The map supplies the name used in the error message.
    auto control = std::make_shared<DemoApplicationControl>(
        std::set<std::string>{"org.browser.main"}, std::set<std::string>{"org.browser.main"},
        std::map<std::string, std::string>{{"org.browser.main", "Browser"}});
    auto overrides = defaults.overrides();
    overrides.applicationControl = control;
    AppModel model(testing::demoServices(), overrides);

    // A clock that moves only when the model sleeps, so fifteen seconds of waiting take no real
    // time. The lambdas share the time and the counter through shared pointers, which keeps both
    // alive as long as the model holds the lambdas.
    auto clock = std::make_shared<std::chrono::steady_clock::time_point>();
    auto sleeps = std::make_shared<int>(0);
    model.setQuitWaitClock([clock] { return *clock; },
                           [clock, sleeps](std::chrono::milliseconds wait) -> QCoro::Task<> {
                               *clock += wait;
                               ++*sleeps;
                               co_return;
                           });
    PlanItem item = automaticItem("action:browser");
    // The item is allowed, in use and tied to the browser, so the quit that fails is the one thing
    // that keeps it from being cleaned.
    item.action.safety.automaticCleanupAllowed = true;
    item.action.rule.consequences.quitBundleIDs = {"org.browser.*"};
    item.finding.safety.inUse = InUseStatus::running({"Browser"});

    testing::wait(model.quitAppsAndClean(item, std::chrono::seconds(15)));
    // 15,000 ms divided by 250 ms gives 60 sleeps. A different step, or one more poll after the
    // deadline, would change the count.
    EXPECT_EQ(*sleeps, 60) << "0.25 s steps up to the 15 s deadline";
    EXPECT_EQ(model.errorMessage(),
              "Browser didn't quit. It may be waiting for you to save something. Save your work in "
              "Browser, then try again.");
    // The item must leave the quitting set on failure too, or it would go on looking busy and
    // could not be tried again.
    EXPECT_TRUE(model.quittingItemIDs().empty());
    EXPECT_FALSE(model.planSelection().contains("action:browser"));
}

// Quit & Clean pressed again while the first press still reads the
// processes starts no second run: the applications are asked to quit once.
TEST(appModelCleanup, aSecondPressOfQuitAndCleanStartsNoSecondRun)
{
    testing::TestDefaults defaults;
    auto control = std::make_shared<CountingControl>();
    auto overrides = defaults.overrides();
    overrides.applicationControl = control;
    AppModel model(testing::demoServices(), overrides);
    // The clock stands still, so the wait can end only because the timeout passed below is zero.
    // With a longer timeout and a browser that never quits, the deadline would never come.
    model.setQuitWaitClock([] { return std::chrono::steady_clock::time_point{}; },
                           [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
    PlanItem item = automaticItem("action:browser");
    item.action.safety.automaticCleanupAllowed = true;
    item.action.rule.consequences.quitBundleIDs = {"org.browser.*"};
    item.finding.safety.inUse = InUseStatus::running({"Browser"});

    // Both presses are made before the event loop turns. The first is suspended in its off-thread
    // reading, so the second meets a run that has not yet asked any application to quit.
    auto first = model.quitAppsAndClean(item, std::chrono::seconds(0));
    auto second = model.quitAppsAndClean(item, std::chrono::seconds(0));
    testing::wait(std::move(first));
    testing::wait(std::move(second));
    // The control reports the browser as running for as long as it is asked, so a second run would
    // have counted a second request.
    EXPECT_EQ(control->quitRequests, 1);
    EXPECT_TRUE(model.quittingItemIDs().empty());
}

// "Notify me if it returns" on a finished clean-up watches its receipts and
// marks that clean-up, even when its sheet was closed and another clean-up
// was begun while the watches were saved: the later one is not watched.
TEST(appModelCleanup, watchingForReturnMarksOnlyTheCleanUpItStartedFrom)
{
    testing::TestDefaults defaults;
    auto services = testing::demoServices();
    auto executor = std::make_shared<GatedExecutor>();
    // Released in advance: the flag stays set, so the clean-ups of both rounds finish without a
    // gate.
    executor->release();
    services.executor = executor;
    AppModel model(services, defaults.overrides());
    const auto pipItem = [] {
        PlanItem item = automaticItem("action:pip");
        // The watch needs a rule that the store knows and that may return; the helper's default
        // rule id would not do.
        item.action.rule.id = "pip.cache";
        return item;
    };
    // These two checks are preconditions. If the recipe were renamed or no longer marked as
    // returning, the test should stop here and not fail later in a misleading way.
    ASSERT_TRUE(model.services().ruleStore.rule("pip.cache"));
    ASSERT_TRUE(model.services().ruleStore.rule("pip.cache")->consequences.mayReturn);

    // Both rounds use one model, so watches from the first are still there in the second. That is
    // why the check below looks for this round's receipt id and not for a number of watches.
    for (const bool anotherBegins : {false, true}) {
        SCOPED_TRACE(anotherBegins ? "another clean-up begins meanwhile" : "the same sheet stays");
        model.setCleanupFlow(std::nullopt);
        model.startCleanupFlow(std::vector{pipItem()});
        testing::wait(model.runConfirmedCleanup());
        ASSERT_TRUE(model.cleanupFlow());
        ASSERT_EQ(model.cleanupFlow()->stage.phase, CleanupFlow::Stage::Phase::done);
        ASSERT_EQ(model.currentCleanupReceipts().size(), 1u);
        // Both ids are taken before the watch starts, because the second round replaces the flow
        // while the watch is being saved.
        const Uuid receiptID = model.currentCleanupReceipts().front().id;
        const Uuid cleanedID = model.cleanupFlow()->id;

        // Started but not awaited: it is suspended while the watches are saved, which gives the
        // second round its chance to swap the flow.
        auto watching = model.watchCleanedItemsForReturn();
        if (anotherBegins) {
            model.setCleanupFlow(std::nullopt);
            model.startCleanupFlow(std::vector{automaticItem("action:later")});
            ASSERT_TRUE(model.cleanupFlow());
            ASSERT_NE(model.cleanupFlow()->id, cleanedID);
        }
        testing::wait(std::move(watching));
        EXPECT_FALSE(model.isStartingToWatch());
        EXPECT_TRUE(std::ranges::any_of(model.watches(), [&](const RegrowthWatch& watch) {
            return watch.receiptID == receiptID;
        })) << "the cleaned receipt is watched";
        ASSERT_TRUE(model.cleanupFlow());
        // In the first round the flow is still the cleaned one and must be marked. In the second
        // it is "action:later", which must stay unmarked although the receipt of the earlier
        // clean-up is watched.
        EXPECT_EQ(model.cleanupFlow()->watchingForReturn, !anotherBegins)
            << "only the clean-up the watch began from says it is watched";
    }
    ASSERT_TRUE(drainWorkerJobs());
    // Waits for the toast's own task so that it does not outlive the model.
    testing::wait(model.toastTask().finished());
}

TEST(appModelTrash, aDeletionWhoseRecordCannotBeSavedDeletesNothing)
{
    testing::TestDefaults defaults;
    auto services = testing::liveServices("/home/fixture");
    // Wraps the real store and makes just the named operation fail. The model gets the wrapper
    // through the overrides, so the failure is met by its own history writes.
    auto failing = std::make_shared<testing::FailingStore>(services.store, "saveOperation");
    AppModel model(services, defaults.overrides(HistoryStores::of(failing)));
    korvane::testing::TempDir trash;
    // A real file in a temporary folder, since the outcome is checked on disk and not only in the
    // answer.
    const auto file = trash.writeFile("files/kept.bin", "data");
    TrashedItem item;
    item.trashURL = file.string();
    item.originalPath = "/home/fixture/kept.bin";
    // Differs from the file's four bytes and from zero, so a deletion counted by mistake would
    // show in deletedBytes.
    item.allocatedBytes = 4096;

    const auto answer = testing::wait(model.deleteFromTrash({item}));
    EXPECT_EQ(answer.deletedBytes, 0);
    EXPECT_EQ(answer.problems,
              std::vector<std::string>{
                  "Nothing was deleted: Korvane couldn't save a record of it first."});
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(model.persistenceIssues().size(), 1u);
    EXPECT_EQ(model.persistenceIssues().front().subject, "the Trash deletion");
    // An empty request reports no problem although the store still fails, so it ends before a
    // record is attempted.
    EXPECT_TRUE(testing::wait(model.deleteFromTrash({})).problems.empty());
    testing::wait(model.toastTask().finished());
}

TEST(appModelRecords, aFailedEraseChangesNothing)
{
    testing::TestDefaults defaults;
    auto services = testing::liveServices("/home/fixture");
    auto failing = std::make_shared<testing::FailingStore>(services.store, "eraseAll");
    CleanupReceipt receipt;
    receipt.id = Uuid::random();
    receipt.actionTitle = "Clear Caches";
    receipt.date = now;
    // Saved through the underlying store; the wrapper is made to fail at erasing only, and both
    // see the same data.
    ASSERT_TRUE(services.store->saveReceipt(receipt));
    // State kept outside the history that erasing would also clear. It must survive when the
    // history could not be erased, or the two would no longer match.
    ASSERT_TRUE(
        defaults.standard->set("KorvaneTrashOutcome", {{"acknowledged", nlohmann::json::object()},
                                                       {"watched", nlohmann::json::object()}}));
    AppModel model(services, defaults.overrides(HistoryStores::of(failing)));
    testing::wait(model.reloadReceipts());
    ASSERT_EQ(model.receipts().size(), 1u);

    testing::wait(model.eraseLocalHistory());
    EXPECT_EQ(model.receipts().size(), 1u);
    ASSERT_TRUE(model.errorMessage());
    EXPECT_TRUE(model.errorMessage()->starts_with("Korvane couldn't erase its history: "));
    // No toast, since a message of success next to the error would contradict it.
    EXPECT_FALSE(model.toast());
    EXPECT_TRUE(defaults.standard->value("KorvaneTrashOutcome"));
    // Asks the underlying store directly, so the receipt is known to be on record and not merely
    // left in the model's list.
    EXPECT_EQ(services.store->receipts()->value.size(), 1u);
}

TEST(appModelRecords, anOperationRecordWhoseSaveFailedStaysShownAcrossReloads)
{
    testing::TestDefaults defaults;
    auto services = testing::liveServices("/home/fixture");
    korvane::testing::TempDir trash;
    TrashedItem item;
    item.trashURL = trash.writeFile("files/a").string();
    item.originalPath = "/home/fixture/a";
    // The record is saved first; every later save fails here.
    auto failsSecond = std::make_shared<testing::FailingStore>(services.store, "saveOperation", 2);
    // The first save, of the record as committing, succeeds and the one that should store its end
    // fails. The store is thus left with an outdated status that a reload must not bring back.
    AppModel second(services, defaults.overrides(HistoryStores::of(failsSecond)));
    testing::wait(second.deleteFromTrash({item}));
    ASSERT_FALSE(second.operations().empty());
    // Checked once before the reload, so a failure tells whether the deletion or the reload lost
    // the finished status.
    EXPECT_NE(second.operations().front().status, OperationRecord::Status::committing);
    testing::wait(second.reloadOperations());
    ASSERT_FALSE(second.operations().empty());
    EXPECT_NE(second.operations().front().status, OperationRecord::Status::committing)
        << "the finished record is still shown, not the stored committing one";
    testing::wait(second.toastTask().finished());
}

TEST(appModelAlerts, snoozeFromTheNotificationLastsExactlyAWeek)
{
    testing::TestDefaults defaults;
    auto services = testing::liveServices("/home/fixture");
    BudgetRule alert{Uuid::random(),
                     "Caches",
                     BudgetRule::Target::rule("pip.cache"),
                     BudgetRule::Kind::sizeAbove(1),
                     true,
                     true,
                     std::nullopt,
                     now};
    // Stored before the model exists, so the model learns of the alert through reloadBudgets, as
    // it would for one from an earlier session.
    ASSERT_TRUE(services.store->saveBudget(alert));
    AppModel model(services, defaults.overrides());
    testing::wait(model.reloadBudgets());

    testing::wait(model.handleStorageAlertAction(alert.id, BudgetNotificationAction::snooze));
    ASSERT_EQ(model.budgets().size(), 1u);
    ASSERT_TRUE(model.budgets().front().snoozedUntil);
    // 7 days × 24 hours × 3,600 seconds = 604,800. The comparison is exact, so the end is counted
    // from the moment of the action and not rounded to a day.
    EXPECT_EQ(model.budgets().front().snoozedUntil->secondsSince(now), 604'800);

    // The id belongs to no alert. A handler that fell back to the only alert there is would switch
    // it off, which the next check would catch.
    testing::wait(
        model.handleStorageAlertAction(Uuid::random(), BudgetNotificationAction::disable));
    EXPECT_TRUE(model.budgets().front().isEnabled) << "an unknown alert is ignored";

    testing::wait(model.handleStorageAlertAction(alert.id, BudgetNotificationAction::changeLimit));
    ASSERT_TRUE(model.budgetDraft());
    // The draft edits the existing alert: the same id and not new, so saving it replaces the alert
    // and adds no second one.
    EXPECT_FALSE(model.budgetDraft()->isNew);
    EXPECT_EQ(model.budgetDraft()->budget.id, alert.id);
    EXPECT_EQ(model.settingsTab(), SettingsTab::alerts);
}

// The login item's switch, over a system that refuses to change it.
class RefusingLoginItem final : public PermissionProviding {
public:
    QCoro::Task<PermissionState> currentState() override { co_return PermissionState::initial(); }
    QCoro::Task<PermissionStatus> requestDownloadsAccess() override
    {
        co_return PermissionStatus::denied;
    }
    QCoro::Task<PermissionStatus> requestNotificationAuthorization() override
    {
        co_return PermissionStatus::denied;
    }
    // Refuses both directions, whatever is asked, so the model has to keep the value it had.
    std::expected<void, OpenAtLoginError> setOpensAtLogin(bool) override
    {
        return std::unexpected(OpenAtLoginError{EACCES});
    }
};

// A switch shows the model's value once its operation has ended: when the
// change could not be made, the value stays and is still signalled (once),
// so the switch turns back. Return alerts (a finding's switch and the Apple
// Intelligence one) and the login item.
TEST(appModelSwitches, aChangeThatFailedStillSignalsTheValueItLeft)
{
    StorageFinding finding;
    finding.rule.id = "pip.cache";
    finding.rule.title = "pip's cache";
    // Built by the same function for the same rule, so the model recognises it as this finding's
    // return alert by its rule id.
    const BudgetRule watching = StorageAlerts::makeReturnAlert(finding.rule, now);
    struct Case {
        const char* failing;
        bool storedBefore;
        bool asked;
    };
    // Switching on with a save that fails, from nothing stored, and switching off with a delete
    // that fails, from a stored alert. In both, asked is the opposite of storedBefore, so a value
    // that changed anyway would be noticed.
    for (const Case& c : {Case{"saveBudget", false, true}, Case{"deleteBudget", true, false}}) {
        SCOPED_TRACE(c.failing);
        testing::TestDefaults defaults;
        auto services = testing::liveServices("/home/fixture");
        if (c.storedBefore) {
            ASSERT_TRUE(services.store->saveBudget(watching));
        }
        auto failing = std::make_shared<testing::FailingStore>(services.store, c.failing);
        AppModel model(services, defaults.overrides(HistoryStores::of(failing)));
        testing::wait(model.reloadBudgets());
        // Establishes the starting value; without it the later check could pass for a model that
        // never loaded the alert.
        ASSERT_EQ(model.storageAlertWatching(finding.rule.id), c.storedBefore);
        // Created after the reload, whose own signal would otherwise be counted too.
        QSignalSpy budgets(&model, &AppModel::budgetsChanged);
        testing::wait(model.setStorageAlertWatching(finding, c.asked));
        EXPECT_EQ(model.storageAlertWatching(finding.rule.id), c.storedBefore);
        EXPECT_EQ(budgets.count(), 1);
        EXPECT_TRUE(model.errorMessage());
    }

    testing::TestDefaults defaults;
    auto services = testing::liveServices("/home/fixture");
    services.permissions = std::make_shared<RefusingLoginItem>();
    AppModel model(services, defaults.overrides());
    // Covers the login item as well: one signal with an unchanged value is what turns the switch
    // back.
    QSignalSpy permissions(&model, &AppModel::permissionsChanged);
    testing::wait(model.setOpensAtLogin(true));
    EXPECT_EQ(model.permissions().openAtLogin, PermissionState::initial().openAtLogin);
    EXPECT_EQ(permissions.count(), 1);
    EXPECT_TRUE(model.errorMessage()) << "the refusal is told";
}

// Quick flips of a finding's "Notify me if this returns", each made while the
// one before is still saving, end with what the last flip asked: on, off, on
// leaves one return alert, never two, in the model and in the history.
TEST(appModelSwitches, quickFlipsOfAReturnAlertEndAsTheLastFlipAsked)
{
    StorageFinding finding;
    finding.rule.id = "pip.cache";
    finding.rule.title = "pip's cache";
    // alerts is the number of return alerts left at the end, 1 or 0: it follows the last flip and
    // not the number of flips that asked for on.
    struct Case {
        const char* name;
        std::vector<bool> flips;
        std::size_t alerts;
    };
    const Case cases[] = {
        {"on, off, on", {true, false, true}, 1},
        {"on, off", {true, false}, 0},
        {"on, on", {true, true}, 1},
        {"on, off, on, off, on", {true, false, true, false, true}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TestDefaults defaults;
        auto services = testing::liveServices("/home/fixture");
        AppModel model(services, defaults.overrides());
        testing::wait(model.reloadBudgets());
        std::vector<QCoro::Task<>> flips;
        // Every flip is started before any is awaited, so the later ones overlap the saves of the
        // earlier ones. Awaiting inside this loop would run them one by one and test nothing new.
        for (const bool on : c.flips)
            flips.push_back(model.setStorageAlertWatching(finding, on));
        for (auto& flip : flips)
            testing::wait(std::move(flip));
        // Counts by target and not by id, because two overlapping flips could each create an alert
        // for the same rule under an id of its own.
        const auto returnAlerts = [&](const std::vector<BudgetRule>& alerts) {
            return std::ranges::count_if(alerts, [&](const BudgetRule& alert) {
                return alert.target == BudgetRule::Target::rule(finding.rule.id);
            });
        };
        EXPECT_EQ(returnAlerts(model.budgets()), static_cast<std::ptrdiff_t>(c.alerts));
        EXPECT_EQ(model.storageAlertWatching(finding.rule.id), c.alerts > 0);
        // The store is read as well, since the model could show one alert while two were saved and
        // the second would appear at the next load.
        const auto stored = services.store->budgets();
        ASSERT_TRUE(stored);
        EXPECT_EQ(returnAlerts(stored->value), static_cast<std::ptrdiff_t>(c.alerts));
        testing::wait(model.toastTask().finished());
    }
}

TEST(appModelIntelligence, stagesAndCancellation)
{
    testing::TestDefaults defaults;
    AppModel model(testing::demoServices(), defaults.overrides());

    // Confirming without a run, or outside the confirm stage, does nothing.
    model.confirmAICleanup();
    EXPECT_FALSE(model.aiCleanup());

    model.beginAICleanup();
    ASSERT_TRUE(model.aiCleanup());
    EXPECT_EQ(model.aiCleanup()->stage.phase, AICleanupFlow::Stage::Phase::preparing);
    // The id shows whether the second begin kept the run or replaced it, which the phase alone
    // would not, as both would be preparing.
    const Uuid first = model.aiCleanup()->id;
    model.beginAICleanup();
    EXPECT_EQ(model.aiCleanup()->id, first) << "one run at a time";
    model.confirmAICleanup();
    EXPECT_EQ(model.aiCleanup()->stage.phase, AICleanupFlow::Stage::Phase::preparing);

    // Cancelling while preparing drops the flow and its task at once and tells the user so; the
    // measurement already handed to a worker may still finish.
    model.cancelAICleanup();
    EXPECT_FALSE(model.aiCleanup());
    EXPECT_FALSE(model.aiCleanupTask());
    EXPECT_EQ(model.toast(), "Cancelled. Nothing was changed.");
    // The order matters: first the workers finish, then the events they queued are processed. Only
    // after both has a late result had its chance to arrive.
    ASSERT_TRUE(drainWorkerJobs());
    QCoreApplication::processEvents();
    EXPECT_FALSE(model.aiCleanup()) << "a late measurement of the cancelled run changes nothing";

    // A run that reaches confirm closes without a toast when cancelled there.
    model.beginAICleanup();
    // The flow is checked before its stage is read, because it is optional and the condition runs
    // on each turn of the event loop.
    ASSERT_TRUE(processUntil([&] {
        return model.aiCleanup() &&
               model.aiCleanup()->stage.phase != AICleanupFlow::Stage::Phase::preparing;
    }));
    EXPECT_EQ(model.aiCleanup()->stage.phase, AICleanupFlow::Stage::Phase::confirm);
    EXPECT_FALSE(model.aiCleanupBlockers().empty()) << "Linux has no Apple Intelligence to clean";
    // Blockers are present, so confirming leaves the stage at confirm and starts nothing.
    model.confirmAICleanup();
    EXPECT_EQ(model.aiCleanup()->stage.phase, AICleanupFlow::Stage::Phase::confirm);
    // Clears any message left over from the first cancellation, so that the absence of a toast
    // below is the result of this one.
    model.setToast(std::nullopt);
    model.cancelAICleanup();
    EXPECT_FALSE(model.aiCleanup());
    EXPECT_FALSE(model.toast());
    ASSERT_TRUE(drainWorkerJobs());
    testing::wait(model.toastTask().finished());
}

// The page's refresh measures the storage, and every measurement, the
// refresh's or a clean-up's, rebuilds the report the page shows.
TEST(appModelIntelligence, everyMeasurementRebuildsTheReport)
{
    testing::TestDefaults defaults;
    AppModel model(testing::demoServices(), defaults.overrides());
    testing::wait(model.start());
    ASSERT_TRUE(model.isLoaded());
    // A scan still running could fill the two values after they are cleared, and the test would
    // credit the refresh with them.
    ASSERT_TRUE(processUntil([&] { return !model.scanState().isScanning(); }));
    // Both are emptied so that whatever is found afterwards must come from refreshAIStorage.
    model.setAiStorageScan(std::nullopt);
    model.setAiReport(std::nullopt);

    testing::wait(model.refreshAIStorage());
    ASSERT_TRUE(model.aiStorageScan());
    EXPECT_FALSE(model.aiStorageScan()->ruleResults.empty());
    EXPECT_TRUE(model.aiReport());
    // The finished refresh leaves no task behind, so the page no longer counts as refreshing.
    EXPECT_FALSE(model.aiRefreshTask().isValid());

    // Only the report is cleared this time; its return shows that the measurement of a clean-up's
    // preparing stage rebuilds it too.
    model.setAiReport(std::nullopt);
    model.beginAICleanup();
    ASSERT_TRUE(processUntil([&] {
        return model.aiCleanup() &&
               model.aiCleanup()->stage.phase != AICleanupFlow::Stage::Phase::preparing;
    }));
    EXPECT_TRUE(model.aiReport());
    model.cancelAICleanup();
    model.shutDown();
    ASSERT_TRUE(drainWorkerJobs());
    testing::wait(model.toastTask().finished());
}

// The system's service manager as the helper client sees it: switched as asked.
class SwitchedDaemon final : public HelperDaemon {
public:
    // Registering and unregistering succeed, yet the status stays notRegistered. Both switches can
    // therefore be thrown without an error from the service, while the helper never becomes
    // usable.
    HelperDaemonStatus status() override { return HelperDaemonStatus::notRegistered; }
    std::expected<void, HelperDaemonError> registerDaemon() override { return {}; }
    std::expected<void, HelperDaemonError> unregisterDaemon() override { return {}; }
};

// Switching the administrator helper on or off asks again what an open
// uninstall may use, for that flow only.
TEST(appModelSettings, switchingTheHelperRechecksAnOpenUninstall)
{
    korvane::testing::TempDir folder;
    testing::TestDefaults defaults;
    AppServices services = testing::liveServices(folder.path().string());
    // The socket and helper paths lie in the temporary folder, where nothing creates them, so no
    // helper of the computer itself is reached.
    services.privilegedHelper = std::make_shared<PrivilegedHelperClient>(
        PrivilegedHelperClient::Configuration{"app.korvane.Korvane", "1",
                                              (folder.path() / "helper.socket").string(),
                                              (folder.path() / "KorvaneHelper").string()},
        std::make_shared<SwitchedDaemon>());
    AppModel model(services, defaults.overrides());
    StorageToolsModel& tools = model.storageTools();

    // Without an open uninstall there is nothing to check.
    testing::wait(model.enableAdministratorHelper());
    ASSERT_TRUE(drainWorkerJobs());
    QCoreApplication::processEvents();
    // The events were processed first, so a check that wrongly created a flow would have shown it
    // by now.
    EXPECT_FALSE(tools.uninstallFlow());

    // The helper's answers land in the open flow, and only in the one they
    // were asked for.
    AppUninstallFlow first;
    first.id = Uuid::random();
    first.stage = AppUninstallStage::review();
    // A new flow has no helperAvailability yet, so the moment it gets a value is the moment the
    // answer arrived.
    tools.setUninstallFlow(first);
    model.setErrorMessage(std::nullopt);
    testing::wait(model.enableAdministratorHelper());
    ASSERT_TRUE(processUntil([&] { return tools.uninstallFlow()->helperAvailability.has_value(); }));
    EXPECT_EQ(tools.uninstallFlow()->id, first.id);
    EXPECT_EQ(tools.uninstallFlow()->helperAvailability->kind,
              PrivilegedHelperAvailability::Kind::unsupported);
    EXPECT_EQ(tools.uninstallFlow()->fullDiskAccess, PermissionStatus::granted);

    // A second flow with its own id and again without an answer: the one found in it must come
    // from switching the helper off, not from the earlier check.
    AppUninstallFlow second;
    second.id = Uuid::random();
    second.stage = AppUninstallStage::review();
    tools.setUninstallFlow(second);
    testing::wait(model.disableAdministratorHelper());
    ASSERT_TRUE(processUntil([&] { return tools.uninstallFlow()->helperAvailability.has_value(); }));
    EXPECT_EQ(tools.uninstallFlow()->id, second.id);
    ASSERT_TRUE(drainWorkerJobs());
    testing::wait(model.toastTask().finished());
}

TEST(appModelSettings, helperSwitchAndSettingsLinksInDemoMode)
{
    testing::TestDefaults defaults;
    AppModel model(testing::demoServices(), defaults.overrides());
    testing::wait(model.refreshHelperAvailability());
    ASSERT_TRUE(model.helperAvailability());
    EXPECT_EQ(*model.helperAvailability(), PrivilegedHelperAvailability::unsupported(
                                               "Demo Mode never uses the administrator helper."));
    // Demo Mode answers the switch without an error message, even though the helper is reported as
    // unsupported.
    testing::wait(model.enableAdministratorHelper());
    EXPECT_FALSE(model.errorMessage());

    model.openSettingsLink(SystemSettingsLink::loginItems);
    EXPECT_EQ(model.toast(),
              "Would open Tweaks \u25B8 Startup Applications");
    // Each call replaces the toast of the one before, so the message is compared right after every
    // step.
    model.revealInFinder("/home/demo/Videos");
    EXPECT_EQ(model.toast(), "Demo Mode paths are illustrative and don't exist on this computer.");
    model.openTrash();
    EXPECT_EQ(model.toast(), "Demo Mode does not open your real Trash.");
    testing::wait(model.toastTask().finished());
}

// The links to the desktop's settings: outside Demo Mode each opens its pane
// through the program's opener; in Demo Mode none does, and the toast names
// the pane instead.
TEST(appModelSettings, settingsLinksOpenTheirPaneOutsideDemoModeOnly)
{
    // Pairs what a control does with the pane it must lead to. The control's name serves only the
    // failure trace.
    struct Link {
        const char* control;
        std::function<void(AppModel&)> press;
        SystemSettingsLink pane;
    };
    const Link links[] = {
        {"Open Settings (read permission)",
         [](AppModel& m) {
             // This control passes an address and a title, the others pass the link itself. Both
             // ways have to end in the same opener and the same wording of the toast.
             m.openSystemSettings(address(SystemSettingsLink::fullDiskAccess),
                                  paneTitle(SystemSettingsLink::fullDiskAccess));
         },
         SystemSettingsLink::fullDiskAccess},
        {"Storage Settings\u2026",
         [](AppModel& m) { m.openSettingsLink(SystemSettingsLink::storage); },
         SystemSettingsLink::storage},
        {"System Data's Open Software Update",
         [](AppModel& m) { m.openSettingsLink(SystemSettingsLink::softwareUpdate); },
         SystemSettingsLink::softwareUpdate},
    };
    korvane::testing::TempDir home;
    for (const bool demo : {true, false}) {
        for (const Link& link : links) {
            SCOPED_TRACE(std::string(link.control) + (demo ? " in Demo Mode" : " live"));
            testing::TestDefaults defaults;
            // A new model for each of the six combinations, so no toast or opened address carries
            // over to the next link.
            AppModel model(demo ? testing::demoServices() : testing::liveServices(home.path().string()),
                           defaults.overrides());
            ASSERT_EQ(model.services().isDemo, demo);
            std::vector<std::string> opened;
            // Set before the press and only recording, so even the live case opens nothing on the
            // desktop. The view is copied into a string, because it need not outlive the call.
            model.setSettingsOpener(
                [&](std::string_view address) { opened.emplace_back(address); });
            link.press(model);
            if (demo) {
                EXPECT_TRUE(opened.empty()) << "nothing of the computer's own opens";
                EXPECT_EQ(model.toast(), "Would open " + paneTitle(link.pane));
            } else {
                // Compares the whole list, so a pane opened twice, or another one opened as well,
                // fails too.
                EXPECT_EQ(opened, std::vector<std::string>{std::string(address(link.pane))});
                EXPECT_FALSE(model.toast());
            }
            testing::wait(model.toastTask().finished());
        }
    }
}

} // namespace
} // namespace korvane::app::app_model_actions_test
