#include "model/HistoryRepairs.h"

#include "helper-core/TrashMover.h"
#include "operations/LaunchRepair.h"
#include "platform/XdgTrash.h"
#include "support/Log.h"

#include <algorithm>

namespace korvane::app::HistoryRepairs {

std::expected<std::optional<std::vector<BudgetViolation>>, DatabaseError>
recordAlertOutcome(BudgetStore& store, const BudgetOutcome& outcome,
                   const std::vector<BudgetViolation>& violations, const std::function<Date()>& now)
{
    for (const BudgetViolation& violation : outcome.newViolations) {
        if (auto saved = store.saveViolation(violation); !saved) {
            return std::unexpected(saved.error());
        }
    }
    for (const Uuid& id : outcome.resolvedViolationIDs) {
        const auto found = std::ranges::find(violations, id, &BudgetViolation::id);
        if (found == violations.end()) {
            continue;
        }
        BudgetViolation resolved = *found;
        resolved.resolvedAt = now();
        if (auto saved = store.saveViolation(resolved); !saved) {
            return std::unexpected(saved.error());
        }
    }
    if (outcome.newViolations.empty() && outcome.resolvedViolationIDs.empty()) {
        return std::nullopt;
    }
    auto reloaded = store.violations();
    if (!reloaded) {
        return std::unexpected(reloaded.error());
    }
    return std::optional(std::move(reloaded->value));
}

InterruptionProbe liveProbe()
{
    return InterruptionProbe::live(std::make_shared<TrashMover>(
        std::make_shared<platform::XdgTrash>(platform::XdgTrash::liveEnvironment()),
        std::make_shared<SystemClock>()));
}

std::expected<std::vector<OperationRecord>, DatabaseError>
reconcileInterruptedOperations(OperationJournal& journal, std::vector<OperationRecord> records,
                               const std::function<Date()>& now, const InterruptionProbe& probe)
{
    static const Logger log("app");
    for (OperationRecord& record : records) {
        if (!OperationRecord::isInProgress(record.status)) {
            continue;
        }
        OperationRecord repaired = repairedAfterInterruption(record, now(), probe);
        if (auto saved = journal.saveOperation(repaired); !saved) {
            return std::unexpected(saved.error());
        }
        log.error("Operation {} was interrupted and has been reconciled", repaired.id.text());
        record = std::move(repaired);
    }
    return records;
}

} // namespace korvane::app::HistoryRepairs
