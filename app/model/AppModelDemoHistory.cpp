// Demo Mode's history: the scenario's records saved into the in-memory store
// before the start reads them back, and the finished scan the start shows.

#include "demo/DemoScanner.h"
#include "demo/DemoWorld.h"
#include "model/AppModel.h"

namespace korvane::app {

QCoro::Task<std::expected<void, ModelError>> AppModel::seedDemoHistory(DemoScenario scenario)
{
    HistoryStores stores = m_stores; // not const: a capture of it must be movable
    const bool accessLost = m_services.scenario == LaunchOptions::Scenario::accessLost;
    // One save after another, on a worker; the first failure stops the rest.
    const auto seed = [stores, scenario = std::move(scenario),
                       accessLost]() -> std::expected<void, ModelError> {
        const auto snapshots =
            accessLost ? scenario.snapshots(1.0, false) : scenario.snapshots(0, true);
        for (const StorageSnapshot& snapshot : snapshots) {
            if (auto saved = stores.snapshots->saveSnapshot(snapshot); !saved) {
                return std::unexpected(ModelError::of(saved.error()));
            }
        }
        for (const CleanupReceipt& receipt : scenario.receipts()) {
            if (auto saved = stores.receipts->saveReceipt(receipt); !saved) {
                return std::unexpected(ModelError::of(saved.error()));
            }
        }
        for (const BudgetRule& budget : scenario.budgets()) {
            if (auto saved = stores.budgets->saveBudget(budget); !saved) {
                return std::unexpected(ModelError::of(saved.error()));
            }
        }
        for (const BudgetViolation& violation : scenario.violations()) {
            if (auto saved = stores.budgets->saveViolation(violation); !saved) {
                return std::unexpected(ModelError::of(saved.error()));
            }
        }
        for (const RegrowthWatch& watch : scenario.regrowthWatches()) {
            if (auto saved = stores.watches->saveWatch(watch); !saved) {
                return std::unexpected(ModelError::of(saved.error()));
            }
        }
        return {};
    };
    auto seeded = co_await onWorkerThread(m_workerJobs, seed);
    co_return seeded;
}

void AppModel::setDemoLatestScan()
{
    if (!m_services.demo || m_services.scenario == LaunchOptions::Scenario::empty ||
        !m_services.world || !dynamic_cast<const DemoScanner*>(m_services.scanner.get())) {
        return;
    }
    // The world's scans finish two seconds after they start; this one
    // finished 40 s before the scenario's now.
    setLatestScan(
        m_services.world->scanResult(ScanKind::demo, m_services.demo->now().addingSeconds(-42),
                                     m_permissions.enabledTiers(), true, m_pinnedFolders));
}

} // namespace korvane::app
