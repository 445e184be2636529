// The steps of the start that belong to the scanning, rebuilding and clean-up
// code, in their simplest complete form: each keeps the state it is given and
// starts nothing. The full bodies replace these, one function at a time.

#include "model/AppModel.h"

namespace korvane::app {

QCoro::Task<std::expected<std::vector<OperationRecord>, ModelError>>
AppModel::reconcileInterruptedOperations(std::vector<OperationRecord> loaded)
{
    co_return loaded;
}

QCoro::Task<> AppModel::rebuildDerivedState(bool /*afterScan*/)
{
    rebuildEvents();
    co_return;
}

QCoro::Task<> AppModel::reloadLocalDataStatistics()
{
    co_return;
}

void AppModel::startTrashWatch()
{
}

void AppModel::startScheduledChecks()
{
}

void AppModel::startEnergyObservers()
{
}

QCoro::Task<> AppModel::runAutomaticCheck(ScanKind /*kind*/, bool /*ignoresRecentScan*/)
{
    co_return;
}

QCoro::Task<> AppModel::refreshTrashOutcome()
{
    co_return;
}

QCoro::Task<> AppModel::recordApplicationsTotal(std::int64_t /*bytes*/)
{
    co_return;
}

} // namespace korvane::app
