// Completing a scan: the finished result becomes the latest scan and a stored
// snapshot, folder sizes still being measured are attached when they arrive,
// the history is thinned every twentieth snapshot, and the derived state is
// rebuilt. Then the follow-up steps of a finished run and the decision to
// measure the installed applications again.

#include "intelligence/AppleIntelligenceInspector.h"
#include "model/AppModel.h"
#include "model/ScanCompletion.h"
#include "model/StorageToolsModel.h"
#include "services/UserDefaults.h"
#include "services/UserDefaultsPreferences.h"
#include "support/BootClock.h"
#include "support/Localized.h"
#include "system/AppLog.h"
#include "system/SpotlightAppSizes.h"
#include "timeline/HeroSummaryBuilder.h"
#include "timeline/SnapshotBuilder.h"

#include <algorithm>
#include <chrono>
#include <iterator>

namespace korvane::app {

namespace {

// The longest a worker sleeps between two looks at the folder measurement.
constexpr auto folderWaitSlice = std::chrono::milliseconds(200);

} // namespace

// waitForFolderSizes reads both values when a wait begins and works out its deadline once, so a
// wait already running keeps its old limit. An empty clock makes that method use BootClock.
void AppModel::setFolderSizeWait(double seconds, std::function<double()> continuousClock)
{
    m_folderSizeWait = seconds;
    m_continuousClock = std::move(continuousClock);
}

// The result is put on show first, then stored, then the derived state is rebuilt. A failure to
// store is reported but does not stop the rebuild, so the person still sees this scan.
QCoro::Task<> AppModel::completeScan(ScanResult result)
{
    TaskGuard guard(this);
    // The measurement is taken out before the result is kept, so the latest scan doesn't carry it.
    // Moving from an optional leaves it holding a value, hence the reset that follows.
    auto folderTask = std::move(result.pendingFolders);
    result.pendingFolders.reset();
    setLatestScan(result);
    setVolumeReading(std::nullopt);

    // Points into the current list, so it holds only until the list is replaced. The builder uses
    // it before the first suspension.
    const StorageSnapshot* previous = snapshots().empty() ? nullptr : &snapshots().back();
    std::optional<StorageSnapshot> built =
        SnapshotBuilder::snapshot(result, previous, ScanCompletion::carryForwardAge);
    // Without a snapshot nothing is stored and no wait for folder sizes begins; the rebuild at the
    // end still runs.
    if (built) {
        // The worker gets copies of the stores and the snapshot, so it does not reach into the
        // model, which may go away while the save runs.
        const HistoryStores stores = m_stores;
        std::optional<DatabaseError> failure;
        auto work1 = onWorkerThread(m_workerJobs, [stores, snapshot = *built] {
            return stores.snapshots->saveSnapshot(snapshot);
        });
        auto saved = co_await work1;
        // The model can be destroyed while this coroutine is suspended. Members may be touched
        // after an await only once the guard has said that the model still exists.
        if (!guard.modelExists()) {
            co_return;
        }
        if (!saved) {
            failure = saved.error();
        } else {
            std::vector<StorageSnapshot> list = snapshots();
            // The stored snapshot is added, not the built one: its id is what the folder wait
            // below is keyed by.
            list.push_back(*saved);
            // As the history reads them: older readings of this file system
            // take the reserve its new reading gives.
            carryReservedFiguresBack(list);
            setSnapshots(std::move(list));
            if (folderTask) {
                const std::int64_t id = saved->id;
                std::set<std::int64_t> pending = m_foldersPending;
                pending.insert(id);
                setFoldersPending(std::move(pending));
                // The wait runs as its own task, so the scan completes without it. The weak
                // pointer keeps a task that starts after the model has gone from calling into it.
                QPointer<AppModel> weak(this);
                m_pendingFolderTasks[id] = ModelTask::start(
                    [weak, sizes = *folderTask, id](std::stop_token stop) -> QCoro::Task<> {
                        if (weak) {
                            co_await weak->waitForFolderSizes(sizes, id, stop);
                        }
                    });
            }
            // The count includes the snapshot just added, so the decision is made on the new
            // length of the list.
            if (ScanCompletion::thinsHistory(snapshots().size())) {
                const Date now = m_services.now ? m_services.now() : Date{};
                // Thinning and reading back share one job. If thinning fails the read is skipped,
                // and the list in memory stays as it is, with the new snapshot in it.
                auto work2 = onWorkerThread(
                    m_workerJobs,
                    [stores, now]()
                        -> std::expected<StoreRead<std::vector<StorageSnapshot>>, DatabaseError> {
                        if (auto compacted = stores.snapshots->compact(now); !compacted) {
                            return std::unexpected(compacted.error());
                        }
                        return stores.snapshots->snapshots(std::nullopt);
                    });
                auto thinned = co_await work2;
                if (!guard.modelExists()) {
                    co_return;
                }
                if (thinned) {
                    setSnapshots(std::move(thinned->value));
                } else {
                    // A failed thinning is reported by the same branches as a failed save,
                    // although the snapshot itself has been stored by now.
                    failure = thinned.error();
                }
            }
        }
        if (failure && failure->kind == DatabaseError::Kind::newerSchema) {
            // Not a fault of this scan: every scan would fail the same way.
            if (!m_saidHistoryIsOnlyRead) {
                // Set at the first such failure. Later scans that fail this way pass through here
                // with neither a log line nor a toast.
                m_saidHistoryIsOnlyRead = true;
                persistenceLog().info("The history is only read: {}", failure->description());
                showToast(localized("This history was saved by a newer version of Korvane. "
                                    "Korvane shows it but can't add new scans to it.",
                                    "Toast when the history belongs to a newer release"));
            }
        } else if (failure) {
            persistenceLog().error("Saving snapshot failed: {}", failure->description());
            recordPersistenceIssue(
                "this scan",
                localized("Korvane couldn't save or read this scan. The results are shown now, "
                          "but What Changed won't include this scan.",
                          "Persistence issue when a scan could not be stored"),
                ModelError::of(*failure), false);
            showToast(localized("Korvane couldn't save this scan to its history.",
                                "Toast when a scan could not be stored"));
        }
    }
    co_await rebuildDerivedState(true);
}

// A worker looks at the future in turns until the sizes are there, a stop is asked for or the
// deadline passes. Each of these ends leads to saveFolderSizes, unless the model has gone.
QCoro::Task<> AppModel::waitForFolderSizes(std::shared_future<std::optional<FolderSizes>> sizes,
                                           std::int64_t snapshotID, std::stop_token stop)
{
    // This function is called on the worker as well as here, so a clock that is passed in must
    // allow calls from another thread and count in seconds.
    const std::function<double()> clock =
        m_continuousClock ? m_continuousClock : std::function<double()>(&BootClock::now);
    // With the clock at 1000 and a wait of 30, the deadline is 1030: a look at 1029.9 sleeps
    // again, and the next one, at about 1030.1, gives up.
    const double deadline = clock() + m_folderSizeWait;
    // The folder measurement cannot be stopped from here; giving up on it is
    // what cancelling the wait means.
    struct Outcome {
        std::optional<FolderSizes> sizes;
        bool timedOut = false;
    };
    auto work3 = onWorkerThread(
        m_workerJobs, [sizes, stop, clock, deadline, lifetime = m_lifetime.source.get_token()] {
            for (;;) {
                // Readiness is looked at before the stops and the deadline, so sizes that arrive
                // at the last moment are still used. A ready future may also hold no sizes.
                if (sizes.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
                    return Outcome{sizes.get(), false};
                }
                // One token stops this wait alone, the other stops it with the model. The second
                // is copied out beforehand so that the loop needs no access to the model.
                if (stop.stop_requested() || lifetime.stop_requested()) {
                    return Outcome{std::nullopt, false};
                }
                if (clock() >= deadline) {
                    return Outcome{std::nullopt, true};
                }
                // Returns as soon as the sizes are ready, so the slice delays only the notice of a
                // stop or of the deadline.
                sizes.wait_for(folderWaitSlice);
            }
        });
    const Outcome outcome = co_await work3;
    (void)outcome.timedOut;
    TaskGuard guard(this);
    if (!guard.modelExists()) {
        co_return;
    }
    m_pendingFolderTasks.erase(snapshotID);
    // Also called without sizes, after a stop or a time-out, so saveFolderSizes has to accept an
    // empty value.
    auto saving = saveFolderSizes(outcome.sizes, snapshotID);
    co_await saving;
}

// The steps run one after another because later ones use what earlier ones refresh: the facts come
// before the report, and the Trash before the receipts that wait for it. The index measurement
// alone runs beside them.
QCoro::Task<> AppModel::runAfterScanSteps()
{
    TaskGuard guard(this);
    // Where no reader of facts is set, the facts already held stay and the report is built from
    // them.
    if (m_services.aiFacts) {
        auto work5 = onWorkerThread(m_workerJobs, [read = m_services.aiFacts] { return read(); });
        auto facts = co_await work5;
        if (!guard.modelExists()) {
            co_return;
        }
        setAiFacts(std::move(facts));
    }
    refreshAIReport();
    {
        // Not awaited: the helper may take minutes to measure the index.
        QPointer<AppModel> weak(this);
        ModelTask::start([weak](std::stop_token) -> QCoro::Task<> {
            if (weak) {
                co_await weak->refreshSpotlightIndexSize();
            }
        });
    }
    co_await askForDropNotificationsIfNeeded();
    if (!guard.modelExists()) {
        co_return;
    }
    trashRefresh().request();
    co_await trashRefresh().waitUntilIdle();
    if (!guard.modelExists()) {
        co_return;
    }
    // Receipts whose items wait in the Trash learn whether it was emptied.
    // Each is taken as the history holds it when its turn comes: one deleted
    // or changed during an earlier check is not checked from an old copy.
    std::vector<Uuid> waiting;
    for (const CleanupReceipt& receipt : m_receipts) {
        if (receipt.status == CleanupReceipt::Status::awaitingTrashEmpty) {
            waiting.push_back(receipt.id);
        }
    }
    // Goes through ids and not through the receipts themselves: the list may change while a check
    // is awaited, which would invalidate an iterator into it.
    for (const Uuid& id : waiting) {
        const auto current = std::ranges::find(m_receipts, id, &CleanupReceipt::id);
        if (current == m_receipts.end() ||
            current->status != CleanupReceipt::Status::awaitingTrashEmpty) {
            continue;
        }
        auto verifying = verifyCleanup(*current, true);
        co_await verifying;
        if (!guard.modelExists()) {
            co_return;
        }
    }
    co_await completeRecoveryComparison();
    if (!guard.modelExists()) {
        co_return;
    }
    co_await reloadLocalDataStatistics();
}

QCoro::Task<> AppModel::refreshSpotlightIndexSize()
{
    if (m_services.isDemo || !m_services.spotlightIndexBytes) {
        co_return;
    }
    // Read before the measurement, so the time until the next check counts from its start, even if
    // measuring takes minutes.
    const Date now = m_services.now ? m_services.now() : Date{};
    // A missing date means that no measurement has been recorded yet, and is passed on as no
    // value.
    const auto last = m_preferenceDefaults->doubleValue(ScanCompletion::lastSpotlightIndexCheckKey);
    if (!ScanCompletion::checksSpotlightIndex(
            last ? std::optional<Date>(Date::fromSecondsSince1970(*last)) : std::nullopt, now)) {
        co_return;
    }
    TaskGuard guard(this);
    auto measure =
        onWorkerThread(m_workerJobs, [read = m_services.spotlightIndexBytes] { return read(); });
    const std::optional<std::int64_t> bytes = co_await measure;
    // No answer (no helper, or it could not measure) leaves no date, so the
    // next scan asks again.
    if (!guard.modelExists() || !bytes || *bytes < 0) {
        // Zero passes this test and is recorded as a reading; a negative number counts as no
        // answer.
        co_return;
    }
    (void)m_preferenceDefaults->set(ScanCompletion::lastSpotlightIndexCheckKey,
                                    now.secondsSince1970);
    auto recording = recordSpotlightBytes(*bytes);
    co_await recording;
}

QCoro::Task<> AppModel::recordSpotlightBytes(std::int64_t bytes)
{
    auto recording = recordNewestSystemFact(&SystemFacts::spotlightBytes, bytes);
    co_await recording;
}

QCoro::Task<> AppModel::recordApplicationsTotal(std::int64_t bytes)
{
    auto recording = recordNewestSystemFact(&SystemFacts::appsBytes, bytes);
    co_await recording;
}

// Writes one member of the newest snapshot's facts, chosen by the member pointer, and keeps the
// others. If the facts hold 50 for appsBytes and 2 arrives for spotlightBytes, the saved facts
// hold both.
QCoro::Task<> AppModel::recordNewestSystemFact(std::optional<std::int64_t> SystemFacts::*field,
                                               std::int64_t bytes)
{
    if (snapshots().empty()) {
        co_return;
    }
    // This reference is good only until the coroutine suspends. The facts and the id are copied
    // out for use after that.
    const StorageSnapshot& newest = snapshots().back();
    SystemFacts facts = newest.system.value_or(SystemFacts{});
    facts.*field = bytes;
    // An unchanged value costs neither a write nor a rebuild. A snapshot without any facts does
    // not stop here.
    if (newest.system && facts == *newest.system) {
        co_return;
    }
    const std::int64_t id = newest.id;
    TaskGuard guard(this);
    auto save = onWorkerThread(m_workerJobs, [store = m_stores.snapshots, facts, id] {
        return store->saveSystemFacts(facts, id);
    });
    const auto saved = co_await save;
    if (!guard.modelExists()) {
        co_return;
    }
    // On failure the list in memory is left alone too, so it does not show a value that the store
    // lacks.
    if (!saved) {
        persistenceLog().error("Saving System Data facts failed: {}", saved.error().description());
        co_return;
    }
    // The snapshot is looked up again: the list may have changed meanwhile,
    // and only the one field is written into it.
    std::vector<StorageSnapshot> list = snapshots();
    // The snapshot may have been thinned out during the save; then the list stays untouched.
    if (auto stored = std::ranges::find(list, id, &StorageSnapshot::id); stored != list.end()) {
        SystemFacts updated = stored->system.value_or(SystemFacts{});
        updated.*field = bytes;
        stored->system = updated;
        setSnapshots(std::move(list));
    }
    rebuildEvents();
    setHero(heroSummary(makeTimelineEngine(), snapshots(), m_services.now()));
}

// The question is put only while the app is active with its main window open. A callback that
// isn't set counts as a no.
QCoro::Task<> AppModel::askForDropNotificationsIfNeeded()
{
    const bool active = m_isApplicationActive && m_isApplicationActive();
    const bool windowOpen = m_isMainWindowOpen && m_isMainWindowOpen();
    if (!active || !windowOpen) {
        co_return;
    }
    // There is no question if the warnings are off, if it was put before, or if the person has
    // already decided on notifications.
    if (!m_warnsAboutFreeSpaceDrops ||
        m_preferenceDefaults->boolValue(ScanCompletion::askedNotificationsForDropsKey) ||
        m_permissions.notifications != PermissionStatus::notRequested) {
        co_return;
    }
    (void)m_preferenceDefaults->set(ScanCompletion::askedNotificationsForDropsKey, true);
    // The flag is stored before the question appears, so quitting while it is open does not bring
    // it back after a later scan.
    co_await requestNotificationPermission();
}

// Builds the report from what the model holds, without suspending. Until the facts have been read
// once, the present report stays.
void AppModel::refreshAIReport()
{
    if (!m_aiFacts) {
        return;
    }
    // The scan that finished later wins: a storage scan from 10:05 replaces a latest scan from
    // 10:00, while equal times keep the latest scan. With neither, the inspector receives null.
    const ScanResult* scan = m_latestScan ? &*m_latestScan : nullptr;
    if (m_aiStorageScan &&
        (!m_latestScan || m_aiStorageScan->finishedAt > m_latestScan->finishedAt)) {
        scan = &*m_aiStorageScan;
    }
    AppleIntelligenceInspector inspector{m_services.ruleStore.ruleset().aiAssetGroups};
    AppleIntelligenceInspector::ReportInputs inputs;
    inputs.scan = scan;
    inputs.facts = *m_aiFacts;
    inputs.histories = m_histories;
    inputs.budgets = m_budgets;
    inputs.regrowth = m_regrowth;
    inputs.system = m_system;
    inputs.generatedAt = m_services.now ? m_services.now() : Date{};
    inputs.context = m_services.pathContext;
    setAiReport(inspector.report(inputs));
}

// Whether to measure the total is decided first, because that answer counts towards running the
// check at all and then forces the measurement.
void AppModel::decideAppsCheck(bool automatic, bool finished)
{
    const bool toolScanRunning = m_storageTools->activeScan().has_value();
    const Date now = m_services.now ? m_services.now() : Date{};
    std::optional<Date> lastTry;
    if (const auto stored =
            m_preferenceDefaults->doubleValue(ScanCompletion::lastAppsTotalTryKey)) {
        lastTry = Date::fromSecondsSince1970(*stored);
    }
    const bool measureTotal = ScanCompletion::attemptsAppsTotal(
        finished, toolScanRunning, m_services.isDemo,
        snapshots().empty() ? nullptr : &snapshots().back(), lastTry, now);
    // The attempt is dated before it runs, so one that fails or is abandoned counts as a try too.
    if (measureTotal) {
        (void)m_preferenceDefaults->set(ScanCompletion::lastAppsTotalTryKey, now.secondsSince1970);
    }
    // Demo models have no desktop-search index.
    const bool spotlightActive = !m_services.isDemo && m_spotlight->isEnabled();
    if (ScanCompletion::checksApps(spotlightActive, toolScanRunning, finished, measureTotal)) {
        checkAppsAfterScan(automatic, measureTotal);
    }
}

// A worker decides whether the applications may have changed. If so they are measured; if not,
// only the stored mark moves forward. With force the measurement goes ahead whatever the journal
// would say.
void AppModel::checkAppsAfterScan(bool automatic, bool force)
{
    UserDefaultsPreferences preferences(m_preferenceDefaults);
    const std::optional<AppsChangeCheck::Mark> stored = AppsChangeCheck::Mark::load(preferences);
    const std::string build = m_system.osBuild;
    const Date now = m_services.now ? m_services.now() : Date{};
    setIsCheckingApps(true);
    // With a change the mark is a fresh one for the coming measurement; without one it is the
    // stored mark moved on. It stays empty if there is no change and nothing was stored.
    struct Answer {
        bool changed = false;
        std::optional<AppsChangeCheck::Mark> mark;
    };
    // The change journal may block for its time-out: ask it off the main thread.
    const auto decide = [check = m_appsChangeCheck, stored, build, now, force]() {
        Answer answer;
        answer.changed = force || check.appsMayHaveChanged(stored, build, now);
        if (answer.changed) {
            // Taken before the measurement starts, so the mark doesn't claim to cover changes made
            // while it runs.
            answer.mark = check.freshMark(build, now);
        } else if (stored) {
            answer.mark = check.advancedMark(*stored);
        }
        return answer;
    };
    TaskGuard guard(this);
    // A newer check replaces an older one still asking the journal: the older
    // answer is stale and must not start a measurement or save its mark.
    m_appsCheckTask.cancel();
    m_appsCheckTask =
        ModelTask::start([this, guard, decide, automatic](std::stop_token stop) -> QCoro::Task<> {
            auto deciding = onWorkerThread(m_workerJobs, decide);
            Answer answer = co_await deciding;
            const TaskGuard current = guard.stoppedBy(stop);
            // A check that was replaced leaves before the line that clears the checking state,
            // which now belongs to the newer check.
            if (!current) {
                co_return;
            }
            setIsCheckingApps(false);
            if (answer.changed) {
                // Asked again here because a scan may have started while the worker was deciding.
                // Leaving now saves no mark, so the next check still compares with the old one.
                if (m_storageTools->activeScan()) {
                    co_return;
                }
                // The mark is held as pending and not saved, because the measurement it stands for
                // has yet to run.
                setPendingAppsMark(std::move(answer.mark));
                setMeasuringAppsAfterScan(true);
                // After an automatic check nobody waits for it: it yields to
                // what the person does, until they open Explore.
                m_storageTools->measureApplications(
                    /*quiet=*/true,
                    automatic ? TaskPriority::background : TaskPriority::utility);
            } else if (answer.mark) {
                // Made anew because the object in the enclosing function may be gone by the time
                // this task resumes.
                UserDefaultsPreferences preferences(m_preferenceDefaults);
                AppsChangeCheck::Mark::save(answer.mark, preferences);
            }
        });
}

} // namespace korvane::app
