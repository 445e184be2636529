// The Apple Intelligence cache clean-up: one run at a time, measured before
// the user confirms, again right before anything moves and once more after,
// moving only the cache folders the policy approves, each still the folder it
// was when approved, through the ordinary clean-up executor.

#include "cleanup/ClassificationEngine.h"
#include "cleanup/CleanupPlanner.h"
#include "intelligence/AICleanupMeasurement.h"
#include "intelligence/AICleanupResult.h"
#include "intelligence/AppleIntelligenceCleanupPolicy.h"
#include "intelligence/AppleIntelligenceInspector.h"
#include "intelligence/ApprovedCacheTrash.h"
#include "model/AppModel.h"
#include "model/ApplicationControlling.h"
#include "model/StorageToolsModel.h"
#include "model/internal/LocalizedText.h"
#include "paths/PathText.h"
#include "support/CancellationError.h"
#include "support/Localized.h"
#include "system/AppLog.h"
#include "system/PermissionProviding.h"

#include <algorithm>
#include <set>

namespace korvane::app {

namespace {

// Domain and code together let callers tell a cancelled measurement, which ends quietly, from a
// failed one, which is shown. Scanner exceptions carry a different domain.
constexpr std::string_view measurementDomain = "app.korvane.Korvane.AIMeasurement";
constexpr std::int64_t incompleteCode = 1;
constexpr std::int64_t cancelledCode = 2;

ModelError incomplete()
{
    return {std::string(measurementDomain), incompleteCode,
            localized("The measurement didn't finish.",
                      "Why Apple Intelligence storage could not be measured")};
}

// The text is not localized because the callers drop a cancelled measurement without showing it.
ModelError cancelled()
{
    return {std::string(measurementDomain), cancelledCode, "cancelled"};
}

using Phase = AICleanupFlow::Stage::Phase;

// A fresh stage has no message, progress or result from the phase before it; callers add what the
// new phase needs.
AICleanupFlow::Stage stageOf(Phase phase)
{
    AICleanupFlow::Stage stage;
    stage.phase = phase;
    return stage;
}

std::string measureFailedText(const ModelError& error)
{
    return localized("Korvane couldn't measure Apple Intelligence storage, so nothing was "
                     "changed.",
                     "When the Apple Intelligence clean-up could not measure") +
           " " + error.description;
}

} // namespace

// The domain is compared too, since the same number may stand for something else in another
// domain.
bool AppModel::isAIMeasurementCancelled(const ModelError& error)
{
    return error.domain == measurementDomain && error.code == cancelledCode;
}

// Measures just the Apple Intelligence recipes with a scan of its own and returns its first result
// that wasn't cancelled. A model destroyed during the permission check is reported as a
// cancellation, so callers must check their guard before using members.
QCoro::Task<std::expected<ScanResult, ModelError>> AppModel::measureAIStorage(std::stop_token stop)
{
    TaskGuard guard(this);
    if (auto provider = m_services.permissions) {
        const auto state = co_await provider->currentState();
        if (!guard.modelExists())
            co_return std::unexpected(cancelled());
        // The permissions are refreshed before the request is built, because `enabledTiers` is
        // read from them. An old state could leave out a tier that has since been granted.
        setPermissions(state);
    }
    // Being a set, it takes the clean-up recipe without a duplicate even if the asset recipes list
    // it already.
    std::set<std::string_view> ids(AppleIntelligenceInspector::assetRecipeIDs.begin(),
                                   AppleIntelligenceInspector::assetRecipeIDs.end());
    ids.insert(AppleIntelligenceCleanupPolicy::recipeID);
    ScanRequest request;
    request.kind = ScanKind::verification;
    request.enabledTiers = m_permissions.enabledTiers();
    // Full rules are picked from the current rule store, so an id without a rule there adds
    // nothing to the request.
    for (const auto& rule : m_services.ruleStore.rules())
        if (ids.contains(rule.id))
            request.rules.push_back(rule);
    request.measuresFolders = false;
    request.priority = TaskPriority::utility;

    // Runs on a worker thread and therefore owns the scanner pointer, the request and the stop
    // token; it uses no member of the model.
    auto measure = [scanner = m_services.scanner, request,
                    stop]() -> std::expected<ScanResult, ModelError> {
        if (!scanner)
            return std::unexpected(incomplete());
        auto updates = scanner->scan(request);
        try {
            while (auto update = updates.receive(stop)) {
                // Updates without a result and results of a cancelled scan are passed over, and
                // the loop waits on. A partial scan must not count as a measurement, since its
                // missing folders would look removed.
                if (const ScanResult* result = update->result(); result && !result->wasCancelled) {
                    updates.cancel();
                    return *result;
                }
            }
        } catch (const CancellationError&) {
            return std::unexpected(cancelled());
        } catch (const std::exception& error) {
            return std::unexpected(ModelError{"app.korvane.Korvane.Scan", 0, error.what()});
        }
        // The updates ended without a usable result. A stop request explains that as a
        // cancellation; otherwise the measurement is incomplete, which the user gets to see.
        if (stop.stop_requested())
            return std::unexpected(cancelled());
        return std::unexpected(incomplete());
    };
    co_return co_await onWorkerThread(m_workerJobs, std::move(measure));
}

// The stage goes to the flow with this id alone. A run whose flow was closed or replaced while it
// waited can call this late without disturbing the new one.
void AppModel::setAICleanupStage(const Uuid& flowID, AICleanupFlow::Stage stage)
{
    if (!m_aiCleanup || m_aiCleanup->id != flowID)
        return;
    auto flow = *m_aiCleanup;
    flow.stage = std::move(stage);
    setAiCleanup(std::move(flow));
}

// Runs one step of the flow as a task whose guard carries both the model and the stop token. Its
// handle serves as the lock that keeps a second step from starting.
void AppModel::startAICleanupTask(Uuid flowID, std::function<QCoro::Task<>(TaskGuard)> body)
{
    auto run = [model = QPointer<AppModel>(this), flowID,
                body = std::move(body)](std::stop_token stop) -> QCoro::Task<> {
        if (!model)
            co_return;
        co_await body(TaskGuard(model.data(), stop));
        // The model is checked again after the wait, and the id is compared: a cancelled run may
        // return after a new one has started, and must not clear the new run's handle.
        if (model && model->m_aiCleanupTask && model->m_aiCleanupTask->first == flowID)
            model->setAiCleanupTask(std::nullopt);
    };
    // The handle is kept before the body's first suspension can end it.
    auto task = ModelTask::start(std::move(run));
    // A body that ended without suspending has already passed its own clean-up. Storing its handle
    // now would leave it there for good and block `beginAICleanup` and `confirmAICleanup`.
    if (!task.isFinished())
        setAiCleanupTask(std::pair{flowID, task});
}

// Opens the flow and starts measuring. An open flow or a running task makes the call do nothing,
// so there is one run at a time.
void AppModel::beginAICleanup()
{
    if (m_aiCleanup || m_aiCleanupTask)
        return;
    AICleanupFlow flow;
    flow.id = Uuid::random();
    flow.stage = stageOf(Phase::preparing);
    // The flow must be in place before the task starts, since the steps look it up by its id.
    setAiCleanup(flow);
    const Uuid id = flow.id;
    startAICleanupTask(id, [this, id](TaskGuard guard) { return prepareAICleanup(id, guard); });
}

// Reads the facts, then measures, and ends in the confirm stage or the failed one. The facts come
// first so that `aiCleanupBlockers` has them when the user is asked to confirm.
QCoro::Task<> AppModel::prepareAICleanup(Uuid flowID, TaskGuard guard)
{
    auto readFacts = [facts = m_services.aiFacts] {
        return facts ? facts() : AppleIntelligenceFacts{};
    };
    auto facts = co_await onWorkerThread(m_workerJobs, std::move(readFacts));
    if (!guard.modelExists())
        co_return;
    setAiFacts(facts);
    auto measured = co_await measureAIStorage(guard.stopToken());
    if (!guard.modelExists())
        co_return;
    if (!measured) {
        // `cancelAICleanup` has closed the flow by the time a stop is seen here, so there is no
        // stage to set and no failure to show.
        if (guard.stopRequested() || isAIMeasurementCancelled(measured.error()))
            co_return;
        AICleanupFlow::Stage failed = stageOf(Phase::failed);
        failed.message = measureFailedText(measured.error());
        setAICleanupStage(flowID, std::move(failed));
        co_return;
    }
    setAiStorageScan(*measured);
    refreshAIReport();
    // The user may have closed the flow during the measurement. The scan and the report above are
    // kept all the same, as they don't belong to one flow.
    if (!m_aiCleanup || m_aiCleanup->id != flowID)
        co_return;
    const auto groups =
        AppleIntelligenceInspector{m_services.ruleStore.ruleset().aiAssetGroups}.assetGroups(
            &*measured);
    // The breakdown and the confirm stage are set in one assignment, so the confirmation doesn't
    // appear without its sizes.
    auto flow = *m_aiCleanup;
    flow.breakdown = AIStorageBreakdown::build(&*measured, groups, m_services.pathContext);
    flow.stage = stageOf(Phase::confirm);
    setAiCleanup(std::move(flow));
}

// An empty list also comes back when there is no flow or no facts, so on its own it doesn't mean
// that removal may begin. `confirmAICleanup` therefore checks the flow and its stage as well.
std::vector<AICleanupBlocker> AppModel::aiCleanupBlockers() const
{
    if (!m_aiCleanup || !m_aiFacts)
        return {};
    return AppleIntelligenceCleanupPolicy::blockers(
        m_system, *m_aiFacts, static_cast<std::int64_t>(m_aiCleanup->measuredEntries().size()),
        m_aiCleanup->confirmedOff);
}

// Starts the removal if the flow waits in the confirm stage, no task holds the lock and nothing
// blocks it. Otherwise the call has no effect, which also covers a second click.
void AppModel::confirmAICleanup()
{
    if (m_aiCleanupTask || !m_aiCleanup || m_aiCleanup->stage.phase != Phase::confirm ||
        !aiCleanupBlockers().empty())
        return;
    // The run gets its own copy of the flow, so it works from what the user confirmed even if
    // `m_aiCleanup` changes later.
    const AICleanupFlow flow = *m_aiCleanup;
    startAICleanupTask(flow.id,
                       [this, flow](TaskGuard guard) { return removeAICaches(flow, guard); });
}

// What closing means depends on the phase: before the moves the run is dropped, during them the
// request is ignored, and after them the check alone is cut short.
void AppModel::cancelAICleanup()
{
    if (!m_aiCleanup)
        return;
    switch (m_aiCleanup->stage.phase) {
    case Phase::preparing:
    case Phase::measuring:
        if (m_aiCleanupTask)
            m_aiCleanupTask->second.cancel();
        // Handle and flow are cleared at once, without waiting for the task to end, so a new run
        // can begin right away. The old one finds a different id, or none, when it returns.
        setAiCleanupTask(std::nullopt);
        setAiCleanup(std::nullopt);
        showToast(localized("Cancelled. Nothing was changed.",
                            "Toast when the Apple Intelligence clean-up was cancelled in time"));
        break;
    case Phase::confirm:
    case Phase::finished:
    case Phase::failed:
        setAiCleanup(std::nullopt);
        break;
    case Phase::removing:
        break; // the moves are not interrupted
    case Phase::verifying:
        // The moves are done by now, so the flow stays open. The stopped measurement comes back
        // empty, and the run goes on to a finished stage whose result has no sizes from after the
        // clean-up.
        if (m_aiCleanupTask)
            m_aiCleanupTask->second.cancel();
        break;
    }
}

// Takes the fresh scan through the ordinary classification and planning and returns the action for
// the cache recipe. The result is empty when the recipe has no finding; the caller then moves
// nothing.
std::optional<CleanupAction>
AppModel::plannedAICacheAction(const ScanResult& scan, Date now,
                               const RunningApplications& running) const
{
    ClassificationContext context;
    context.system = scan.system;
    const std::set<std::string> identifiers = running.identifiers();
    context.runningBundleIDs = {identifiers.begin(), identifiers.end()};
    // The engine is told whether the list of running applications is complete, because an
    // application missing from an incomplete list may still be running.
    context.runningBundleIDsComplete = running.complete;
    context.history = m_histories;
    context.now = now;
    const auto findings =
        ClassificationEngine{m_services.ruleStore.rules(), m_services.pathContext}.classify(
            scan.ruleResults, context);
    auto finding = std::ranges::find_if(findings, [](const StorageFinding& entry) {
        return entry.rule.id == AppleIntelligenceCleanupPolicy::recipeID;
    });
    if (finding == findings.end())
        return std::nullopt;
    CleanupPlanner planner;
    planner.minimumBytes = 50'000'000;
    planner.context = m_services.pathContext;
    planner.maximumRecommendations = 8;
    return planner.makeAction(*finding, now);
}

// Carries out a confirmed flow: measure again, check the blockers, narrow the plan to the
// confirmed folders, move them, measure once more and report. The guard is asked after every wait,
// and a stop is honoured up to the start of the moves.
QCoro::Task<> AppModel::removeAICaches(AICleanupFlow flow, TaskGuard guard)
{
    const Uuid id = flow.id;
    // The confirmed caches are kept in two forms: full paths to compare with the new measurement,
    // and folder names for the policy that restricts the action.
    std::vector<std::string> confirmedPaths;
    std::set<std::string> confirmedNames;
    for (const auto& entry : flow.measuredEntries())
        for (const auto& location : entry.locations) {
            confirmedPaths.push_back(location);
            confirmedNames.insert(std::string(lastPathComponent(location)));
        }
    setAICleanupStage(id, stageOf(Phase::measuring));

    // The facts are read a second time, since they may have changed while the confirmation was on
    // screen.
    auto readFacts = [facts = m_services.aiFacts] {
        return facts ? facts() : AppleIntelligenceFacts{};
    };
    auto facts = co_await onWorkerThread(m_workerJobs, std::move(readFacts));
    if (!guard.modelExists())
        co_return;
    setAiFacts(facts);
    auto before = co_await measureAIStorage(guard.stopToken());
    if (!guard.modelExists())
        co_return;
    if (!before) {
        if (guard.stopRequested() || isAIMeasurementCancelled(before.error()))
            co_return;
        AICleanupFlow::Stage failed = stageOf(Phase::failed);
        failed.message = measureFailedText(before.error());
        setAICleanupStage(id, std::move(failed));
        co_return;
    }
    setAiStorageScan(*before);
    refreshAIReport();
    const auto groups =
        AppleIntelligenceInspector{m_services.ruleStore.ruleset().aiAssetGroups}.assetGroups(
            &*before);
    const auto beforeBreakdown =
        AIStorageBreakdown::build(&*before, groups, m_services.pathContext);

    // A blocker that arose since the confirmation sends the run back. That
    // every confirmed cache is gone meanwhile is no blocker: the run ends
    // with nothing removed and lists them as already gone.
    const bool anyConfirmedExists = std::ranges::any_of(
        confirmedPaths, [](const std::string& path) { return AICleanupResult::pathExists(path); });
    if (m_aiFacts) {
        // The count is given as 1 or 0, in place of the number of entries, because what matters
        // here is whether one confirmed cache still exists.
        auto blockers = AppleIntelligenceCleanupPolicy::blockers(
            m_system, *m_aiFacts, anyConfirmedExists ? 1 : 0, flow.confirmedOff);
        std::erase_if(blockers, [](const AICleanupBlocker& blocker) {
            return blocker.kind == AICleanupBlocker::Kind::nothingToRemove;
        });
        if (!blockers.empty()) {
            // The facts were refreshed above, so `aiCleanupBlockers` gives the confirm stage a
            // view of the new blocker. The task then ends and frees the lock, and the user can
            // confirm again.
            setAICleanupStage(id, stageOf(Phase::confirm));
            co_return;
        }
    }
    if (guard.stopRequested())
        co_return;

    const Date now = m_services.now();
    // The locations the new measurement calls removable. A confirmed path that is not among them
    // is left out of the move.
    std::set<std::string> current;
    for (const auto& entry : beforeBreakdown.entriesOf(AIStorageKind::removable))
        current.insert(entry.locations.begin(), entry.locations.end());
    std::vector<AICleanupSkip> skips;
    // With A and B confirmed and A and C measured now, B is listed as not existing. C was not
    // confirmed, so it isn't added here, and the confirmed names passed to `restrict` don't
    // include it. When no confirmed path exists on the disk, all of them are listed.
    for (const auto& path : confirmedPaths)
        if (!anyConfirmedExists || !current.contains(path))
            skips.push_back({path, AICleanupRejection::path(PathValidationError{
                                       PathValidationError::Kind::doesNotExist, path})});
    // As long as this stays empty nothing is moved, yet the run still goes through the check and
    // ends with a result that lists the skips.
    std::optional<CleanupAction> approved;
    std::vector<ValidatedTarget> approvedFolders;
    RunningApplications running;
    if (anyConfirmedExists) {
        // The running applications are read right before planning, so the plan reflects what is
        // open now and not at the confirmation. Without an existing cache the reading is not
        // needed.
        auto reading = readRunningApplications();
        running = co_await reading;
        // This is the last place where a stop ends the run before the moves.
        if (!guard.modelExists() || guard.stopRequested())
            co_return;
    }
    if (auto planned =
            anyConfirmedExists ? plannedAICacheAction(*before, now, running) : std::nullopt) {
        // Demo Mode restricts by names and home alone; otherwise the policy works with the model's
        // path validator. Both give the narrowed action, the approved folders and the paths left
        // out.
        auto restriction = m_services.isDemo
                               ? AppleIntelligenceCleanupPolicy::restrict(
                                     *planned, confirmedNames, m_services.pathContext.home)
                               : AppleIntelligenceCleanupPolicy(*m_services.validator)
                                     .restrict(*planned, confirmedNames);
        approved = std::move(restriction.action);
        approvedFolders = std::move(restriction.approved);
        // The policy's skips join those found above, so the result names every reason in one list.
        skips.insert(skips.end(), restriction.skipped.begin(), restriction.skipped.end());
    }
    // Paths name the user's home: the log gets them through the redactor,
    // like everything else that may leave the machine.
    const PrivacyRedactor& redactor = m_services.redactor;
    for (const auto& skip : skips)
        cleanupLog().info("Apple Intelligence cleanup left out {}: {}", redactor.redact(skip.path),
                          redactor.redact(skip.reason.description()));

    // On the disk the executor moves through a Trash that takes only the
    // folders approved above, each still the very folder (device, inode and
    // folder) it was: one swapped since is refused and stays. The demo world
    // moves nothing on the disk.
    std::shared_ptr<const CleanupExecuting> executor = m_services.executor;
    if (approved && !m_services.isDemo) {
        const auto approvedOnly = [approvedFolders](std::shared_ptr<const TrashOperating> own) {
            return std::make_shared<ApprovedCacheTrash>(std::move(own), approvedFolders);
        };
        // A missing executor and one that cannot take the restricted Trash end the same way: the
        // run fails before a move instead of falling back to the unrestricted executor.
        executor = executor ? executor->withTrash(approvedOnly) : nullptr;
        if (!executor) {
            cleanupLog().error("Apple Intelligence cleanup: no Trash that checks the approved "
                               "folders, nothing moved");
            AICleanupFlow::Stage failed = stageOf(Phase::failed);
            failed.message = localized("Korvane couldn't make sure it moves only the folders you "
                                       "approved, so nothing was changed.",
                                       "When the Apple Intelligence clean-up cannot restrict its "
                                       "moves to the approved folders");
            setAICleanupStage(id, std::move(failed));
            co_return;
        }
    }

    std::vector<CleanupReceipt> receipts;
    std::vector<AICleanupResult::Failure> failures;
    if (approved) {
        for (const auto& target : approved->targets)
            cleanupLog().info("Apple Intelligence cleanup: moving {} ({} bytes) to the Trash",
                              redactor.redact(target.url), target.allocatedBytes);
        // The stage is set before the executor starts. From here `cancelAICleanup` does nothing,
        // and the progress reports are accepted, as they require this phase.
        AICleanupFlow::Stage removing = stageOf(Phase::removing);
        setAICleanupStage(id, removing);
        // The executor gets a confirmation that names this one action, so it covers nothing else.
        CleanupConfirmation confirmation;
        confirmation.confirmedActionIDs = {approved->id};
        confirmation.reviewedAffectedPaths = true;
        confirmation.confirmedAt = now;
        PlanItem item;
        item.action = *approved;
        item.kind = PlanItem::Kind::automatic;
        // The executor runs on a worker thread, so each report is posted to the main thread, where
        // the model and its stage may be read.
        CleanupExecuting::ProgressSink progress = [model = QPointer<AppModel>(this),
                                                   id](const CleanupProgress& report) {
            detail::postToMainThread([model, id, report] {
                // A posted report can arrive after the run has moved on. Without the check of the
                // phase it would set a verifying or finished flow back to removing.
                if (!model || !model->m_aiCleanup || model->m_aiCleanup->id != id ||
                    model->m_aiCleanup->stage.phase != Phase::removing)
                    return;
                AICleanupFlow::Stage stage;
                stage.phase = Phase::removing;
                stage.progress = report;
                model->setAICleanupStage(id, stage);
            });
        };
        // The closure owns the item, and the one-element span points at that copy, so it stays
        // valid for as long as `execute` runs on the worker.
        auto execute = [executor, item, confirmation,
                        version = m_services.ruleStore.rulesetVersion(), progress] {
            return executor->execute(std::span(&item, 1), confirmation, version, progress);
        };
        auto outcome = co_await onWorkerThread(m_workerJobs, std::move(execute));
        if (!guard.modelExists())
            co_return;
        failures = AICleanupResult::failuresOf(outcome.rejections, *approved);
        receipts = co_await recordCleanupReceipts(std::move(outcome.receipts), false);
        if (!guard.modelExists())
            co_return;
        // This run ends with its own check, not the verification scan that
        // has the Trash page follow the other actions: what it moved shows
        // there without a Refresh all the same.
        std::int64_t moved = 0;
        // Counts paths, not receipts: two receipts with 3 and 1 paths moved to the Trash give 4.
        // Paths with another outcome don't count.
        for (const CleanupReceipt& receipt : receipts)
            moved += std::ranges::count(receipt.paths, ReceiptPath::Outcome::movedToTrash,
                                        &ReceiptPath::outcome);
        m_storageTools->followMovesToTrash(moved);
        co_await reloadReceipts();
        if (!guard.modelExists())
            co_return;
    }
    setAICleanupStage(id, stageOf(Phase::verifying));

    // Stays empty when the run was stopped or the measurement failed. Neither turns the run into a
    // failure, because the moves have already happened and must be reported.
    std::optional<ScanResult> after;
    if (!guard.stopRequested()) {
        auto measuredAfter = co_await measureAIStorage(guard.stopToken());
        if (!guard.modelExists())
            co_return;
        if (measuredAfter) {
            after = *measuredAfter;
            setAiStorageScan(*measuredAfter);
        }
    }
    refreshAIReport();
    const auto beforeMeasurement = AICleanupMeasurement::make(beforeBreakdown, *before);
    std::optional<AICleanupMeasurement> afterMeasurement;
    // The state afterwards is grouped and built in the same way as the one before, so the two can
    // be compared.
    if (after) {
        const auto afterGroups =
            AppleIntelligenceInspector{m_services.ruleStore.ruleset().aiAssetGroups}.assetGroups(
                &*after);
        afterMeasurement = AICleanupMeasurement::make(
            AIStorageBreakdown::build(&*after, afterGroups, m_services.pathContext), *after);
    }
    // Brings together both measurements, the receipts, the skips and the failures. An absent
    // second measurement is passed on as such, and no sizes are assumed for it.
    auto result = AICleanupResult::make(beforeMeasurement, afterMeasurement, receipts, skips,
                                        std::move(failures), m_services.pathContext);
    cleanupLog().info("Apple Intelligence cleanup: {} moved, {} failed, {} already gone, "
                      "verified={}",
                      result.movedCount, result.failures.size(), result.alreadyGone.size(),
                      result.wasVerified);
    AICleanupFlow::Stage finished = stageOf(Phase::finished);
    finished.result = std::move(result);
    setAICleanupStage(id, std::move(finished));
    // The verification scan is the model's own scan, which Stop Scan ends;
    // the flow does not wait for it, so a new clean-up may start meanwhile.
    if (!receipts.empty())
        startScan(ScanKind::verification);
}

} // namespace korvane::app
