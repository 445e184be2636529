// The storage tools model's uninstall: opening the flow, its assessment and
// access checks, the confirmation, quitting the application, the run, its
// cancellation and its result.

#include "model/ApplicationControlling.h"
#include "model/StorageToolsModel.h"
#include "support/Localized.h"
#include "system/AppLog.h"
#include "tools/StorageFileSupport.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

namespace korvane::app {

namespace {

using UninstallPhase = AppUninstallStage::Phase;

// One reading of the access state, carried from the worker to the main thread as a single value.
// The set-up facts stay empty when the services offer no such check.
struct AccessAnswers {
    PrivilegedHelperAvailability helper;
    std::optional<HelperSetupFacts> setup;
};

// The helper's availability and this computer's set-up facts; blocks.
AccessAnswers askAccess(const StorageToolsServices& services)
{
    // Starts from "no helper", so a missing availability check reads as a helper that can't be
    // used rather than as an unset value.
    AccessAnswers answers{StorageToolsServices::noHelper(), std::nullopt};
    if (services.helperAvailability) {
        answers.helper = services.helperAvailability();
    }
    if (services.helperSetup) {
        answers.setup = services.helperSetup();
    }
    return answers;
}

// Takes the services by value because a coroutine keeps its parameters across a suspension; a
// reference could outlive the caller's object.
QCoro::Task<PermissionStatus> askFullDiskAccess(StorageToolsServices services)
{
    if (!services.fullDiskAccess) {
        co_return PermissionStatus::unknown;
    }
    auto reading = services.fullDiskAccess();
    const PermissionStatus status = co_await reading;
    co_return status;
}

// The applications running now, from one reading; on a worker.
RunningApplications runningNow(const std::shared_ptr<ApplicationControlling>& control)
{
    // Without a controller nothing counts as running, so the callers go on as if the application
    // had quit.
    return control ? control->runningApplications() : RunningApplications{};
}

} // namespace

// Opens, replaces or closes the flow. The cancelling state is derived from the flow's id, so it is
// worked out again whenever the flow changes.
void StorageToolsModel::setUninstallFlow(std::optional<AppUninstallFlow> flow)
{
    assignField(m_uninstallFlow, std::move(flow), &StorageToolsModel::uninstallFlowChanged);
    announceCancellingUninstall();
}

// Changes the open flow in place and announces it, whether or not the change altered a value.
// Without a flow it does nothing, so callers need no check of their own. It doesn't refresh the
// cancelling state; code that touches m_uninstallRuns calls announceCancellingUninstall itself.
void StorageToolsModel::modifyUninstallFlow(const std::function<void(AppUninstallFlow&)>& change)
{
    if (!m_uninstallFlow) {
        return;
    }
    change(*m_uninstallFlow);
    emit uninstallFlowChanged();
}

// True only while the open flow has a run whose cancel flag is set. Runs of flows that were closed
// earlier don't count.
bool StorageToolsModel::isCancellingUninstall() const
{
    if (!m_uninstallFlow) {
        return false;
    }
    const auto run = m_uninstallRuns.find(m_uninstallFlow->id);
    return run != m_uninstallRuns.end() && run->second->load();
}

// Must follow each change to the runs or their flags, since the stored property doesn't update by
// itself.
void StorageToolsModel::announceCancellingUninstall()
{
    assignField(m_isCancellingUninstall, isCancellingUninstall(),
                &StorageToolsModel::isCancellingUninstallChanged);
}

// Ignored for system applications and while another flow is open, so one flow at a time goes
// through the stages assessing, review, perhaps quitting, running and done.
void StorageToolsModel::beginUninstall(const InstalledApplication& application)
{
    if (application.isSystemApplication || m_uninstallFlow) {
        return;
    }
    AppUninstallFlow flow;
    flow.id = Uuid::random();
    flow.application = application;
    // Other copies use the same data: removing it would break them.
    if (application.otherCopies.empty()) {
        for (const ApplicationDataItem& item : application.dataItems) {
            // Data that may be the user's own starts unselected, and its removal is left to an
            // explicit choice.
            if (!containsPotentialUserData(item.kind)) {
                flow.selectedDataItemIDs.insert(item.path);
            }
        }
    }
    // Whether it runs is read with the assessment, off the main thread.
    flow.stage = AppUninstallStage::assessing();
    // Copied first, because the flow is moved away on the next line.
    const Uuid flowID = flow.id;
    // The flow has to be in place, in its assessing stage, before the assessment starts:
    // assessUninstall reads the application from it and later accepts its answer only in that
    // stage.
    setUninstallFlow(std::move(flow));
    assessUninstall(flowID);
}

// Gathers everything the review shows and then moves the flow to review in one change. It needs an
// open flow, which it reads without a check. The slow readings run on workers; the model itself is
// touched only after the checks below.
void StorageToolsModel::assessUninstall(Uuid flowID)
{
    m_uninstallAssessment.cancel();
    QPointer<StorageToolsModel> weak(this);
    // The task works on copies of the services and the application, so the workers never reach
    // into the model, which may be gone by the time they finish.
    const StorageToolsServices services = m_services;
    const InstalledApplication application = m_uninstallFlow->application;
    m_uninstallAssessment =
        ModelTask::start([weak, flowID, services, application,
                          jobs = m_workerJobs](std::stop_token stop) -> QCoro::Task<> {
            // Both readings share one trip to a worker. Without an assessing service the
            // assessment is an empty one and the flow still reaches review.
            auto assess = [services, application] {
                return std::pair{services.assessUninstall ? services.assessUninstall(application)
                                                          : AppUninstallAssessment{},
                                 runningNow(services.applicationControl)
                                     .contains(application.bundleIdentifier)};
            };
            const auto assessed = co_await onWorkerThread(jobs, assess);
            const AppUninstallAssessment& assessment = assessed.first;
            const bool running = assessed.second;
            // A first look before the access checks, so that a cancelled assessment doesn't start
            // another round of blocking work.
            if (!weak || stop.stop_requested()) {
                co_return;
            }
            auto ask = [services] { return askAccess(services); };
            AccessAnswers access = co_await onWorkerThread(jobs, ask);
            auto reading = askFullDiskAccess(services);
            const PermissionStatus fullDiskAccess = co_await reading;
            // The flow may have been closed, or closed and reopened for another application,
            // during the waits. The id tells those apart, and the stage keeps a late answer from
            // pulling a flow back to review. The order matters: the model pointer is tested before
            // anything is read through it.
            if (!weak || stop.stop_requested() || !weak->m_uninstallFlow ||
                weak->m_uninstallFlow->id != flowID ||
                weak->m_uninstallFlow->stage.phase != UninstallPhase::assessing) {
                co_return;
            }
            // The stage changes together with the facts, so observers never see a review without
            // its assessment.
            weak->modifyUninstallFlow([&](AppUninstallFlow& flow) {
                flow.assessment = assessment;
                flow.isApplicationRunning = running;
                flow.helperAvailability = std::move(access.helper);
                flow.helperSetup = std::move(access.setup);
                flow.fullDiskAccess = fullDiskAccess;
                flow.stage = AppUninstallStage::review();
            });
        });
}

// Reads the access state again for an open flow and leaves its stage, assessment and selection
// alone.
void StorageToolsModel::recheckUninstallAccess()
{
    if (!m_uninstallFlow) {
        return;
    }
    const Uuid flowID = m_uninstallFlow->id;
    QPointer<StorageToolsModel> weak(this);
    const StorageToolsServices services = m_services;
    // The task's handle isn't kept, so closing the flow doesn't cancel it; the check on the flow's
    // id discards the answer instead.
    ModelTask::start([weak, flowID, services,
                      jobs = m_workerJobs](std::stop_token) -> QCoro::Task<> {
        auto ask = [services] { return askAccess(services); };
        AccessAnswers access = co_await onWorkerThread(jobs, ask);
        auto reading = askFullDiskAccess(services);
        const PermissionStatus fullDiskAccess = co_await reading;
        if (!weak || !weak->m_uninstallFlow || weak->m_uninstallFlow->id != flowID) {
            co_return;
        }
        weak->modifyUninstallFlow([&](AppUninstallFlow& flow) {
            flow.helperAvailability = std::move(access.helper);
            flow.helperSetup = std::move(access.setup);
            flow.fullDiskAccess = fullDiskAccess;
        });
    });
}

// Drops the typed confirmation and the reviewed mark, so what was agreed to for one removal method
// never counts for another. Choosing the same method again clears them too.
void StorageToolsModel::setUninstallMethod(RemovalMethod method)
{
    modifyUninstallFlow([method](AppUninstallFlow& flow) {
        flow.method = method;
        flow.permanentConfirmation.clear();
        flow.reviewedPaths = false;
    });
}

// Starts the run from the review, after one last look at whether the application is running. If it
// is, the flow stays in review and waits for quitAndUninstall.
void StorageToolsModel::confirmUninstall()
{
    // A second press while the look is under way is ignored; two looks could otherwise both reach
    // runUninstall.
    const bool checking = m_runningCheck.isValid() && !m_runningCheck.isFinished();
    if (!m_uninstallFlow || m_uninstallFlow->stage.phase != UninstallPhase::review ||
        !m_uninstallFlow->canConfirm() || checking) {
        return;
    }
    // It may have been opened since the review was: then the review only
    // turns into its quit form and nothing moves. One reading, on a worker,
    // answers that and gives the run the applications running now.
    const Uuid flowID = m_uninstallFlow->id;
    const std::string bundleID = m_uninstallFlow->application.bundleIdentifier;
    const std::shared_ptr<ApplicationControlling> control = m_services.applicationControl;
    QPointer<StorageToolsModel> weak(this);
    m_runningCheck = ModelTask::start(
        [weak, flowID, bundleID, control, jobs = m_workerJobs](std::stop_token) -> QCoro::Task<> {
            auto reading = onWorkerThread(jobs, [control] { return runningNow(control); });
            const RunningApplications running = co_await reading;
            // Everything tested before the wait is tested again, since the user could close the
            // flow or change its method meanwhile. Closing the flow doesn't cancel this task, so
            // these tests are what stop it.
            if (!weak || !weak->m_uninstallFlow || weak->m_uninstallFlow->id != flowID ||
                weak->m_uninstallFlow->stage.phase != UninstallPhase::review ||
                !weak->m_uninstallFlow->canConfirm()) {
                co_return;
            }
            if (running.contains(bundleID)) {
                weak->modifyUninstallFlow(
                    [](AppUninstallFlow& flow) { flow.isApplicationRunning = true; });
                co_return;
            }
            weak->modifyUninstallFlow([](AppUninstallFlow& flow) {
                if (flow.method == RemovalMethod::trash) {
                    flow.reviewedPaths = true; // the Trash method shows no checkbox to tick
                }
            });
            // Hands on the same reading that just showed the application absent, so the request
            // and the decision rest on one state.
            weak->runUninstall(running.identifiers());
        });
}

// The first attempt only asks the application to quit; forceQuitAndUninstall is the forced one.
void StorageToolsModel::quitAndUninstall()
{
    quitThenUninstall(false);
}

// Asks the application to quit, or forces it, then looks at intervals until it is gone and starts
// the run. If it is still there after the last look, the flow goes to quitTimedOut and nothing is
// removed.
void StorageToolsModel::quitThenUninstall(bool force)
{
    if (!m_uninstallFlow || !m_uninstallFlow->canConfirm()) {
        return;
    }
    // Both the review and a timed-out wait may start a quit, so the plain request can be repeated
    // after a timeout.
    const UninstallPhase phase = m_uninstallFlow->stage.phase;
    if (phase != UninstallPhase::review && phase != UninstallPhase::quitTimedOut) {
        return;
    }
    // The stage changes before the task starts, because the task gives up as soon as it finds the
    // flow in another stage.
    modifyUninstallFlow([](AppUninstallFlow& flow) {
        if (flow.method == RemovalMethod::trash) {
            flow.reviewedPaths = true;
        }
        flow.stage = AppUninstallStage::quitting();
    });
    const std::shared_ptr<ApplicationControlling> control = m_services.applicationControl;
    const std::string bundleID = m_uninstallFlow->application.bundleIdentifier;
    // Ends an earlier wait, so two loops can't both see the application gone and both start a run.
    m_quitWait.cancel();
    QPointer<StorageToolsModel> weak(this);
    const Uuid flowID = m_uninstallFlow->id;
    // A sleep set on the model replaces the real timer, so the wait can be driven without real
    // time passing.
    QuitWaitSleep sleep = m_quitWaitSleep;
    if (!sleep) {
        sleep = [](std::chrono::milliseconds wait) -> QCoro::Task<> {
            co_await QCoro::sleepFor(wait);
        };
    }
    m_quitWait =
        ModelTask::start([weak, flowID, control, bundleID, sleep, force,
                          jobs = m_workerJobs](std::stop_token stop) -> QCoro::Task<> {
            // Asked after the waits in the loop, as each is a point where the user may cancel or
            // the model may be destroyed. It tests the model pointer first and takes in the stop
            // request, the flow's id and its stage.
            const auto stillQuitting = [&] {
                return weak && !stop.stop_requested() && weak->m_uninstallFlow &&
                       weak->m_uninstallFlow->id == flowID &&
                       weak->m_uninstallFlow->stage.phase == UninstallPhase::quitting;
            };
            // Finding the application's processes reads them all (and its
            // image's entry): on a worker, as every look is.
            auto asking = onWorkerThread(jobs, [control, bundleID, force] {
                // With no controller or no bundle identifier there is nothing to ask, and the loop
                // only watches.
                if (control && !bundleID.empty()) {
                    force ? control->forceTerminate(bundleID) : control->terminate(bundleID);
                }
            });
            co_await asking;
            // The first look comes after one interval, which gives the application time to close.
            // The whole wait lasts about quitLooks times quitLookInterval, plus the readings.
            for (int look = 0; look < quitLooks; ++look) {
                auto waiting = sleep(quitLookInterval);
                co_await waiting;
                if (!stillQuitting()) {
                    co_return;
                }
                auto reading = onWorkerThread(jobs, [control] { return runningNow(control); });
                const RunningApplications running = co_await reading;
                // Asked again after the reading, which is a wait of its own; a cancel during it
                // must not end in a run.
                if (!stillQuitting()) {
                    co_return;
                }
                if (!running.contains(bundleID)) {
                    // The reading that showed the application gone also supplies the request's
                    // running applications.
                    weak->runUninstall(running.identifiers());
                    co_return;
                }
            }
            // Nothing was awaited since the last stillQuitting check, so the model and the flow
            // are still the ones the loop was watching.
            weak->modifyUninstallFlow(
                [](AppUninstallFlow& flow) { flow.stage = AppUninstallStage::quitTimedOut(); });
        });
}

// Offered only once a plain quit has timed out.
void StorageToolsModel::forceQuitAndUninstall()
{
    if (!m_uninstallFlow || m_uninstallFlow->stage.phase != UninstallPhase::quitTimedOut) {
        return;
    }
    // Going through review means that, if quitThenUninstall then declines because the flow can't
    // be confirmed, the user is left at the review rather than at the timeout.
    modifyUninstallFlow(
        [](AppUninstallFlow& flow) { flow.stage = AppUninstallStage::review(); });
    quitThenUninstall(true);
}

// What cancelling means depends on the stage: a run is only asked to stop, a quit is closed and
// recorded as cancelled, and an assessment or review simply closes.
void StorageToolsModel::cancelUninstall()
{
    if (!m_uninstallFlow || !m_uninstallFlow->isCancellable()) {
        return;
    }
    // Both tasks are told to stop before the stage is looked at; cancelling the one that isn't
    // active has no bearing on the flow.
    m_quitWait.cancel();
    m_uninstallAssessment.cancel();
    switch (m_uninstallFlow->stage.phase) {
    case UninstallPhase::running: {
        // The run stops at its next check and ends the flow with its result.
        std::shared_ptr<std::atomic<bool>>& flag = m_uninstallRuns[m_uninstallFlow->id];
        if (!flag) {
            flag = std::make_shared<std::atomic<bool>>(false);
        }
        // The worker reads this same flag through the predicate given to the uninstaller. The flow
        // stays open, since finishUninstall has still to show what had been moved by then.
        flag->store(true);
        announceCancellingUninstall();
        return;
    }
    case UninstallPhase::quitting:
    case UninstallPhase::quitTimedOut: {
        // Copied before the flow is closed, because the record is written from the flow's
        // contents.
        const AppUninstallFlow closed = *m_uninstallFlow;
        setUninstallFlow(std::nullopt);
        recordCancelledUninstall(closed);
        return;
    }
    // Nothing was asked of the application yet, so closing leaves no record.
    case UninstallPhase::assessing:
    case UninstallPhase::review:
        setUninstallFlow(std::nullopt);
        return;
    case UninstallPhase::done:
        return;
    }
}

// Moves the flow to running and gives its request to the uninstaller on a worker. The set holds
// the identifiers of the applications running at the last look.
void StorageToolsModel::runUninstall(const std::set<std::string>& running)
{
    if (!m_uninstallFlow) {
        return;
    }
    // Returning to review also takes a flow that came from quitting out of that stage, where no
    // task would be left to move it on.
    if (!m_services.uninstall) {
        setErrorMessage(localized("Korvane can't uninstall apps without its history, where every "
                                  "uninstall is recorded before anything moves.",
                                  "Explore alert when the history is unavailable"));
        modifyUninstallFlow(
            [](AppUninstallFlow& flow) { flow.stage = AppUninstallStage::review(); });
        return;
    }
    // One flag per run, shared by the map and the worker. It is entered before the stage becomes
    // running, so a cancel in that stage finds the flag the worker reads.
    const auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_uninstallRuns[m_uninstallFlow->id] = cancel;
    modifyUninstallFlow(
        [](AppUninstallFlow& flow) { flow.stage = AppUninstallStage::running(); });
    announceCancellingUninstall();
    // The request is built once here, so later changes to the flow don't reach a run under way.
    const AppUninstallRequest request = m_uninstallFlow->request(running);
    const Uuid flowID = m_uninstallFlow->id;
    QPointer<StorageToolsModel> weak(this);
    const StorageToolsServices services = m_services;
    ModelTask::start([weak, flowID, request, cancel, services,
                      jobs = m_workerJobs](std::stop_token) -> QCoro::Task<> {
        // Reports reach the main thread in order, before the result does.
        const StorageToolsServices::UninstallProgress progress =
            [weak, flowID](const AppUninstallProgress& step) {
                // The uninstaller reports from its worker, so the model is looked at only inside
                // the posted call. A report for a closed flow or one past the running stage is
                // dropped and can't overwrite the result.
                detail::postToMainThread([weak, flowID, step] {
                    if (!weak || !weak->m_uninstallFlow || weak->m_uninstallFlow->id != flowID ||
                        weak->m_uninstallFlow->stage.phase != UninstallPhase::running) {
                        return;
                    }
                    weak->modifyUninstallFlow([step](AppUninstallFlow& flow) {
                        flow.stage = AppUninstallStage::running(step);
                    });
                });
            };
        auto run = [services, request, cancel, progress] {
            return services.uninstall(
                request, [cancel] { return cancel->load(); }, progress);
        };
        AppUninstallTransaction transaction = co_await onWorkerThread(jobs, run);
        if (!weak) {
            co_return;
        }
        // Called even if the flow was closed meanwhile, since the lists and the history must still
        // learn what was moved.
        weak->finishUninstall(flowID, std::move(transaction));
    });
}

// Ends a run: forgets its flag, fills the flow with the result if it is still open, and settles
// the removal in either case.
void StorageToolsModel::finishUninstall(const Uuid& flowID, AppUninstallTransaction transaction)
{
    // Copied out first, because the transaction is moved into the flow's done stage below and both
    // are needed after that.
    const OperationRecord record = transaction.record;
    const std::optional<OperationFailure> unsaved = transaction.persistenceFailure;
    // Only this run's own state ends here; another flow's run keeps its own.
    m_uninstallRuns.erase(flowID);
    announceCancellingUninstall();
    const bool open = m_uninstallFlow && m_uninstallFlow->id == flowID &&
                      m_uninstallFlow->stage.phase == UninstallPhase::running;
    if (open) {
        std::vector<TrashedItem> trashed = captureTrashedItems(record);
        const std::int64_t bytes = record.bytesInTrash();
        const auto count = static_cast<std::int64_t>(record.itemsInTrash().size());
        modifyUninstallFlow([&](AppUninstallFlow& flow) {
            flow.inTrashBytes = bytes;
            flow.inTrashCount = count;
            flow.trashedItems = std::move(trashed);
            flow.trashDeletion = {};
            // Deleting from the Trash is offered only when the run used the Trash and items of it
            // were captured; otherwise the state stays at its default.
            if (flow.method == RemovalMethod::trash && !flow.trashedItems.empty()) {
                flow.trashDeletion.phase = TrashDeletionState::Phase::offered;
            }
            flow.stage = AppUninstallStage::done(std::move(transaction));
        });
    }
    // The lists and the history follow the record also when the sheet was
    // closed.
    settleRemoval({{record, unsaved}}, open);
}

// Writes a history entry for an uninstall given up while its application was being quit. The flow
// is already closed, so this works on a copy of it.
void StorageToolsModel::recordCancelledUninstall(const AppUninstallFlow& flow)
{
    if (!m_services.uninstall) {
        return;
    }
    const StorageToolsServices services = m_services;
    QPointer<StorageToolsModel> weak(this);
    const std::string name = flow.application.name;
    // Cancelled before its first step: the uninstaller journals a cancelled
    // uninstall and moves nothing.
    ModelTask::start([weak, flow, services, name,
                      jobs = m_workerJobs](std::stop_token) -> QCoro::Task<> {
        auto run = [services, flow] {
            const AppUninstallRequest request =
                flow.request(runningNow(services.applicationControl).identifiers());
            // The predicate answers true from the first check on, and no progress is wanted
            // because no flow is open to show it.
            return services.uninstall(request, [] { return true; }, {});
        };
        const AppUninstallTransaction transaction = co_await onWorkerThread(jobs, run);
        if (weak) {
            weak->setNotice(localized("Uninstall of %@ cancelled. Nothing was moved.",
                                      "Applications notice after an uninstall was cancelled "
                                      "while the app was asked to quit; the app's name",
                                      {name}),
                            StorageToolSection::applications);
        }
        // The model is tested again before its callback is used. The callback gets the record and
        // any failure to save it, and the task stays alive until it has finished.
        if (weak && weak->onOperationFinished) {
            auto saving = weak->onOperationFinished(transaction.record,
                                                    transaction.persistenceFailure);
            co_await saving;
        }
    });
}

} // namespace korvane::app
