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
#include "support/BootClock.h"
#include "support/Localized.h"
#include "support/Log.h"
#include "timeline/HeroSummaryBuilder.h"
#include "timeline/SnapshotBuilder.h"

#include <algorithm>
#include <chrono>

namespace korvane::app {

namespace {

const Logger& persistenceLog()
{
    static const Logger log("persistence");
    return log;
}

// The longest a worker sleeps between two looks at the folder measurement.
constexpr auto folderWaitSlice = std::chrono::milliseconds(200);

} // namespace

void AppModel::setFolderSizeWait(double seconds, std::function<double()> continuousClock)
{
    m_folderSizeWait = seconds;
    m_continuousClock = std::move(continuousClock);
}

QCoro::Task<> AppModel::completeScan(ScanResult result)
{
    TaskGuard guard(this);
    auto folderTask = std::move(result.pendingFolders);
    result.pendingFolders.reset();
    setLatestScan(result);
    setVolumeReading(std::nullopt);

    const StorageSnapshot* previous = m_snapshots.empty() ? nullptr : &m_snapshots.back();
    std::optional<StorageSnapshot> built =
        SnapshotBuilder::snapshot(result, previous, ScanCompletion::carryForwardAge);
    if (built) {
        const HistoryStores stores = m_stores;
        std::optional<DatabaseError> failure;
        auto work1 = onWorkerThread(
            [stores, snapshot = *built] { return stores.snapshots->saveSnapshot(snapshot); });
        auto saved = co_await work1;
        if (!guard.modelExists()) {
            co_return;
        }
        if (!saved) {
            failure = saved.error();
        } else {
            std::vector<StorageSnapshot> snapshots = m_snapshots;
            snapshots.push_back(*saved);
            setSnapshots(std::move(snapshots));
            if (folderTask) {
                const std::int64_t id = saved->id;
                std::set<std::int64_t> pending = m_foldersPending;
                pending.insert(id);
                setFoldersPending(std::move(pending));
                QPointer<AppModel> weak(this);
                m_pendingFolderTasks[id] = ModelTask::start(
                    [weak, sizes = *folderTask, id](std::stop_token stop) -> QCoro::Task<> {
                        if (weak) {
                            co_await weak->waitForFolderSizes(sizes, id, stop);
                        }
                    });
            }
            if (ScanCompletion::thinsHistory(m_snapshots.size())) {
                const Date now = m_services.now ? m_services.now() : Date{};
                auto work2 = onWorkerThread(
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
                    failure = thinned.error();
                }
            }
        }
        if (failure) {
            persistenceLog().error("Saving snapshot failed: {}", failure->description());
            recordPersistenceIssue(
                "this scan",
                localized("Korvane couldn't save or read this scan. The results are shown now, "
                          "but Activity won't include this scan.",
                          "Persistence issue when a scan could not be stored"),
                ModelError::of(*failure), false);
            showToast(localized("Korvane couldn't save this scan to its history.",
                                "Toast when a scan could not be stored"));
        }
    }
    co_await rebuildDerivedState(true);
}

QCoro::Task<> AppModel::waitForFolderSizes(std::shared_future<std::optional<FolderSizes>> sizes,
                                           std::int64_t snapshotID, std::stop_token stop)
{
    const std::function<double()> clock =
        m_continuousClock ? m_continuousClock : std::function<double()>(&BootClock::now);
    const double deadline = clock() + m_folderSizeWait;
    // The folder measurement cannot be stopped from here; giving up on it is
    // what cancelling the wait means.
    struct Outcome {
        std::optional<FolderSizes> sizes;
        bool timedOut = false;
    };
    auto work3 =
        onWorkerThread([sizes, stop, clock, deadline, lifetime = m_lifetime.source.get_token()] {
            for (;;) {
                if (sizes.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
                    return Outcome{sizes.get(), false};
                }
                if (stop.stop_requested() || lifetime.stop_requested()) {
                    return Outcome{std::nullopt, false};
                }
                if (clock() >= deadline) {
                    return Outcome{std::nullopt, true};
                }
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
    auto saving = saveFolderSizes(outcome.sizes, snapshotID);
    co_await saving;
}

QCoro::Task<> AppModel::saveFolderSizes(std::optional<FolderSizes> sizes, std::int64_t snapshotID)
{
    TaskGuard guard(this);
    std::set<std::int64_t> pending = m_foldersPending;
    pending.erase(snapshotID);
    setFoldersPending(std::move(pending));
    if (sizes) {
        const HistoryStores stores = m_stores;
        auto work4 = onWorkerThread([stores, folders = *sizes, snapshotID] {
            return stores.snapshots->saveFolders(folders, snapshotID);
        });
        auto saved = co_await work4;
        if (!guard.modelExists()) {
            co_return;
        }
        if (!saved) {
            persistenceLog().error("Saving folder sizes failed: {}", saved.error().description());
        } else if (auto found = std::ranges::find(m_snapshots, snapshotID, &StorageSnapshot::id);
                   found != m_snapshots.end()) {
            std::vector<StorageSnapshot> snapshots = m_snapshots;
            snapshots[static_cast<std::size_t>(found - m_snapshots.begin())].folders = *sizes;
            setSnapshots(std::move(snapshots));
        }
    }
    rebuildEvents();
    setHero(korvane::heroSummary(makeTimelineEngine(), m_snapshots,
                                 m_services.now ? m_services.now() : Date{}));
}

QCoro::Task<> AppModel::runAfterScanSteps()
{
    TaskGuard guard(this);
    if (m_services.aiFacts) {
        auto work5 = onWorkerThread([read = m_services.aiFacts] { return read(); });
        auto facts = co_await work5;
        if (!guard.modelExists()) {
            co_return;
        }
        setAiFacts(std::move(facts));
    }
    refreshAIReport();
    // The Spotlight index size and the question about free-space-drop
    // notifications belong to companions this build does not have.
    trashRefresh().request();
    co_await trashRefresh().waitUntilIdle();
    if (!guard.modelExists()) {
        co_return;
    }
    co_await completeRecoveryComparison();
    if (!guard.modelExists()) {
        co_return;
    }
    co_await reloadLocalDataStatistics();
}

void AppModel::refreshAIReport()
{
    if (!m_aiFacts) {
        return;
    }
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
        m_snapshots.empty() ? nullptr : &m_snapshots.back(), lastTry, now);
    if (measureTotal) {
        (void)m_preferenceDefaults->set(ScanCompletion::lastAppsTotalTryKey, now.secondsSince1970);
    }
    // The desktop search of application sizes is not offered here, so only
    // the applications' total asks for a measurement.
    const bool spotlightActive = false;
    if (ScanCompletion::checksApps(spotlightActive, toolScanRunning, finished, measureTotal)) {
        checkAppsAfterScan(automatic, measureTotal);
    }
}

void AppModel::checkAppsAfterScan(bool /*automatic*/, bool force)
{
    // Without a change log of the application folders, only a forced check
    // counts the applications as changed.
    if (!force || m_storageTools->activeScan()) {
        return;
    }
    setMeasuringAppsAfterScan(true);
    m_storageTools->measureApplications(true);
}

} // namespace korvane::app
