/*
 * Drives the uninstall flow of StorageToolsModel from opening to result against fakes, so no real
 * application is asked to quit and no file is moved. Fixture fills a StorageToolsServices with
 * functions that lead to FakeControl for the running applications and to fakeUninstall for the run
 * itself. The model calls these from worker threads, so what they share with the test is kept
 * behind a mutex or in atomics. A test opens a flow, waits for its review, then confirms, quits or
 * cancels, and runs the event loop until the expected stage is reached. The tests of the flow's
 * own rules and of the result's texts need no model and work on values built by hand.
 */
#include "common/HeldJob.h"
#include "model/AppUninstallResultPresentation.h"
#include "model/ApplicationControlling.h"
#include "model/ModelTask.h"
#include "model/StorageToolsModel.h"
#include "testing/EventLoopWait.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace korvane::app::storage_tools_uninstall_test {
namespace {

using Phase = AppUninstallStage::Phase;
using Kind = PrivilegedHelperAvailability::Kind;

using korvane::testing::processUntil;

// Running applications that quit when asked, unless told to refuse; forcing
// always ends them.
// Each reading and each quit is counted, and so is every one made on the
// main thread (where a reading of this computer's processes and applications
// would stall the window).
class FakeControl final : public ApplicationControlling {
public:
    // Copies the running ids into a snapshot and counts one reading, however many ids there are.
    // The names stay empty, since the ids are what the tests compare.
    RunningApplications runningApplications() const override
    {
        // Waits before taking the lock. A held reading that owned m_lock would block count() and
        // the other calls made from the test's thread.
        if (held)
            held->hold();
        std::scoped_lock lock(m_lock);
        ++readings;
        noteThread();
        RunningApplications result;
        for (const std::string& id : running) {
            result.names.emplace(id, std::string());
        }
        return result;
    }
    // The request is counted even when it is refused. A refusing application stays in the running
    // set, so the next look of the quit wait finds it again.
    void terminate(const std::string& id) override
    {
        std::scoped_lock lock(m_lock);
        ++terminations;
        noteThread();
        if (!refusing.contains(id)) {
            running.erase(id);
        }
    }
    void forceTerminate(const std::string& id) override
    {
        std::scoped_lock lock(m_lock);
        ++forced;
        noteThread();
        running.erase(id);
    }
    // Takes the counter by reference so that it is read after the lock is taken. Passed by value,
    // it would be read by the caller with no lock held.
    int count(const int& counter) const
    {
        std::scoped_lock lock(m_lock);
        return counter;
    }

    // When set, each reading waits there first.
    std::shared_ptr<testing::HeldJob> held;
    // Mutable because the const readings lock it too, and public so that a test can change the
    // running set under it.
    mutable std::mutex m_lock;
    std::set<std::string> running;  // guarded by m_lock
    std::set<std::string> refusing; // guarded by m_lock
    // Guarded by m_lock:
    int terminations = 0;
    int forced = 0;
    // Mutable because runningApplications() is const and still has to count itself.
    mutable int readings = 0;
    mutable int onMainThread = 0;

private:
    // Call it with m_lock held, since it writes a counter. The application object belongs to the
    // main thread, so its thread is the one to compare with.
    void noteThread() const
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            ++onMainThread;
        }
    }
};

ApplicationDataItem dataItem(ApplicationDataKind kind, std::string path, std::int64_t bytes)
{
    ApplicationDataItem item;
    item.kind = kind;
    item.path = std::move(path);
    item.allocatedBytes = bytes;
    return item;
}

// The sizes are chosen so that a sum tells which items are in it. The bundle has 1000 bytes and
// the data 200, 30 and 4, so 1204 means the bundle with the cache and the preferences but without
// the application support.
InstalledApplication editor()
{
    InstalledApplication application;
    application.name = "Editor";
    application.bundleIdentifier = "org.example.Editor";
    application.path = "/home/u/Applications/Editor.app";
    application.applicationBytes = 1000;
    application.dataItems = {
        dataItem(ApplicationDataKind::cache, "/home/u/.cache/editor", 200),
        dataItem(ApplicationDataKind::applicationSupport, "/home/u/.local/share/editor", 30),
        dataItem(ApplicationDataKind::preferences, "/home/u/.config/editor", 4)};
    return application;
}

// What the fake uninstaller was asked and reported, and the applications
// installed (what an applications measurement finds).
struct Runs {
    std::mutex lock;
    std::vector<AppUninstallRequest> requests;   // guarded by lock
    // How many runs started, while they may still start.
    std::size_t started()
    {
        std::scoped_lock guard(lock);
        return requests.size();
    }
    std::vector<InstalledApplication> installed; // guarded by lock
    // While set, the runs wait at their first check, except the first
    // `passing` of them (in the order they started).
    std::atomic<bool> hold = false;
    // Atomic, like the flags beside it, because the test's thread sets it while runs are reading
    // it.
    std::atomic<std::size_t> passing = 0;
    // Set by a run that found itself cancelled before its first move, which also proves that the
    // uninstaller was called at all.
    std::atomic<bool> sawCancel = false;
};

// The record an uninstaller journals: the ticked items, then the bundle,
// each moved to the Trash; cancelled (nothing moved) when asked before the
// first move.
AppUninstallTransaction fakeUninstall(Runs& runs, const AppUninstallRequest& request,
                                      const std::function<bool()>& isCancelled,
                                      const StorageToolsServices::UninstallProgress& progress)
{
    // The run's place in starting order. It is taken under the same lock as the push, so two runs
    // that start together get different numbers.
    std::size_t index = 0;
    {
        std::scoped_lock lock(runs.lock);
        index = runs.requests.size();
        runs.requests.push_back(request);
    }
    // Reported before the wait below, so a test can see that the run has begun while it is still
    // being held.
    if (progress) {
        progress(AppUninstallProgress::preparing());
    }
    // Three things end this wait: hold is dropped, passing rises above this run's index, or the
    // run is cancelled. With passing at 1, run 0 goes on and run 1 stays.
    while (runs.hold && index >= runs.passing && !isCancelled()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    AppUninstallTransaction transaction;
    OperationRecord& record = transaction.record;
    record.id = Uuid::random();
    record.kind = OperationRecord::Kind::appUninstall;
    record.removalMethod = request.method;
    record.subjectName = request.application.name;
    // Goes through the application's data rather than the selected ids, so the record keeps the
    // data's order, and an id that matches no item adds nothing.
    for (const auto& data : request.application.dataItems) {
        if (request.selectedDataItemIDs.contains(data.path)) {
            OperationItem item;
            item.id = Uuid::random();
            item.role = OperationItem::Role::supportData;
            item.originalPath = data.path;
            item.allocatedBytes = data.allocatedBytes;
            record.items.push_back(item);
        }
    }
    OperationItem bundle;
    bundle.id = Uuid::random();
    bundle.role = OperationItem::Role::applicationBundle;
    bundle.originalPath = request.application.path;
    bundle.allocatedBytes = request.application.applicationBytes;
    record.items.push_back(bundle);
    // This is the last point where cancelling has an effect. Once the loop below starts, the run
    // goes through to its end.
    if (isCancelled()) {
        runs.sawCancel = true;
        record.status = OperationRecord::Status::cancelled;
        for (auto& item : record.items) {
            item.state = OperationItem::State::notAttempted;
        }
        return transaction;
    }
    // Progress is reported before each item and counts from zero, so three items give moving(0,
    // 3), moving(1, 3) and moving(2, 3).
    for (std::size_t index = 0; index < record.items.size(); ++index) {
        if (progress) {
            progress(AppUninstallProgress::moving(static_cast<std::int64_t>(index),
                                                  static_cast<std::int64_t>(record.items.size())));
        }
        record.items[index].state = request.method == RemovalMethod::permanent
                                        ? OperationItem::State::permanentlyDeleted
                                        : OperationItem::State::movedToTrash;
        // A permanently deleted item gets no Trash path, as there is no place left where it could
        // be found.
        if (request.method == RemovalMethod::trash) {
            record.items[index].trashPath =
                "/home/u/.local/share/Trash/files/" + std::to_string(index);
        }
    }
    record.status = OperationRecord::Status::succeeded;
    std::scoped_lock lock(runs.lock);
    // Applications are matched by path alone, so a second entry with another bundle identifier at
    // the same path goes too. The lock is needed because a scan may be copying the list on another
    // thread.
    std::erase_if(runs.installed, [&](const InstalledApplication& installed) {
        return installed.path == request.application.path;
    });
    return transaction;
}

// Connects the fakes to the services and collects what the model reports. The functions capture
// this, so a fixture has to outlive the models and jobs that use it. For the same reason, a test
// can change the assessment, the helper or the runs later, and the next call sees the new value.
struct Fixture {
    Fixture()
    {
        control->running.clear();
        services.applicationControl = control;
        services.assessUninstall = [this](const InstalledApplication&) { return assessment; };
        services.helperAvailability = [this] { return helper; };
        services.fullDiskAccess = []() -> QCoro::Task<PermissionStatus> {
            co_return PermissionStatus::granted;
        };
        // Hands out a copy of the installed list taken under the lock, so an application that a
        // run has erased is absent from the next measurement.
        services.scanApplications = [this](const StorageToolsServices::Progress&, std::stop_token) {
            std::scoped_lock lock(runs.lock);
            return ApplicationScanResult{runs.installed, 0};
        };
        services.uninstall = [this](const AppUninstallRequest& request,
                                    const std::function<bool()>& isCancelled,
                                    const StorageToolsServices::UninstallProgress& progress) {
            return fakeUninstall(runs, request, isCancelled, progress);
        };
        // Builds the item from its arguments without looking at the disk, because the Trash paths
        // that the fake run gives are made up.
        services.captureTrashedItem =
            [](const std::optional<std::string>& trashPath, const std::string& originalPath,
               std::int64_t bytes, std::optional<Uuid>,
               std::optional<Uuid> operationID) -> std::optional<TrashedItem> {
            TrashedItem item;
            item.trashURL = trashPath.value_or("");
            item.originalPath = originalPath;
            item.allocatedBytes = bytes;
            item.operationID = operationID;
            return item;
        };
    }

    std::unique_ptr<StorageToolsModel> make()
    {
        auto tools = std::make_unique<StorageToolsModel>(false, services);
        // Plays the part of the history: it keeps the finished records in the order they arrive,
        // and a test waits for the count to grow.
        tools->onOperationFinished = [this](OperationRecord record,
                                            std::optional<OperationFailure>) -> QCoro::Task<> {
            finished.push_back(std::move(record));
            co_return;
        };
        // The quit wait's clock: each look passes at once, and is counted.
        tools->setQuitWaitSleep([this](std::chrono::milliseconds wait) -> QCoro::Task<> {
            looks += 1;
            // Adds up the time that would have been slept, so a test can check the length of the
            // wait without spending it.
            waited += wait;
            co_return;
        });
        return tools;
    }

    // Opens an uninstall of `application` and waits for its review.
    std::unique_ptr<StorageToolsModel> reviewing(const InstalledApplication& application)
    {
        auto tools = make();
        tools->beginUninstall(application);
        // The flow is tested for presence first, as it is empty when none was opened. This is an
        // EXPECT because a fatal gtest assertion returns without a value, which a function with a
        // result can't do.
        EXPECT_TRUE(processUntil([&] {
            return tools->uninstallFlow() && tools->uninstallFlow()->stage.phase == Phase::review;
        }));
        return tools;
    }

    // Shared with the services, so a test can change what runs after the model has been made.
    std::shared_ptr<FakeControl> control = std::make_shared<FakeControl>();
    AppUninstallAssessment assessment;
    PrivilegedHelperAvailability helper = PrivilegedHelperAvailability::enabled("1");
    StorageToolsServices services;
    Runs runs;
    std::vector<OperationRecord> finished;
    // The number of looks taken by quit waits since the fixture was made. It is not reset between
    // waits.
    int looks = 0;
    std::chrono::milliseconds waited{0};
};

// Has no data items, so an uninstall of it records the bundle alone.
InstalledApplication viewer()
{
    InstalledApplication application = editor();
    application.name = "Viewer";
    application.bundleIdentifier = "org.example.Viewer";
    application.path = "/home/u/Applications/Viewer.app";
    application.dataItems.clear();
    return application;
}

// A flow as it stands in review, with nothing ticked and no assessment, for tests that set the
// other fields by hand.
AppUninstallFlow reviewFlow()
{
    AppUninstallFlow flow;
    flow.application = editor();
    flow.stage = AppUninstallStage::review();
    return flow;
}

// Every clause of the confirmation test, in its order.
TEST(StorageToolsUninstallTest, canConfirmFollowsEveryClause)
{
    // Each row changes a flow that could otherwise be confirmed, so a false result comes from what
    // that row has set.
    struct Case {
        const char* name;
        std::function<void(AppUninstallFlow&)> set;
        bool expected;
    };
    // The word must match exactly: "DELETE" passes, while lower case or a space at either end
    // doesn't. It isn't enough alone, as the paths must be reviewed too.
    const auto permanent = [](std::string word, bool reviewed) {
        return [word, reviewed](AppUninstallFlow& flow) {
            flow.method = RemovalMethod::permanent;
            flow.permanentConfirmation = word;
            flow.reviewedPaths = reviewed;
        };
    };
    // An empty optional means the question has no answer yet. A missing helper answer blocks the
    // confirmation, but a missing disk access answer doesn't; there it takes a denial.
    const auto needsHelper = [](std::optional<PrivilegedHelperAvailability> helper,
                                std::optional<PermissionStatus> access) {
        return [helper, access](AppUninstallFlow& flow) {
            flow.assessment = AppUninstallAssessment{};
            flow.assessment->requiresAdministratorHelper = true;
            flow.helperAvailability = helper;
            flow.fullDiskAccess = access;
        };
    };
    const auto enabled = PrivilegedHelperAvailability::enabled("1");
    const std::vector<Case> cases{
        {"trash without assessment", [](AppUninstallFlow&) {}, true},
        {"permanent, word and review", permanent("DELETE", true), true},
        {"permanent, no review", permanent("DELETE", false), false},
        {"permanent, lower case", permanent("delete", true), false},
        {"permanent, trailing space", permanent("DELETE ", true), false},
        {"permanent, leading space", permanent(" DELETE", true), false},
        {"helper enabled, access granted", needsHelper(enabled, PermissionStatus::granted), true},
        {"helper enabled, access not asked", needsHelper(enabled, std::nullopt), true},
        {"helper enabled, access denied", needsHelper(enabled, PermissionStatus::denied), false},
        {"helper not asked", needsHelper(std::nullopt, PermissionStatus::granted), false},
        {"helper awaiting approval",
         needsHelper(PrivilegedHelperAvailability::of(Kind::requiresApproval),
                     PermissionStatus::granted),
         false},
        {"denied access without the helper needed",
         [](AppUninstallFlow& flow) {
             flow.assessment = AppUninstallAssessment{};
             // Denied access blocks in the row above where the helper is required. Here nothing
             // requires the helper, so the same denial has no effect.
             flow.fullDiskAccess = PermissionStatus::denied;
         },
         true},
        {"in a sub-folder needing an administrator",
         [](AppUninstallFlow& flow) {
             flow.assessment = AppUninstallAssessment{};
             // Set without requiring the helper, so this flag has to block the confirmation by
             // itself.
             flow.assessment->administratorNeededInFolder = true;
         },
         false},
        {"components not acknowledged",
         [](AppUninstallFlow& flow) {
             flow.assessment = AppUninstallAssessment{};
             flow.assessment->externalComponents = {
                 {ApplicationExternalComponent::Kind::backgroundService, "agent"}};
         },
         false},
        {"components acknowledged",
         [](AppUninstallFlow& flow) {
             flow.assessment = AppUninstallAssessment{};
             flow.assessment->externalComponents = {
                 {ApplicationExternalComponent::Kind::backgroundService, "agent"}};
             flow.acknowledgedExternalComponents = true;
         },
         true},
    };
    for (const Case& entry : cases) {
        // A new flow for each row, so nothing that one row sets can reach the next.
        AppUninstallFlow flow = reviewFlow();
        entry.set(flow);
        EXPECT_EQ(flow.canConfirm(), entry.expected) << entry.name;
    }
}

TEST(StorageToolsUninstallTest, selectedBytesAndCancellabilityFollowTheFlow)
{
    AppUninstallFlow flow = reviewFlow();
    EXPECT_EQ(flow.selectedBytes(), 1000); // nothing ticked: the application alone
    flow.selectedDataItemIDs = {"/home/u/.cache/editor", "/home/u/.config/editor", "/elsewhere"};
    // 1000 for the application, 200 for the cache and 4 for the preferences. The path /elsewhere
    // belongs to no data item and adds nothing.
    EXPECT_EQ(flow.selectedBytes(), 1204);
    flow.application.applicationBytes = std::numeric_limits<std::int64_t>::max();
    // The sum stops at the largest 64-bit value. Adding the 204 ticked bytes to it would overflow,
    // which is undefined for signed integers.
    EXPECT_EQ(flow.selectedBytes(), std::numeric_limits<std::int64_t>::max());

    // The limit lies inside the running phase. A run can be cancelled while it prepares or
    // authorizes, but not from moving(0, 3) on, even though no item has been finished at that
    // point.
    const std::vector<std::pair<AppUninstallStage, bool>> stages{
        {AppUninstallStage::assessing(), true},
        {AppUninstallStage::review(), true},
        {AppUninstallStage::quitting(), true},
        {AppUninstallStage::quitTimedOut(), true},
        {AppUninstallStage::running(), true},
        {AppUninstallStage::running(AppUninstallProgress::preparing()), true},
        {AppUninstallStage::running(AppUninstallProgress::authorizing()), true},
        {AppUninstallStage::running(AppUninstallProgress::moving(0, 3)), false},
        {AppUninstallStage::running(AppUninstallProgress::deleting(1, 3)), false},
        {AppUninstallStage::running(AppUninstallProgress::rollingBack()), false},
        {AppUninstallStage::done({}), false},
    };
    for (const auto& [stage, cancellable] : stages) {
        flow.stage = stage;
        EXPECT_EQ(flow.isCancellable(), cancellable) << int(stage.phase);
    }
}

// Opening ticks what holds none of the user's data, nothing for an
// application with other copies; the assessment moves the flow to review
// with the helper's answers; a system application opens nothing.
TEST(StorageToolsUninstallTest, beginningAssessesAndTicksOnlyDataThatIsNotTheUsers)
{
    Fixture fixture;
    fixture.assessment.requiresAdministratorHelper = true;
    fixture.helper = PrivilegedHelperAvailability::of(Kind::notRegistered);
    // Set before make(), which is where the model is given the services.
    fixture.services.helperSetup = []() -> std::optional<HelperSetupFacts> {
        return HelperSetupFacts{false, false, "sudo"};
    };
    auto tools = fixture.make();
    tools->beginUninstall(editor());
    ASSERT_TRUE(tools->uninstallFlow());
    EXPECT_EQ(tools->uninstallFlow()->stage.phase, Phase::assessing);
    // The application support folder is left unticked, so removing it takes a choice by the user.
    EXPECT_EQ(tools->uninstallFlow()->selectedDataItemIDs,
              (std::set<std::string>{"/home/u/.cache/editor", "/home/u/.config/editor"}));
    // Still false at this point, because the reading of the running applications comes with the
    // assessment.
    EXPECT_FALSE(tools->uninstallFlow()->isApplicationRunning);
    ASSERT_TRUE(processUntil([&] { return tools->uninstallFlow()->stage.phase == Phase::review; }));
    // Refers to the flow inside the model, so it may be used only until that flow is closed or
    // replaced. The checks that use it all come before cancelUninstall().
    const AppUninstallFlow& flow = *tools->uninstallFlow();
    EXPECT_EQ(flow.assessment, fixture.assessment);
    EXPECT_EQ(flow.helperAvailability->kind, Kind::notRegistered);
    EXPECT_EQ(flow.helperSetup, (HelperSetupFacts{false, false, "sudo"}));
    EXPECT_EQ(flow.fullDiskAccess, PermissionStatus::granted);
    // The assessment requires the helper and the helper isn't registered, so the confirmation
    // stays blocked although disk access is granted.
    EXPECT_FALSE(flow.canConfirm());

    // A second application cannot open while one is open.
    InstalledApplication other = editor();
    other.name = "Other";
    tools->beginUninstall(other);
    EXPECT_EQ(tools->uninstallFlow()->application.name, "Editor");
    tools->cancelUninstall();
    EXPECT_FALSE(tools->uninstallFlow());

    InstalledApplication shared = editor();
    shared.otherCopies = {"/opt/Editor.app"};
    fixture.control->running = {"org.example.Editor"};
    tools->beginUninstall(shared);
    EXPECT_TRUE(tools->uninstallFlow()->selectedDataItemIDs.empty());
    ASSERT_TRUE(processUntil([&] { return tools->uninstallFlow()->stage.phase == Phase::review; }));
    EXPECT_TRUE(tools->uninstallFlow()->isApplicationRunning) << "read with the assessment";
    tools->cancelUninstall();

    InstalledApplication system = editor();
    system.isSystemApplication = true;
    tools->beginUninstall(system);
    EXPECT_FALSE(tools->uninstallFlow());
    // Jobs of the cancelled flows may still be under way and they use the fixture, so they are
    // waited for before it goes.
    ASSERT_TRUE(drainWorkerJobs());
}

// Going to the Trash method and back has to drop both the typed word and the tick. Otherwise a
// permanent deletion would be ready to confirm as soon as it was chosen again.
TEST(StorageToolsUninstallTest, choosingAMethodClearsTheTypedWordAndTheReview)
{
    Fixture fixture;
    auto tools = fixture.reviewing(editor());
    tools->setUninstallMethod(RemovalMethod::permanent);
    tools->modifyUninstallFlow([](AppUninstallFlow& flow) {
        flow.permanentConfirmation = "DELETE";
        flow.reviewedPaths = true;
    });
    // Shows that the flow could be confirmed before the change, so the refusal further down comes
    // from switching the method.
    EXPECT_TRUE(tools->uninstallFlow()->canConfirm());
    tools->setUninstallMethod(RemovalMethod::trash);
    tools->setUninstallMethod(RemovalMethod::permanent);
    EXPECT_EQ(tools->uninstallFlow()->permanentConfirmation, "");
    EXPECT_FALSE(tools->uninstallFlow()->reviewedPaths);
    EXPECT_FALSE(tools->uninstallFlow()->canConfirm());
    // Confirming now starts nothing.
    tools->confirmUninstall();
    EXPECT_EQ(tools->uninstallFlow()->stage.phase, Phase::review);
    tools->cancelUninstall();
    // Once the workers are drained, a run started by mistake would have left its request in the
    // list, so the empty list means that none was started.
    ASSERT_TRUE(drainWorkerJobs());
    EXPECT_TRUE(fixture.runs.requests.empty());
}

// The run ends in done with the Trash figures of what it moved, offers the
// deletion from the Trash, and hands its record to the history.
TEST(StorageToolsUninstallTest, confirmingRunsToDoneWithTheTrashFigures)
{
    Fixture fixture;
    auto tools = fixture.reviewing(editor());
    std::vector<std::optional<AppUninstallProgress>> seen;
    // The flow's signal also fires for other changes and when the flow is closed, so the presence
    // and the phase are checked before the progress is kept.
    QObject::connect(tools.get(), &StorageToolsModel::uninstallFlowChanged, [&] {
        if (tools->uninstallFlow() && tools->uninstallFlow()->stage.phase == Phase::running) {
            seen.push_back(tools->uninstallFlow()->stage.progress);
        }
    });
    tools->confirmUninstall();
    ASSERT_TRUE(processUntil([&] { return tools->uninstallFlow()->stage.phase == Phase::done; }));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), std::nullopt); // running before the first report
    // Three items are moved, the two ticked ones and the bundle, so the last report has index 2.
    EXPECT_EQ(seen.back(), AppUninstallProgress::moving(2, 3));

    const AppUninstallFlow& flow = *tools->uninstallFlow();
    ASSERT_EQ(fixture.runs.requests.size(), 1u);
    EXPECT_TRUE(fixture.runs.requests[0].reviewedPaths); // set for the Trash method
    EXPECT_EQ(fixture.runs.requests[0].selectedDataItemIDs, flow.selectedDataItemIDs);
    EXPECT_EQ(flow.inTrashCount, 3);
    // The 1000 bytes of the application with the 200 and 4 of the two ticked items.
    EXPECT_EQ(flow.inTrashBytes, 1204);
    ASSERT_EQ(flow.trashedItems.size(), 3u);
    // The trashed items carry the id of the run's record, which ties them to this uninstall.
    EXPECT_EQ(flow.trashedItems[0].operationID, flow.stage.transaction->record.id);
    EXPECT_EQ(flow.trashDeletion.phase, TrashDeletionState::Phase::offered);
    // The ids say which uninstalls the deletion is about. The open flow's record is among them, so
    // its state follows.
    tools->noteTrashedItemsDeleted({TrashDeletionState::Phase::running, 0, {}},
                                   {flow.stage.transaction->record.id});
    EXPECT_EQ(tools->uninstallFlow()->trashDeletion.phase, TrashDeletionState::Phase::running);
    // The record is handed over by a task, so it is waited for and not taken as delivered when the
    // stage turns to done.
    ASSERT_TRUE(processUntil([&] { return fixture.finished.size() == 1; }));
    EXPECT_EQ(fixture.finished[0], flow.stage.transaction->record);
    // Nothing cancels a finished run.
    tools->cancelUninstall();
    EXPECT_TRUE(tools->uninstallFlow());
    ASSERT_TRUE(drainWorkerJobs());
}

// An application opened after the review began turns the review into its
// quit form on the first confirmation, and nothing runs.
TEST(StorageToolsUninstallTest, confirmingWhileTheApplicationRunsOnlyShowsTheQuitForm)
{
    Fixture fixture;
    auto tools = fixture.reviewing(editor());
    // Set after the review was reached, so the assessment's reading found nothing running and the
    // confirmation has to look again.
    fixture.control->running = {"org.example.Editor"};
    tools->confirmUninstall();
    ASSERT_TRUE(processUntil([&] { return tools->uninstallFlow()->isApplicationRunning; }));
    EXPECT_EQ(tools->uninstallFlow()->stage.phase, Phase::review);
    ASSERT_TRUE(drainWorkerJobs());
    EXPECT_TRUE(fixture.runs.requests.empty());
    // Confirming by itself asks nothing to quit. That takes quitAndUninstall().
    EXPECT_EQ(fixture.control->terminations, 0);
}

// Whether the application runs is read off the main thread, one reading per
// check, never once per question: with the assessment; at the confirmation,
// whose reading gives the run its running applications too; and at each look
// of the quit wait, whose asking to quit is off the main thread as well.
TEST(StorageToolsUninstallTest, whetherItRunsIsReadOncePerCheckOffTheMainThread)
{
    Fixture fixture;
    FakeControl& control = *fixture.control;
    auto tools = fixture.reviewing(editor());
    EXPECT_EQ(control.count(control.readings), 1) << "the assessment's";
    tools->confirmUninstall();
    ASSERT_TRUE(processUntil([&] { return tools->uninstallFlow()->stage.phase == Phase::done; }));
    EXPECT_EQ(control.count(control.readings), 2) << "the confirmation's, for the run too";
    ASSERT_EQ(fixture.runs.requests.size(), 1u);
    // Closes the finished flow, because beginUninstall() opens nothing while another flow is open.
    tools->setUninstallFlow(std::nullopt);

    {
        std::scoped_lock lock(control.m_lock);
        // The second application keeps running throughout, so the set passed to the run can be
        // told from an empty one.
        control.running = {"org.example.Viewer", "org.example.Other"};
    }
    tools->beginUninstall(viewer());
    ASSERT_TRUE(processUntil([&] {
        return tools->uninstallFlow() && tools->uninstallFlow()->stage.phase == Phase::review;
    }));
    EXPECT_TRUE(tools->uninstallFlow()->isApplicationRunning);
    EXPECT_EQ(control.count(control.readings), 3);
    tools->quitAndUninstall();
    ASSERT_TRUE(processUntil([&] { return tools->uninstallFlow()->stage.phase == Phase::done; }));
    EXPECT_EQ(control.count(control.terminations), 1);
    // The total so far: one reading each for the first assessment and the confirmation, then one
    // each for the second assessment and the single look of the quit wait.
    EXPECT_EQ(control.count(control.readings), 4) << "one look found it gone";
    ASSERT_EQ(fixture.runs.requests.size(), 2u);
    EXPECT_EQ(fixture.runs.requests[1].runningBundleIdentifiers,
              std::set<std::string>{"org.example.Other"})
        << "the run's running set is the look's reading";

    // Requests to quit are counted here as well as readings, since each of them calls
    // noteThread().
    EXPECT_EQ(control.count(control.onMainThread), 0);
    ASSERT_TRUE(drainWorkerJobs());
}

// A model that goes while its "is it running" reading is still on a worker
// goes only after that reading returned: the reading reads the services the
// model was given (here the fixture's control and runs) until then.
TEST(StorageToolsUninstallTest, aModelGoesOnlyAfterItsReadingReturned)
{
    for (const bool quitting : {false, true}) {
        SCOPED_TRACE(quitting ? "the quit wait's look" : "the confirmation's reading");
        Fixture fixture;
        if (quitting)
            fixture.control->running = {"org.example.Editor"};
        auto tools = fixture.reviewing(editor());
        auto held = std::make_shared<testing::HeldJob>();
        // Set after the review was reached. Any earlier, the assessment's own reading would be the
        // one held and the review would never come.
        fixture.control->held = held;
        quitting ? tools->quitAndUninstall() : tools->confirmUninstall();
        ASSERT_TRUE(processUntil([&] { return held->isHeld(); }));
        // The release has to come from another thread, because reset() on the next line is
        // expected to block this one until the reading has returned.
        held->letGoFromAnotherThread();
        tools.reset();
        // Checked right after the model is gone, with no event loop run in between, so it holds
        // only if the destruction waited for the reading.
        EXPECT_TRUE(held->returned());
        ASSERT_TRUE(drainWorkerJobs()); // the task resumes, finds no model, and ends
    }
}

TEST(StorageToolsUninstallTest, anApplicationThatQuitsStartsTheRun)
{
    Fixture fixture;
    fixture.control->running = {"org.example.Editor"};
    auto tools = fixture.reviewing(editor());
    tools->quitAndUninstall();
    // The phase changes within the call itself, before any event has been processed.
    EXPECT_EQ(tools->uninstallFlow()->stage.phase, Phase::quitting);
    ASSERT_TRUE(processUntil([&] { return tools->uninstallFlow()->stage.phase == Phase::done; }));
    EXPECT_EQ(fixture.control->count(fixture.control->terminations), 1);
    EXPECT_EQ(fixture.looks, 1); // the first look found it gone
    EXPECT_EQ(fixture.runs.requests.size(), 1u);
}

// Looking every 0.25 s, the 60th look that still finds the application
// running ends the wait; Try Again waits anew; forcing it to quit ends it
// and the run starts.
TEST(StorageToolsUninstallTest, quittingTimesOutAfterSixtyLooksAndForcingRuns)
{
    Fixture fixture;
    fixture.control->running = {"org.example.Editor"};
    fixture.control->refusing = {"org.example.Editor"};
    auto tools = fixture.reviewing(editor());
    tools->quitAndUninstall();
    ASSERT_TRUE(
        processUntil([&] { return tools->uninstallFlow()->stage.phase == Phase::quitTimedOut; }));
    EXPECT_EQ(fixture.looks, 60);
    // Sixty looks with 250 ms before each one make 15,000 ms, added up by the fixture's clock
    // without any real waiting.
    EXPECT_EQ(fixture.waited, std::chrono::milliseconds(15000));
    EXPECT_TRUE(fixture.runs.requests.empty());

    tools->quitAndUninstall(); // Try Again
    EXPECT_EQ(tools->uninstallFlow()->stage.phase, Phase::quitting);
    ASSERT_TRUE(
        processUntil([&] { return tools->uninstallFlow()->stage.phase == Phase::quitTimedOut; }));
    // Each attempt asks the application to quit once, not once per look, so two attempts make two
    // requests.
    EXPECT_EQ(fixture.control->count(fixture.control->terminations), 2);
    // The second wait has its full sixty looks again, which brings the running total to 120.
    EXPECT_EQ(fixture.looks, 120);

    tools->forceQuitAndUninstall();
    ASSERT_TRUE(processUntil([&] { return tools->uninstallFlow()->stage.phase == Phase::done; }));
    EXPECT_EQ(fixture.control->count(fixture.control->forced), 1);
    // Neither wait that timed out started a run, so the one request comes from forcing the quit.
    EXPECT_EQ(fixture.runs.requests.size(), 1u);
    EXPECT_EQ(tools->uninstallFlow()->stage.transaction->record.status,
              OperationRecord::Status::succeeded);
    ASSERT_TRUE(drainWorkerJobs());
}

// Cancelling while quitting closes the flow and journals a cancelled
// uninstall that moved nothing; in review it closes without a record.
TEST(StorageToolsUninstallTest, cancellingBeforeTheRunClosesTheFlow)
{
    Fixture fixture;
    fixture.control->running = {"org.example.Editor"};
    fixture.control->refusing = {"org.example.Editor"};
    auto tools = fixture.reviewing(editor());
    tools->cancelUninstall();
    EXPECT_FALSE(tools->uninstallFlow());
    ASSERT_TRUE(drainWorkerJobs());
    // Cancelling in review doesn't call the uninstaller, so there is no request and no record.
    EXPECT_TRUE(fixture.runs.requests.empty());

    tools = fixture.reviewing(editor());
    tools->quitAndUninstall();
    tools->cancelUninstall();
    EXPECT_FALSE(tools->uninstallFlow());
    ASSERT_TRUE(processUntil([&] { return fixture.finished.size() == 1; }));
    EXPECT_EQ(fixture.finished[0].status, OperationRecord::Status::cancelled);
    // The cancelled record comes from the uninstaller itself. It is called with a check that
    // already answers true, and so it ends before its first move.
    EXPECT_TRUE(fixture.runs.sawCancel);
    // Taken once the flow has closed. The check below allows one more look, for a wait that was
    // already under way.
    const int looks = fixture.looks;
    ASSERT_TRUE(drainWorkerJobs());
    QCoreApplication::processEvents();
    EXPECT_LE(fixture.looks, looks + 1); // the wait ended with the flow
}

// A run that has not moved anything yet stops when cancelled: the button
// reads cancelling until the run ends in done with its cancelled record.
TEST(StorageToolsUninstallTest, cancellingARunBeforeItMovesEndsInACancelledResult)
{
    Fixture fixture;
    // Keeps the run ahead of its first move, where cancelling can still stop it.
    fixture.runs.hold = true;
    auto tools = fixture.reviewing(editor());
    QSignalSpy cancelling(tools.get(), &StorageToolsModel::isCancellingUninstallChanged);
    tools->confirmUninstall();
    ASSERT_TRUE(processUntil([&] {
        return tools->uninstallFlow()->stage.progress == AppUninstallProgress::preparing();
    }));
    // hold stays set, so what frees the run is its cancel check turning true.
    tools->cancelUninstall();
    EXPECT_TRUE(tools->isCancellingUninstall());
    // Cancelling a run that has started doesn't close the flow at once. It stays open until the
    // run has ended.
    EXPECT_EQ(tools->uninstallFlow()->stage.phase, Phase::running);
    ASSERT_TRUE(processUntil([&] { return tools->uninstallFlow()->stage.phase == Phase::done; }));
    EXPECT_FALSE(tools->isCancellingUninstall());
    // One change when cancelling begins and one when the run ends.
    EXPECT_EQ(cancelling.count(), 2);
    EXPECT_EQ(tools->uninstallFlow()->stage.transaction->record.status,
              OperationRecord::Status::cancelled);
    // Nothing was moved, so there is nothing in the Trash to offer for deletion.
    EXPECT_EQ(tools->uninstallFlow()->trashDeletion.phase, TrashDeletionState::Phase::notOffered);
    ASSERT_TRUE(drainWorkerJobs());
}

// Closing the sheet while the run goes on changes nothing of a new flow;
// what the run removed still leaves the lists (as a largest-file or
// duplicate removal's does), and the record still reaches the history.
TEST(StorageToolsUninstallTest, aRunWhoseFlowClosedStillRecordsAndLeavesOthersAlone)
{
    Fixture fixture;
    fixture.runs.installed = {editor(), viewer()};
    auto tools = fixture.reviewing(editor());
    // Fills the applications list before the run, so that there is an entry for the finished run
    // to take out.
    tools->measureApplications(false);
    ASSERT_TRUE(processUntil([&] { return tools->applications().has_value(); }));
    fixture.runs.hold = true;
    tools->confirmUninstall();
    // The run must have started before its flow is closed, as the test is about a run that goes on
    // without one. started() takes the lock because the worker writes the list meanwhile.
    ASSERT_TRUE(processUntil([&] { return fixture.runs.started() == 1u; }));
    tools->setUninstallFlow(std::nullopt);
    AppUninstallFlow other = reviewFlow();
    // A new id sets this flow apart from the closed one. It is compared as a whole below, so a
    // change to any compared field by the ended run would show.
    other.id = Uuid::random();
    tools->setUninstallFlow(other);
    fixture.runs.hold = false;
    ASSERT_TRUE(processUntil([&] { return fixture.finished.size() == 1; }));
    EXPECT_EQ(*tools->uninstallFlow(), other);
    std::vector<std::string> listed;
    for (const InstalledApplication& application : tools->applications()->applications)
        listed.push_back(application.name);
    EXPECT_EQ(listed, std::vector<std::string>{"Viewer"});
    EXPECT_FALSE(tools->notice()) << "no notice over the open flow";
    ASSERT_TRUE(drainWorkerJobs());
}

// Closing a running uninstall's sheet and starting another: the first run's
// end takes nothing of the open flow's run, so its Cancel still stops it;
// and a run whose sheet was closed sets no notice over the open flow.
TEST(StorageToolsUninstallTest, cancelReachesTheRunOfTheOpenFlowOnly)
{
    Fixture fixture;
    fixture.runs.hold = true;
    // Also runs when a failed assertion leaves the test early. A run still held would otherwise
    // never end while the fixture it uses is destroyed. The guard is declared after the fixture
    // and before the model, so it acts between the two when they are destroyed.
    const auto letAllRunsEnd = qScopeGuard([&] {
        fixture.runs.hold = false;
        EXPECT_TRUE(drainWorkerJobs());
    });
    auto tools = fixture.reviewing(editor());
    tools->confirmUninstall();
    ASSERT_TRUE(processUntil([&] { return fixture.runs.started() == 1u; }));
    // Closes the flow without cancelling, so the first run goes on and a second one can be opened
    // beside it.
    tools->setUninstallFlow(std::nullopt);
    tools->beginUninstall(viewer());
    ASSERT_TRUE(processUntil([&] {
        return tools->uninstallFlow() && tools->uninstallFlow()->stage.phase == Phase::review;
    }));
    tools->confirmUninstall();
    ASSERT_TRUE(processUntil([&] { return fixture.runs.started() == 2u; }));

    // Run 0, the Editor's, may now go on. Run 1, the Viewer's, stays held because its index is not
    // below 1.
    fixture.runs.passing = 1; // the first run ends
    ASSERT_TRUE(processUntil([&] { return fixture.finished.size() == 1; }));
    EXPECT_EQ(fixture.finished[0].subjectName, "Editor");
    EXPECT_EQ(fixture.finished[0].status, OperationRecord::Status::succeeded);
    ASSERT_EQ(tools->uninstallFlow()->application.name, "Viewer");
    EXPECT_EQ(tools->uninstallFlow()->stage.phase, Phase::running);
    EXPECT_FALSE(tools->notice());

    // The second run is still held, so it can end only by being cancelled. If the first run's end
    // had cleared the open flow's cancel state, the wait for done below would run out.
    tools->cancelUninstall();
    EXPECT_TRUE(tools->isCancellingUninstall());
    ASSERT_TRUE(processUntil([&] { return tools->uninstallFlow()->stage.phase == Phase::done; }));
    EXPECT_EQ(tools->uninstallFlow()->stage.transaction->record.status,
              OperationRecord::Status::cancelled);
    EXPECT_FALSE(tools->isCancellingUninstall());
    // Both runs left a record, the one without a flow and the cancelled one.
    EXPECT_EQ(fixture.finished.size(), 2u);
}

// A finished uninstall leaves the Applications list without the application
// (every entry at its place) and says what became of it; one cancelled while
// the application was asked to quit says that nothing moved.
TEST(StorageToolsUninstallTest, theApplicationsPageTellsWhatTheUninstallDid)
{
    struct Case {
        RemovalMethod method;
        const char* notice;
    };
    for (const Case& c :
         {Case{RemovalMethod::trash,
               "Editor and the selected support files were moved to the Trash."},
          Case{RemovalMethod::permanent,
               "Editor and the selected support files were permanently deleted."}}) {
        SCOPED_TRACE(c.notice);
        Fixture fixture;
        InstalledApplication copy = editor();
        // Differs from the Editor in its bundle identifier but has the same path. Uninstalling one
        // must therefore take both entries out and leave the Viewer alone.
        copy.bundleIdentifier = "org.example.Editor.copy";
        fixture.runs.installed = {editor(), viewer(), copy};
        auto tools = fixture.reviewing(editor());
        tools->measureApplications(false);
        ASSERT_TRUE(processUntil([&] { return tools->applications().has_value(); }));
        tools->setUninstallMethod(c.method);
        // The permanent method can't be confirmed without the word and the review. The Trash case
        // runs with them set as well.
        tools->modifyUninstallFlow([](AppUninstallFlow& flow) {
            flow.permanentConfirmation = "DELETE";
            flow.reviewedPaths = true;
        });
        // Filled from inside the notice's signal, to show that the application has left the list
        // by the time the notice appears. The names add up over signals, so a second notice would
        // show as a repeated entry.
        std::vector<std::string> listedAtNotice;
        QObject::connect(tools.get(), &StorageToolsModel::noticeChanged, [&] {
            for (const auto& application : tools->applications()->applications)
                listedAtNotice.push_back(application.name);
        });
        tools->confirmUninstall();
        ASSERT_TRUE(processUntil([&] { return tools->notice().has_value(); }));
        EXPECT_EQ(*tools->notice(), c.notice);
        EXPECT_EQ(tools->noticeTool(), StorageToolSection::applications);
        EXPECT_EQ(listedAtNotice, std::vector<std::string>{"Viewer"});
        ASSERT_TRUE(drainWorkerJobs());
    }

    Fixture fixture;
    fixture.control->running = {"org.example.Editor"};
    fixture.control->refusing = {"org.example.Editor"};
    auto tools = fixture.reviewing(editor());
    tools->quitAndUninstall();
    tools->cancelUninstall();
    ASSERT_TRUE(processUntil([&] { return fixture.finished.size() == 1; }));
    // The application refused to quit, so the flow was still waiting and no move had begun.
    EXPECT_EQ(tools->notice(), "Uninstall of Editor cancelled. Nothing was moved.");
    ASSERT_TRUE(drainWorkerJobs());
}

// The result's texts, tone and rows, by the run's outcome.
OperationItem item(OperationItem::Role role, std::string path, OperationItem::State state)
{
    OperationItem value;
    value.id = Uuid::random();
    value.role = role;
    value.originalPath = std::move(path);
    value.state = state;
    if (OperationItem::isInTrash(state)) {
        // Keeps what follows the last slash, so /h/Editor.app becomes /T/Editor.app. Items in
        // other states have no Trash path.
        value.trashPath = "/T/" + value.originalPath.substr(value.originalPath.rfind('/') + 1);
    }
    return value;
}

// Builds a finished record by hand, so the texts can be checked for outcomes that fakeUninstall
// doesn't produce, such as failed or restored.
AppUninstallTransaction transaction(OperationRecord::Status status,
                                    std::vector<OperationItem> items,
                                    RemovalMethod method = RemovalMethod::trash)
{
    AppUninstallTransaction result;
    result.record.id = Uuid::random();
    result.record.kind = OperationRecord::Kind::appUninstall;
    result.record.subjectName = "Editor";
    result.record.removalMethod = method;
    result.record.status = status;
    result.record.items = std::move(items);
    return result;
}

TEST(StorageToolsUninstallTest, theResultTellsTheOutcome)
{
    using State = OperationItem::State;
    using Role = OperationItem::Role;
    using Tone = AppUninstallResultPresentation::Tone;
    // Answers the presentation's question whether a path exists, here with yes for whatever is
    // asked, so no file is needed.
    const auto everything = [](const std::string&) { return true; };

    // Moved to the Trash and saved.
    auto moved = transaction(OperationRecord::Status::succeeded,
                             {item(Role::supportData, "/h/.cache/editor", State::movedToTrash),
                              item(Role::applicationBundle, "/h/Editor.app", State::movedToTrash)});
    auto shown = makeUninstallResultPresentation(moved, everything);
    EXPECT_EQ(shown.headline, "Editor is in the Trash");
    EXPECT_EQ(shown.summary, "Other files the app created elsewhere may remain.");
    EXPECT_EQ(shown.tone, Tone::success);
    EXPECT_TRUE(shown.showsDetailsCollapsed);
    EXPECT_TRUE(shown.headlineNamesTheApp);
    EXPECT_TRUE(shown.applicationBundleMoved);
    EXPECT_FALSE(shown.persistenceWarning);
    EXPECT_TRUE(shown.footnote);
    // No row is a problem here, so the rows keep the record's order and the bundle is second.
    EXPECT_EQ(shown.rows[1].trashPath, "/T/Editor.app");
    EXPECT_EQ(shown.rows[1].revealURL, "/T/Editor.app");

    // The same, not saved: attention, the warning and the details open.
    moved.persistenceFailure =
        OperationFailure::own(7, OperationFailureKind::journalUnavailable, "disk full");
    // The record still says succeeded. The failure to save is enough to change the headline and
    // the tone and to open the details.
    shown = makeUninstallResultPresentation(moved, everything);
    EXPECT_EQ(shown.headline, "Editor is in the Trash, but this wasn't saved to history");
    EXPECT_EQ(shown.tone, Tone::attention);
    EXPECT_FALSE(shown.showsDetailsCollapsed);
    EXPECT_EQ(shown.applicationStatus, "The app is in the Trash.");
    ASSERT_TRUE(shown.persistenceWarning);
    // Looks for the technical detail inside the warning, which leaves the wording around it free
    // to change.
    EXPECT_NE(shown.persistenceWarning->find(moved.persistenceFailure->technicalDetail()),
              std::string::npos);

    // Deleted permanently: no footnote, nothing left in the Trash.
    auto deleted =
        transaction(OperationRecord::Status::succeeded,
                    {item(Role::applicationBundle, "/h/Editor.app", State::permanentlyDeleted)},
                    RemovalMethod::permanent);
    shown = makeUninstallResultPresentation(deleted, everything);
    EXPECT_EQ(shown.headline, "Editor was deleted permanently");
    EXPECT_FALSE(shown.footnote);
    // The lookup says that the path exists and still no link is offered, so the item's state
    // decides this and not the lookup.
    EXPECT_FALSE(shown.rows[0].revealURL); // nothing is where a deleted item was

    // Failed: the cause, the application still there, problem rows first.
    auto failed = transaction(OperationRecord::Status::failed,
                              {item(Role::supportData, "/h/.cache/editor", State::notAttempted),
                               item(Role::applicationBundle, "/h/Editor.app", State::failed)});
    failed.record.failure = OperationFailure::own(3, OperationFailureKind::fullDiskAccessNeeded,
                                                  "The system refused.", "Try again.");
    failed.record.items[1].failure = failed.record.failure;
    failed.record.notes = {"A note"};
    // Finds the bundle alone. That is why the failed row can be revealed at its original path,
    // while the cache row has nothing to show.
    shown = makeUninstallResultPresentation(
        failed, [](const std::string& path) { return path == "/h/Editor.app"; });
    EXPECT_EQ(shown.headline, "Nothing was changed");
    EXPECT_EQ(shown.summary, "Nothing was moved.");
    EXPECT_EQ(shown.cause, "The system refused.");
    EXPECT_EQ(shown.applicationStatus, "The app is still installed.");
    EXPECT_FALSE(shown.headlineNamesTheApp);
    EXPECT_TRUE(shown.offersFullDiskAccessSettings);
    EXPECT_EQ(shown.notes, std::vector<std::string>{"A note"});
    EXPECT_FALSE(shown.footnote);
    ASSERT_EQ(shown.rows.size(), 2u);
    // The bundle is second in the record but first here, because its failed state makes it a
    // problem row and those go ahead of items that were not attempted.
    EXPECT_EQ(shown.rows[0].name, "Editor.app");
    EXPECT_TRUE(shown.rows[0].isProblem);
    EXPECT_EQ(shown.rows[0].reason, "The system refused.");
    EXPECT_EQ(shown.rows[0].recovery, "Try again.");
    EXPECT_EQ(shown.rows[0].revealURL, "/h/Editor.app");
    EXPECT_FALSE(shown.rows[1].revealURL); // not found where it should be

    // Everything put back afterwards.
    auto restored = transaction(OperationRecord::Status::restored,
                                {item(Role::applicationBundle, "/h/Editor.app", State::restored)});
    EXPECT_EQ(makeUninstallResultPresentation(restored, everything).headline, "Put back");
}

} // namespace
} // namespace korvane::app::storage_tools_uninstall_test
