// The clean-up flow: selecting plan items, quitting the applications that
// keep an item busy, running the confirmed clean-up, recording its receipts
// and regrowth watches, and the recent Trash entries.

#include "model/AppModel.h"
#include "model/ApplicationControlling.h"
#include "model/CleanupDecisions.h"
#include "model/CleanupProgressRelay.h"
#include "model/FreedMemory.h"
#include "model/RecentTrashEntries.h"
#include "model/StorageToolsModel.h"
#include "model/internal/LocalizedText.h"
#include "support/EnumText.h"
#include "support/ListText.h"
#include "support/Localized.h"
#include "system/AppLog.h"
#include "system/PermissionProviding.h"
#include "text/SentenceText.h"

#include <QCoro/QCoroTimer>
#include <algorithm>

namespace korvane::app {

namespace {

constexpr auto quitPollInterval = std::chrono::milliseconds(250);
// How many moved items are measured at once after a clean-up.
constexpr int measuringThreads = 4;

// Whether an application of `patterns` runs: one reading, to be made on a
// worker.
bool anyMatchingRuns(const ApplicationControlling& control,
                     const std::vector<std::string>& patterns)
{
    return std::ranges::any_of(control.runningBundleIdentifiers(), [&](const std::string& id) {
        return CleanupDecisions::matchesAnyPattern(id, patterns);
    });
}

} // namespace

bool AppModel::togglePlanItemSelection(const std::string& id)
{
    auto selection = m_planSelection;
    auto choices = m_planTargetChoices;
    const bool changed = CleanupDecisions::togglePlanItem(m_plan, selection, choices, id);
    setPlanTargetChoices(std::move(choices));
    setPlanSelection(std::move(selection));
    return changed;
}

std::optional<std::vector<std::string>>
AppModel::appsToQuitBeforeCleanup(const PlanItem& item, const RunningApplications& reading) const
{
    if (!m_applicationControl)
        return std::nullopt;
    // One reading answers which run and what they are called.
    const std::set<std::string> identifiers = reading.identifiers();
    return CleanupDecisions::appsToQuit(
        item, std::vector<std::string>(identifiers.begin(), identifiers.end()),
        [&](const std::string& id) { return reading.name(id); });
}

void AppModel::setQuitWaitClock(std::function<std::chrono::steady_clock::time_point()> now,
                                std::function<QCoro::Task<>(std::chrono::milliseconds)> sleep)
{
    m_quitWaitNow = std::move(now);
    m_quitWaitSleep = std::move(sleep);
}

QCoro::Task<RunningApplications> AppModel::readRunningApplications()
{
    if (!m_applicationControl)
        co_return RunningApplications{};
    auto reading = onWorkerThread(
        m_workerJobs, [control = m_applicationControl] { return control->runningApplications(); });
    RunningApplications running = co_await reading;
    co_return running;
}

QCoro::Task<> AppModel::quitAppsAndClean(PlanItem item, std::chrono::milliseconds timeout)
{
    // One run per item: a second press while the first reads the processes
    // or waits for the quit does nothing.
    const std::string id = item.id();
    if (m_quittingItemIDs.contains(id))
        co_return;
    TaskGuard guard(this);
    auto reading = readRunningApplications();
    const RunningApplications running = co_await reading;
    if (!guard.modelExists() || m_quittingItemIDs.contains(id))
        co_return;
    auto names = appsToQuitBeforeCleanup(item, running);
    if (!names || names->empty())
        co_return;
    const std::string joined = ListText::conjunction(*names, TextLocale::current());
    auto quitting = m_quittingItemIDs;
    quitting.insert(id);
    setQuittingItemIDs(std::move(quitting));

    auto control = m_applicationControl;
    const auto patterns = CleanupDecisions::quitPatterns(item);
    // Reading the processes and asking each to quit happen on a worker, as
    // every look below does.
    auto asking = onWorkerThread(m_workerJobs, [control, patterns] {
        for (const auto& bundleID : control->runningBundleIdentifiers())
            if (CleanupDecisions::matchesAnyPattern(bundleID, patterns))
                control->terminate(bundleID);
    });
    co_await asking;
    if (!guard.modelExists())
        co_return;

    auto now = m_quitWaitNow ? m_quitWaitNow : [] { return std::chrono::steady_clock::now(); };
    auto sleep =
        m_quitWaitSleep ? m_quitWaitSleep : [](std::chrono::milliseconds wait) -> QCoro::Task<> {
        co_await QCoro::sleepFor(wait);
    };
    const auto deadline = now() + timeout;
    const auto stillRuns = [control, patterns] { return anyMatchingRuns(*control, patterns); };
    auto firstLook = onWorkerThread(m_workerJobs, stillRuns);
    bool runs = co_await firstLook;
    if (!guard.modelExists())
        co_return;
    while (runs && now() < deadline) {
        co_await sleep(quitPollInterval);
        if (!guard.modelExists())
            co_return;
        auto look = onWorkerThread(m_workerJobs, stillRuns);
        runs = co_await look;
        if (!guard.modelExists())
            co_return;
    }

    auto stopQuitting = [this, &id] {
        auto ids = m_quittingItemIDs;
        ids.erase(id);
        setQuittingItemIDs(std::move(ids));
    };
    if (runs) {
        setErrorMessage(CleanupDecisions::didNotQuitMessage(joined));
        stopQuitting();
        co_return;
    }
    co_await rebuildDerivedState(false);
    if (!guard.modelExists())
        co_return;
    auto rebuilt =
        std::ranges::find_if(m_plan.items, [&](const PlanItem& entry) { return entry.id() == id; });
    if (rebuilt != m_plan.items.end() && !rebuilt->finding.safety.inUse.isRunning()) {
        auto selection = m_planSelection;
        selection.insert(id);
        setPlanSelection(std::move(selection));
    }
    stopQuitting();
}

QCoro::Task<> AppModel::runConfirmedCleanup()
{
    if (!m_cleanupFlow || isCleanupRunning())
        co_return;
    CleanupFlow flow = *m_cleanupFlow;
    if (flow.stage.phase != CleanupFlow::Stage::Phase::review || flow.automaticItems().empty() ||
        (flow.hasPermanentItems() && !flow.acknowledgedPermanent))
        co_return;
    co_await runCleanup(std::move(flow));
}

QCoro::Task<> AppModel::runCleanup(CleanupFlow flow)
{
    TaskGuard guard(this);
    flow.reviewedPaths = true;
    auto items = flow.automaticItems(); // not const: a capture of it must be movable
    CleanupConfirmation confirmation;
    for (const auto& item : items)
        confirmation.confirmedActionIDs.insert(item.action.id);
    confirmation.reviewedAffectedPaths = true;
    confirmation.acknowledgedPermanentActions = flow.acknowledgedPermanent;
    confirmation.confirmedAt = m_services.now();

    m_runningCleanupID = flow.id;
    m_cleanupStop = std::stop_source();
    setCleanupProgress(std::nullopt);
    auto running = flow;
    running.stage = CleanupFlow::Stage::running();
    setCleanupFlow(std::move(running));

    // The executor reports every target; the main thread takes the latest
    // report a few times a second, only while this very flow is running.
    const Uuid flowID = flow.id;
    auto relay =
        std::make_unique<CleanupProgressRelay>(this, [this, flowID](const CleanupProgress& report) {
            if (m_cleanupFlow && m_cleanupFlow->id == flowID &&
                m_cleanupFlow->stage.phase == CleanupFlow::Stage::Phase::running)
                setCleanupProgress(report);
        });
    auto work = [executor = m_services.executor, items, confirmation,
                 version = m_services.ruleStore.rulesetVersion(), progress = relay->sink(),
                 stop = m_cleanupStop.get_token()] {
        return executor->execute(items, confirmation, version, progress, stop);
    };
    auto outcome = co_await onWorkerThread(m_workerJobs, std::move(work));
    if (!guard.modelExists())
        co_return;
    relay.reset();

    // What moved is measured where it now lies, off the main thread and a
    // few items at a time; the receipts keep those sizes.
    auto measuring = [receipts = std::move(outcome.receipts), context = m_services.pathContext,
                      capture = m_storageTools->services().captureTrashedItem]() mutable {
        return CleanupDecisions::trashTally(
            std::move(receipts), context,
            [&capture](const std::optional<std::string>& trashPath, const std::string& original,
                       std::int64_t bytes, const Uuid& receiptID) -> std::optional<TrashedItem> {
                if (!capture)
                    return std::nullopt;
                return capture(trashPath, original, bytes, receiptID, std::nullopt);
            },
            measuringThreads);
    };
    auto tally = co_await onWorkerThread(m_workerJobs, std::move(measuring));
    if (!guard.modelExists())
        co_return;

    auto recorded = co_await recordCleanupReceipts(std::move(tally.receipts), true);
    if (!guard.modelExists())
        co_return;
    co_await reloadReceipts();
    if (!guard.modelExists())
        co_return;
    co_await reloadWatches();
    if (!guard.modelExists())
        co_return;

    flow.stage = CleanupFlow::Stage::done(
        CleanupOutcome{std::move(recorded), std::move(outcome.rejections), outcome.cancelled});
    flow.inTrashBytes = tally.inTrashBytes;
    flow.inTrashCount = tally.inTrashCount;
    flow.inTrashBytesEstimated = tally.estimated;
    flow.trashedItems = std::move(tally.trashedItems);
    flow.trashDeletion.phase = tally.inTrashCount > 0 ? TrashDeletionState::Phase::offered
                                                      : TrashDeletionState::Phase::notOffered;
    m_runningCleanupID.reset();
    setCleanupProgress(std::nullopt);
    // The done stage reappears when the sheet was closed meanwhile, but never
    // replaces another flow.
    if (!m_cleanupFlow || m_cleanupFlow->id == flow.id)
        setCleanupFlow(std::move(flow));
    co_await runVerificationScan();
    if (guard.modelExists())
        returnMemoryOfARun();
}

void AppModel::returnMemoryOfARun()
{
    // The sheet's widgets and the stage's copies go with the events that
    // follow; the return waits for them.
    QTimer::singleShot(std::chrono::seconds(2), this, [] { returnFreedMemory(); });
}

void AppModel::cancelRunningCleanup()
{
    if (!m_runningCleanupID || !m_cleanupFlow || m_cleanupFlow->id != *m_runningCleanupID ||
        m_cleanupFlow->stage.phase != CleanupFlow::Stage::Phase::running ||
        m_cleanupFlow->stage.stopping)
        return;
    m_cleanupStop.request_stop();
    auto updated = *m_cleanupFlow;
    updated.stage.stopping = true;
    setCleanupFlow(std::move(updated));
}

QCoro::Task<std::vector<CleanupReceipt>>
AppModel::recordCleanupReceipts(std::vector<CleanupReceipt> receipts, bool startsWatches)
{
    TaskGuard guard(this);
    std::vector<CleanupReceipt> recorded;
    for (auto& receipt : receipts) {
        if (startsWatches && receipt.status != CleanupReceipt::Status::failed) {
            const auto* rule = m_services.ruleStore.rule(receipt.ruleID);
            if (rule && rule->consequences.mayReturn &&
                StorageAlerts::returnAlert(m_budgets, rule->id)) {
                const ClassificationRule ruleCopy = *rule;
                co_await startRegrowthWatch(receipt, ruleCopy);
                if (!guard.modelExists())
                    co_return recorded;
            }
        }
        std::vector<std::string> trashPlaces;
        for (const auto& path : receipt.paths)
            if (path.trashPath)
                trashPlaces.push_back(*path.trashPath);
        std::string message;
        if (!trashPlaces.empty()) {
            std::string joined;
            for (const auto& place : trashPlaces)
                joined += (joined.empty() ? "" : ", ") + place;
            message = internal::localizedText(
                "Korvane couldn't save or read the record for %1$@. The cleanup "
                "itself finished; its items are in the Trash at: %2$@. The record "
                "is shown until Korvane quits.",
                "When a cleanup's record could not be saved; the action and the "
                "Trash locations",
                receipt.actionTitle, joined);
        } else {
            message = internal::localizedText(
                "Korvane couldn't save or read the record for %@. The cleanup "
                "itself finished. The record is shown until Korvane quits.",
                "When a cleanup's record could not be saved; the action", receipt.actionTitle);
        }
        auto work2 = [store = m_stores.receipts, receipt] { return store->saveReceipt(receipt); };
        const bool saved = co_await performSave("the record for " + receipt.actionTitle, message,
                                                std::move(work2));
        if (!guard.modelExists())
            co_return recorded;
        if (!saved) {
            auto unsaved = m_unsavedReceipts;
            unsaved.push_back(receipt);
            setUnsavedReceipts(std::move(unsaved));
        }
        recorded.push_back(receipt);
        cleanupLog().info("Cleanup {}: {}, {} items, recorded={}", receipt.ruleID,
                          rawValue(receipt.status), receipt.paths.size(), saved);
    }
    co_return recorded;
}

QCoro::Task<bool> AppModel::startRegrowthWatch(CleanupReceipt& receipt,
                                               const ClassificationRule& rule)
{
    RegrowthWatch watch{Uuid::random(),
                        rule.id,
                        rule.title,
                        receipt.expectedRecoveryBytes,
                        receipt.date,
                        receipt.id,
                        RegrowthWatch::State::watching,
                        m_services.now()};
    auto work3 = [store = m_stores.watches, watch] { return store->saveWatch(watch); };
    const bool saved = co_await performSave(
        "the regrowth watch for " + rule.title,
        internal::localizedText(
            "Korvane couldn't save or read the regrowth watch for %@. Korvane won't notify "
            "you if it returns.",
            "When a regrowth watch could not be saved; the recipe's title", rule.title),
        std::move(work3));
    if (saved)
        receipt.preventionCreated.push_back(internal::localizedText(
            "Watching for %@ returning", "A line of a cleanup record; what is watched",
            lowercasedForSentence(rule.title)));
    co_return saved;
}

std::vector<CleanupReceipt> AppModel::currentCleanupReceipts() const
{
    std::vector<CleanupReceipt> result;
    if (!m_cleanupFlow || m_cleanupFlow->stage.phase != CleanupFlow::Stage::Phase::done)
        return result;
    for (const auto& receipt : m_cleanupFlow->stage.outcome.receipts) {
        if (receipt.status == CleanupReceipt::Status::failed)
            continue;
        const auto* rule = m_services.ruleStore.rule(receipt.ruleID);
        if (!rule || !rule->consequences.mayReturn)
            continue;
        if (std::ranges::any_of(m_watches, [&](const RegrowthWatch& watch) {
                return watch.receiptID == receipt.id;
            }))
            continue;
        result.push_back(receipt);
    }
    return result;
}

QCoro::Task<> AppModel::watchCleanedItemsForReturn()
{
    if (m_isStartingToWatch)
        co_return;
    auto receipts = currentCleanupReceipts();
    if (receipts.empty())
        co_return;
    TaskGuard guard(this);
    // Only the clean-up whose receipts are watched is marked: the sheet may
    // have closed and another clean-up begun while the watches were saved.
    const std::optional<Uuid> flowID =
        m_cleanupFlow ? std::optional(m_cleanupFlow->id) : std::nullopt;
    setIsStartingToWatch(true);
    if (m_permissions.notifications == PermissionStatus::notRequested) {
        co_await requestNotificationPermission();
        if (!guard.modelExists())
            co_return;
    }
    for (const auto& shown : receipts) {
        auto stored = std::ranges::find_if(
            m_receipts, [&](const CleanupReceipt& entry) { return entry.id == shown.id; });
        CleanupReceipt receipt = stored != m_receipts.end() ? *stored : shown;
        const auto* rule = m_services.ruleStore.rule(receipt.ruleID);
        if (!rule)
            continue;
        const ClassificationRule ruleCopy = *rule;
        const bool watched = co_await startRegrowthWatch(receipt, ruleCopy);
        if (!guard.modelExists())
            co_return;
        if (!watched)
            continue;
        co_await performSave(
            "the record for " + receipt.actionTitle,
            internal::localizedText(
                "Korvane couldn't save or read the record for %@. Korvane still watches for "
                "it; the record just doesn't say so.",
                "When a watched cleanup's record could not be saved again; the action",
                receipt.actionTitle),
            receiptWrite(receipt));
        if (!guard.modelExists())
            co_return;
    }
    co_await reloadReceipts();
    if (!guard.modelExists())
        co_return;
    co_await reloadWatches();
    if (!guard.modelExists())
        co_return;
    if (m_cleanupFlow && m_cleanupFlow->id == flowID) {
        auto flow = *m_cleanupFlow;
        flow.watchingForReturn = true;
        setCleanupFlow(std::move(flow));
    }
    setIsStartingToWatch(false);
}

QCoro::Task<PermissionStatus> AppModel::requestNotificationPermission()
{
    auto provider = m_services.permissions;
    if (!provider)
        co_return m_permissions.notifications;
    TaskGuard guard(this);
    const auto status = co_await provider->requestNotificationAuthorization();
    if (!guard.modelExists())
        co_return status;
    auto permissions = m_permissions;
    permissions.notifications = status;
    setPermissions(permissions);
    const auto state = co_await provider->currentState();
    if (!guard.modelExists())
        co_return status;
    setPermissions(state);
    co_return status;
}

std::vector<RecentTrashEntry> AppModel::recentTrashEntries() const
{
    return RecentTrashEntries::make(m_operations, m_receipts, m_services.now());
}

} // namespace korvane::app
