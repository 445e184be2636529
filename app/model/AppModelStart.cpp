// The model's start: the one run that loads the history, reads the facts
// that do not come from it, rebuilds what derives from it and starts the
// background activities.

#include "model/AppModel.h"
#include "model/HistoryRepairs.h"
#include "model/DrivesModel.h"
#include "model/StartupHistory.h"
#include "support/Localized.h"
#include "system/AppLog.h"
#include "system/PermissionProviding.h"

namespace korvane::app {

namespace {

std::string historyFailureMessage()
{
    return localized("Korvane couldn't save or read your history. Nothing on your Mac was "
                     "changed, but earlier scans and cleanup history aren't shown. Korvane won't "
                     "uninstall apps until it can record what it does.",
                     "Alert when the local history cannot be read at start");
}

} // namespace

QCoro::Task<> AppModel::start()
{
    if (!m_startup.isValid()) {
        // The handle is stored before the run's first suspension returns here,
        // so a second caller always finds it.
        TaskGuard guard(this);
        setStartup(ModelTask::start([this, guard](std::stop_token stop) -> QCoro::Task<> {
            co_await startupRun(guard.stoppedBy(stop));
        }));
    }
    const ModelTask run = m_startup;
    co_await run.finished();
}

QCoro::Task<> AppModel::startupRun(TaskGuard guard)
{
    if (m_isLoaded || m_isShutDown) {
        co_return;
    }
    setStartupRuns(m_startupRuns + 1);

    // The Apple Intelligence facts come from the machine, not the history:
    // they are read on a worker beside the history reads (they may wait on
    // a system tool) and assigned at their step below.
    auto factsRead = std::make_shared<std::optional<AppleIntelligenceFacts>>();
    ModelTask facts;
    if (m_services.aiFacts) {
        facts = ModelTask::start([factsRead, read = m_services.aiFacts,
                                  jobs = m_workerJobs](std::stop_token) -> QCoro::Task<> {
            const auto readFacts = [read] { return read(); };
            *factsRead = co_await onWorkerThread(jobs, readFacts);
        });
    }

    // Steps 3 to 5: seed the demo history, then read the history back, each
    // read assigned before the next starts. The first failure ends the reads.
    std::optional<ModelError> failure;
    if (m_services.demo && m_services.scenario != LaunchOptions::Scenario::empty) {
        auto seeded = co_await seedDemoHistory(*m_services.demo);
        if (!guard.modelExists()) {
            co_return;
        }
        if (!seeded) {
            failure = seeded.error();
        }
    }
    HistoryStores stores = m_stores; // not const: a capture of it must be movable
    if (!failure) {
        // The newest snapshot first, a single row: Home shows its figures
        // while the whole history is read and derived. Its failure is left
        // to the whole read to report.
        std::optional<std::int64_t> shownID;
        const auto readNewest = [stores] { return stores.snapshots->latestSnapshot(); };
        auto newest = co_await onWorkerThread(m_workerJobs, readNewest);
        if (!guard.modelExists()) {
            co_return;
        }
        if (newest && newest->value && snapshots().empty()) {
            shownID = newest->value->id;
            setSnapshots({std::move(*newest->value)});
        }
        const auto readSnapshots = [stores] { return stores.snapshots->snapshots(std::nullopt); };
        auto read = co_await onWorkerThread(m_workerJobs, readSnapshots);
        if (!guard.modelExists()) {
            co_return;
        }
        if (!read) {
            failure = ModelError::of(read.error());
        }
        // One assignment, which keeps what a scan stored meanwhile.
        setSnapshots(StartupHistory::joined(
            read ? std::move(read->value) : std::vector<StorageSnapshot>{}, snapshots(), shownID));
    }
    if (!failure) {
        // What a put back stopped part way left at the items' former places
        // is settled as the receipts are read (never in Demo Mode, whose
        // receipts name no real place).
        const auto readReceipts = [stores, context = m_services.pathContext,
                                   settles = !m_services.isDemo] {
            auto read = stores.receipts->receipts();
            if (read && settles) {
                HistoryRepairs::settleStoppedReceiptPutBacks(read->value, context);
            }
            return read;
        };
        auto read = co_await onWorkerThread(m_workerJobs, readReceipts);
        if (!guard.modelExists()) {
            co_return;
        }
        read ? setReceipts(std::move(read->value)) : void(failure = ModelError::of(read.error()));
    }
    if (!failure) {
        const auto readOperations = [stores] { return stores.operations->operations(); };
        auto read = co_await onWorkerThread(m_workerJobs, readOperations);
        if (!guard.modelExists()) {
            co_return;
        }
        if (!read) {
            failure = ModelError::of(read.error());
        } else {
            auto reconciled = co_await reconcileInterruptedOperations(std::move(read->value));
            if (!guard.modelExists()) {
                co_return;
            }
            reconciled ? setOperations(std::move(*reconciled)) : void(failure = reconciled.error());
        }
    }
    if (!failure) {
        const auto readBudgets = [stores] { return stores.budgets->budgets(); };
        auto read = co_await onWorkerThread(m_workerJobs, readBudgets);
        if (!guard.modelExists()) {
            co_return;
        }
        read ? setBudgets(std::move(read->value)) : void(failure = ModelError::of(read.error()));
    }
    if (!failure) {
        const auto readViolations = [stores] { return stores.budgets->violations(); };
        auto read = co_await onWorkerThread(m_workerJobs, readViolations);
        if (!guard.modelExists()) {
            co_return;
        }
        read ? setViolations(std::move(read->value)) : void(failure = ModelError::of(read.error()));
    }
    if (!failure) {
        const auto readWatches = [stores] { return stores.watches->watches(); };
        auto read = co_await onWorkerThread(m_workerJobs, readWatches);
        if (!guard.modelExists()) {
            co_return;
        }
        read ? setWatches(std::move(read->value)) : void(failure = ModelError::of(read.error()));
    }
    if (!failure) {
        const auto readRecovery = [stores] { return stores.recovery->pendingRecoverySession(); };
        auto read = co_await onWorkerThread(m_workerJobs, readRecovery);
        if (!guard.modelExists()) {
            co_return;
        }
        read ? setPendingRecovery(std::move(read->value))
             : void(failure = ModelError::of(read.error()));
    }
    if (failure) {
        setLoadError(failure->description);
        persistenceLog().error("Loading history failed: {}", failure->description);
        recordPersistenceIssue(localized("your history", "Subject of a history failure"),
                               historyFailureMessage(), *failure, true);
    }

    // Steps 6 to 9: the facts from the services.
    if (m_services.osUpdates) {
        setOsUpdates(m_services.osUpdates());
    }
    if (m_services.permissions) {
        const PermissionState current = co_await m_services.permissions->currentState();
        if (!guard.modelExists()) {
            co_return;
        }
        setPermissions(current);
    }
    {
        QPointer<DrivesModel> drives(m_drives);
        ModelTask::start([drives](std::stop_token) -> QCoro::Task<> {
            if (drives) {
                co_await drives->start();
            }
        });
    }
    if (m_services.aiFacts) {
        co_await facts.finished();
        if (!guard.modelExists()) {
            co_return;
        }
        if (*factsRead) {
            setAiFacts(std::move(**factsRead));
        }
    }

    // Step 10: Demo Mode shows a finished scan from the start.
    setDemoLatestScan();

    // Steps 11 to 13.
    co_await rebuildDerivedState(false);
    if (!guard.modelExists()) {
        co_return;
    }
    if (m_services.scenario == LaunchOptions::Scenario::recoveryReturned && m_services.isDemo) {
        if (const auto volume = currentVolume()) {
            RecoveryComparison comparison;
            comparison.availableBefore = volume->availableBytes;
            comparison.availableAfter = volume->availableBytes;
            comparison.assetBytesAfter = 0;
            if (m_aiReport) {
                comparison.assetBytesBefore = m_aiReport->modelBytes;
                for (const AIAssetGroup& group : m_aiReport->assetGroups) {
                    if (group.family == AIAssetGroupInfo::Family::appleIntelligence) {
                        comparison.groupsBefore.push_back(group.folderName);
                    }
                }
            }
            comparison.date = m_services.now ? m_services.now() : Date{};
            setRecoveryComparison(std::move(comparison));
        }
    }
    co_await reloadLocalDataStatistics();

    // Steps 14 to 17: loaded, then the Trash outcome brought up to date.
    if (!guard || m_isShutDown) {
        co_return;
    }
    setIsLoaded(true);
    trashRefresh().request();
    co_await trashRefresh().waitUntilIdle();
    if (!guard || m_isShutDown) {
        co_return;
    }

    // Steps 18 and 19: the background activities.
    startTrashWatch();
    startScheduledChecks();
    if (m_services.isDemo) {
        co_return;
    }
    startEnergyObservers();
    if (!snapshots().empty()) {
        QPointer<AppModel> weak(this);
        ModelTask::start([weak](std::stop_token) -> QCoro::Task<> {
            if (weak) {
                co_await weak->runAutomaticCheck(ScanKind::quick, true);
            }
        });
    }
}

} // namespace korvane::app
