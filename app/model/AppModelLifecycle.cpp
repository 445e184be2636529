// The life of the model around its start: the operations a quit left in
// progress, the energy observer and the Trash watch it starts, the window
// tasks, the shutdown that lets go of all of it, toasts, the local-data
// statistics, the refresh when the application becomes active again, and the
// Recovery comparison.

#include "model/AppModel.h"
#include "model/DrivesModel.h"
#include "model/HistoryRepairs.h"
#include "model/PermissionSetup.h"
#include "model/RecoveryCompletion.h"
#include "model/StorageToolsModel.h"
#include "services/UserDefaults.h"
#include "support/BootClock.h"
#include "support/Localized.h"
#include "system/AppLog.h"
#include "system/PermissionProviding.h"
#include "system/PowerProfileMonitor.h"

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <qcoro/qcorotimer.h>

namespace korvane::app {

namespace {

// How long a toast stays, on the continuous clock.
constexpr double toastSeconds = 4;
// How often the energy observer reads the conditions: the kernel sends no
// notice when the power profile or the heat changes.
constexpr auto energyPollInterval = std::chrono::seconds(30);

} // namespace

// Hands the loaded records to a worker job and returns them as HistoryRepairs left them, or its
// error wrapped as a ModelError. The job captures the store, the clock and the records themselves,
// so it reads nothing of the model while it runs on the other thread.
QCoro::Task<std::expected<std::vector<OperationRecord>, ModelError>>
AppModel::reconcileInterruptedOperations(std::vector<OperationRecord> loaded)
{
    const std::shared_ptr<OperationStore> store = m_stores.operations;
    // Without an injected clock the repair gets a default-constructed Date, not the current time.
    const std::function<Date()> clock =
        m_services.now ? m_services.now : std::function<Date()>([] { return Date{}; });
    // The closure is mutable because the records are moved out of it; the job can therefore use
    // them only once.
    auto work1 = onWorkerThread(m_workerJobs, [store, loaded = std::move(loaded), clock]() mutable {
        return HistoryRepairs::reconcileInterruptedOperations(*store, std::move(loaded), clock);
    });
    auto reconciled = co_await work1;
    if (!reconciled) {
        co_return std::unexpected(ModelError::of(reconciled.error()));
    }
    co_return std::move(*reconciled);
}

void AppModel::shutDown()
{
    // The flag goes up before anything is stopped: startIfNeeded and refreshPermissions test it
    // and return early from then on.
    setIsShutDown(true);
    m_drives->shutDown();
    if (m_startup.isValid()) {
        ModelTask(m_startup).cancel();
    }
    stopScheduledChecks();
    stopTrashWatch();
    // Destroying a QMetaObject::Connection does not disconnect it, so each one is disconnected
    // before the list is emptied. The empty list is also what lets startEnergyObservers connect
    // again.
    for (const QMetaObject::Connection& observer : m_energyObservers) {
        disconnect(observer);
    }
    m_energyObservers.clear();
    if (m_energyPoll) {
        m_energyPoll->stop();
    }
}

// Calling this twice is harmless: a non-empty observer list means the poll is already connected.
// The timer and the profile monitor are children of the model and outlive shutDown, so each is
// created only if it is still null.
void AppModel::startEnergyObservers()
{
    if (!m_energyObservers.empty()) {
        return;
    }
    if (!m_energyPoll) {
        m_energyPoll = new QTimer(this);
        m_energyPoll->setTimerType(Qt::VeryCoarseTimer);
    }
    // The desktop's power profile arrives through the event loop; the poll
    // below sees it from then on.
    if (!m_powerProfile) {
        m_powerProfile = new PowerProfileMonitor(QDBusConnection::systemBus(), this);
        m_powerProfile->start();
    }
    // The baseline is read before the poll starts, so the first tick, about 30 seconds later,
    // counts as a change only if the conditions differ from those at this moment.
    m_lastEnergy = m_energyConditions ? m_energyConditions() : EnergyConditions{};
    // One observer stands for both of the system's notices (power state and
    // heat): it reads both and lets a waiting check go when either changed.
    QPointer<AppModel> weak(this);
    m_energyObservers.push_back(connect(m_energyPoll, &QTimer::timeout, this, [weak] {
        if (!weak) {
            return;
        }
        const EnergyConditions now =
            weak->m_energyConditions ? weak->m_energyConditions() : EnergyConditions{};
        if (now == weak->m_lastEnergy) {
            return;
        }
        // Stored before the check is resumed, so one change is acted on once. If the heat rises 10
        // seconds after the start and stays there, the tick at 30 seconds resumes the waiting
        // check, and the tick at 60 seconds finds equal values and returns.
        weak->m_lastEnergy = now;
        weak->resumeWaitingCheck();
    }));
    m_energyPoll->start(energyPollInterval);
}

// Waits for the start, then does the window tasks at most once. Several calls may wait in start()
// together; the first to get past the test below sets m_windowTasksDone with no suspension in
// between, so the others return.
QCoro::Task<> AppModel::startIfNeeded()
{
    TaskGuard guard(this);
    co_await start();
    // The guard comes first because the start was awaited: the members to its right may be read
    // only if the model is still there.
    if (!guard || m_windowTasksDone || !m_isLoaded || m_isShutDown) {
        co_return;
    }
    // Set ahead of the demo test, so a demo run also counts its window tasks as done, without
    // offering the permission setup.
    setWindowTasksDone(true);
    if (m_services.isDemo) {
        co_return;
    }
    if (PermissionSetup::shouldShowAtLaunch(
            m_permissions.fullDiskAccess,
            [defaults = m_permissionSetupDefaults](std::string_view key) {
                return defaults->value(key);
            })) {
        setPermissionSetupOfferedAtLaunch(true);
        showPermissionSetup();
    }
}

void AppModel::showPermissionSetup()
{
    // Keeps the permissions as they stand at this opening and clears the mark of an earlier visit
    // to Settings, both before the setup is shown, so that it never appears with the state of a
    // previous opening.
    setPermissionsWhenSetupOpened(m_permissions);
    setPermissionSetupOpenedSettings(false);
    setShowingPermissionSetup(true);
}

void AppModel::showToast(std::string text)
{
    setToast(std::move(text));
    // The earlier toast's task is cancelled so that its deadline can't clear the new text. With
    // one toast at 0 seconds and another at 3, the first task would otherwise end the second toast
    // at 4; cancelled, it leaves the second up until 7.
    if (m_toastTask.isValid()) {
        ModelTask(m_toastTask).cancel();
    }
    QPointer<AppModel> weak(this);
    const double deadline = BootClock::now() + toastSeconds;
    setToastTask(ModelTask::start([weak, deadline](std::stop_token stop) -> QCoro::Task<> {
        // Sleeps in slices so that a cancellation ends the wait early.
        for (double left = deadline - BootClock::now(); left > 0 && !stop.stop_requested() && weak;
             left = deadline - BootClock::now()) {
            // With 4 seconds left the slice is 101 ms, so a cancellation is noticed after about a
            // tenth of a second. With 0.4 ms left the cast gives 0, and the added millisecond
            // keeps the loop from spinning on empty sleeps.
            co_await QCoro::sleepFor(
                std::chrono::milliseconds(static_cast<int>(std::min(left, 0.1) * 1000) + 1));
        }
        // A cancelled task must leave the toast alone, since by then the text may belong to a
        // newer call.
        if (stop.stop_requested()) {
            co_return;
        }
        if (weak && weak->m_toast) {
            weak->setToast(std::nullopt);
        }
    }));
}

// Reads the statistics on a worker. On failure the numbers already held stay in place, and the
// error is logged and recorded as a persistence issue.
QCoro::Task<> AppModel::reloadLocalDataStatistics()
{
    TaskGuard guard(this);
    const std::shared_ptr<LocalDataManaging> store = m_stores.localData;
    if (!store) {
        co_return;
    }
    auto work2 = onWorkerThread(m_workerJobs, [store] { return store->statistics(); });
    auto statistics = co_await work2;
    if (!guard.modelExists()) {
        co_return;
    }
    if (statistics) {
        setLocalData(std::move(*statistics));
        co_return;
    }
    persistenceLog().error("Reading local data statistics failed: {}",
                           statistics.error().description());
    recordPersistenceIssue(
        "local data statistics",
        localized("Korvane couldn't save or read local data statistics. The numbers under Local "
                  "Data may be missing or out of date.",
                  "Persistence issue when the local history's statistics could not be read"),
        ModelError::of(statistics.error()), false);
}

QCoro::Task<> AppModel::refreshPermissions()
{
    if (!m_isLoaded || m_isShutDown) {
        co_return;
    }
    TaskGuard guard(this);
    // Remembered before the new state is read, because the toast below is for the change from not
    // granted to granted. If access was on already, or there is no permissions service to ask,
    // nothing is announced.
    const bool hadFullDiskAccess = m_permissions.fullDiskAccess == PermissionStatus::granted;
    if (m_services.permissions) {
        const PermissionState current = co_await m_services.permissions->currentState();
        if (!guard.modelExists()) {
            co_return;
        }
        setPermissions(current);
    }
    if (!hadFullDiskAccess && m_permissions.fullDiskAccess == PermissionStatus::granted &&
        !m_showingPermissionSetup) {
        showToast(localized("Full Disk Access is on. Choose Scan Everything (Slower) to measure "
                            "the folders it opens up.",
                            "Toast when Full Disk Access was granted while Korvane was away"));
    }
    // The Trash page on screen shows the Trash as it is now.
    if (m_selection == SidebarItem::explore &&
        m_storageTools->selection() == StorageToolSection::trash) {
        m_storageTools->refreshTrash();
    }
    trashRefresh().request();
    co_await trashRefresh().waitUntilIdle();
    if (!guard.modelExists()) {
        co_return;
    }
    // This precedes the comparison at the end, which reads the AI report: where the refresh
    // applies, the comparison should see the rebuilt report and not the one from before the
    // application went away.
    if ((!m_path.empty() && m_path.back() == AppRoute::appleIntelligence()) || m_aiCleanup) {
        co_await refreshAIStorage();
        if (!guard.modelExists()) {
            co_return;
        }
    }
    co_await completeRecoveryComparison();
}

QCoro::Task<> AppModel::refreshAIStorage()
{
    // No measurement starts while a cleanup task is set.
    if (!m_isLoaded || m_aiCleanupTask) {
        co_return;
    }
    // A call that finds a refresh under way joins it rather than measuring twice. The handle is
    // copied first, since the member may be replaced or reset while this call is suspended.
    if (m_aiRefreshTask.isValid() && !m_aiRefreshTask.isFinished()) {
        const ModelTask running = m_aiRefreshTask;
        co_await running.finished();
        co_return;
    }
    QPointer<AppModel> weak(this);
    const ModelTask task = ModelTask::start([weak](std::stop_token stop) -> QCoro::Task<> {
        if (!weak) {
            co_return;
        }
        if (weak->m_services.aiFacts) {
            auto work3 = onWorkerThread(weak->m_workerJobs,
                                        [read = weak->m_services.aiFacts] { return read(); });
            auto facts = co_await work3;
            if (!weak) {
                co_return;
            }
            weak->setAiFacts(std::move(facts));
        }
        // A failed measurement keeps the previous one; the report is rebuilt
        // either way, from the facts just read.
        auto measuring = weak->measureAIStorage(stop);
        auto measured = co_await measuring;
        if (!weak) {
            co_return;
        }
        if (measured) {
            weak->setAiStorageScan(std::move(*measured));
        }
        weak->refreshAIReport();
    });
    setAiRefreshTask(task);
    TaskGuard guard(this);
    co_await task.finished();
    // The slot is emptied only if it still holds this task. Once the task has finished, another
    // call may have stored its own before this one resumes, and that one must stay findable.
    if (guard.modelExists() && m_aiRefreshTask == task) {
        setAiRefreshTask(ModelTask());
    }
}

QCoro::Task<> AppModel::completeRecoveryComparison()
{
    // One run at a time: a run that starts while another is suspended waits
    // for it, then finds the session ended or still pending as that run left it.
    TaskGuard guard(this);
    // A loop, not a single test: if two calls wait for the same run, the first to resume starts
    // its own, and the second must then wait for that one too.
    while (m_recoveryRun.isValid() && !m_recoveryRun.isFinished()) {
        const ModelTask running = m_recoveryRun;
        co_await running.finished();
        if (!guard.modelExists()) {
            co_return;
        }
    }
    QPointer<AppModel> weak(this);
    const ModelTask run = ModelTask::start([weak](std::stop_token) -> QCoro::Task<> {
        if (weak) {
            co_await weak->completeRecoveryComparisonRun(TaskGuard(weak.data()));
        }
    });
    m_recoveryRun = run;
    co_await run.finished();
}

// Does the comparison in order: publish the figures, save a watch and a receipt if groups were
// removed, then end the stored session. Each return before that last step leaves the session
// pending, so a later call can compare again.
QCoro::Task<> AppModel::completeRecoveryComparisonRun(TaskGuard guard)
{
    if (!m_pendingRecovery) {
        co_return;
    }
    // A copy, because the pending session may change while the saves below are awaited.
    const RecoverySession session = *m_pendingRecovery;
    const std::optional<Date> bootTime = m_services.bootTime ? m_services.bootTime() : std::nullopt;
    // These two point into members that can be replaced during a suspension. They, and the rule
    // looked up below, are used only before the first co_await; keep it so.
    const ScanResult* scan = m_latestScan ? &*m_latestScan : nullptr;
    const AppleIntelligenceReport* report = m_aiReport ? &*m_aiReport : nullptr;
    // Past this test the scan, its volume and the report are dereferenced without further checks,
    // so isReady has to be false whenever one of them is absent.
    if (!RecoveryCompletion::isReady(session, bootTime, scan, report)) {
        co_return;
    }
    const std::int64_t availableAfter = scan->volume->availableBytes;
    const std::vector<std::string> groupsAfter = RecoveryCompletion::groupsAfter(*report);
    const auto clock = [this] { return m_services.now ? m_services.now() : Date{}; };

    RecoveryComparison comparison;
    comparison.availableBefore = session.availableBytesBefore;
    comparison.availableAfter = availableAfter;
    comparison.assetBytesBefore = session.assetBytesBefore;
    comparison.assetBytesAfter = report->modelBytes;
    comparison.groupsBefore = session.assetGroupsBefore;
    comparison.groupsAfter = groupsAfter;
    comparison.date = clock();
    // Published before anything is saved, so the comparison is there to see even if every save
    // below fails.
    setRecoveryComparison(std::move(comparison));

    const std::vector<std::string> removed =
        RecoveryCompletion::removedGroups(session.assetGroupsBefore, groupsAfter);
    // With nothing removed there is neither receipt nor watch, but the session is still ended
    // below.
    if (!removed.empty()) {
        const ClassificationRule* rule = m_services.ruleStore.rule(session.ruleID);
        const Date now = clock();
        CleanupReceipt receipt = RecoveryCompletion::receipt(session, removed, rule,
                                                             m_services.ruleStore.rulesetVersion(),
                                                             availableAfter, now, clock());
        // Without a rule for the session's ID no watch is made; the receipt is still saved.
        if (rule) {
            const RegrowthWatch watch = RecoveryCompletion::watch(session, *rule, receipt, clock());
            const std::shared_ptr<WatchStore> watches = m_stores.watches;
            auto pending1 = performSave(
                "the regrowth watch for Apple Intelligence models",
                localized("Korvane couldn't save or read the regrowth watch for Apple Intelligence "
                          "models. Korvane won't notify you if the models return.",
                          "Persistence issue when the watch after a Recovery could not be saved"),
                [watches, watch] { return watches->saveWatch(watch); });
            const bool saved = co_await pending1;
            if (!guard.modelExists()) {
                co_return;
            }
            // The watch is saved before the receipt so that the receipt mentions it only when it
            // really was stored.
            if (saved) {
                receipt.preventionCreated.push_back(RecoveryCompletion::watchingNote());
            }
        }
        const std::shared_ptr<ReceiptStore> receipts = m_stores.receipts;
        auto pending2 = performSave(
            "the Recovery record",
            localized("Korvane couldn't save or read the Recovery record. The comparison is shown "
                      "until Korvane quits.",
                      "Persistence issue when the record of a Recovery could not be saved"),
            [receipts, receipt] { return receipts->saveReceipt(receipt); });
        const bool saved = co_await pending2;
        if (!guard.modelExists()) {
            co_return;
        }
        if (!saved) {
            std::vector<CleanupReceipt> unsaved = m_unsavedReceipts;
            // An entry with the same ID is dropped first, so the unsaved list holds a receipt
            // once, in its latest form.
            std::erase_if(unsaved, [&](const CleanupReceipt& r) { return r.id == receipt.id; });
            unsaved.push_back(receipt);
            setUnsavedReceipts(std::move(unsaved));
        }
        co_await reloadReceipts();
        if (!guard.modelExists()) {
            co_return;
        }
        co_await reloadWatches();
        if (!guard.modelExists()) {
            co_return;
        }
    }

    const std::shared_ptr<RecoverySessionStore> recovery = m_stores.recovery;
    auto pending3 = performSave(
        "the end of the Recovery comparison",
        localized("Korvane couldn't save or read the end of the Recovery comparison. Korvane may "
                  "compare again after the next restart.",
                  "Persistence issue when the Recovery session could not be ended"),
        [recovery] { return recovery->clearRecoverySession(); });
    const bool cleared = co_await pending3;
    // The session in memory goes only after the stored one was cleared. If clearing failed, both
    // remain and the next call runs the comparison again.
    if (guard.modelExists() && cleared) {
        setPendingRecovery(std::nullopt);
    }
}

} // namespace korvane::app
