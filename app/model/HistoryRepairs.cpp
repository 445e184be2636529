/*
 * Writes the results of alert checks and of launch repairs to the stores and returns what the
 * model should then show. Both writing functions stop with the store's error rather than a partial
 * list, while rows saved before the failure stay saved. Repairs read the disk through a probe,
 * which callers can replace.
 */
#include "model/HistoryRepairs.h"

#include "helper-core/TrashMover.h"
#include "operations/LaunchRepair.h"
#include "platform/XdgTrash.h"
#include "removal/ItemDeletion.h"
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
        // The outcome carries only ids, so the full violation comes from the caller's list. A copy
        // gets the date; the caller's own list stays as it was and the fresh one comes from the
        // store.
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
    // None tells the caller to keep its list, unlike an empty list, which is a real reading.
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
    InterruptionProbe probe = InterruptionProbe::live(std::make_shared<TrashMover>(
        std::make_shared<platform::XdgTrash>(platform::XdgTrash::liveEnvironment()),
        std::make_shared<SystemClock>()));
    probe.settleDeletionFolders = settleDeletionFolders;
    return probe;
}

std::expected<std::vector<OperationRecord>, DatabaseError>
reconcileInterruptedOperations(OperationStore& store, std::vector<OperationRecord> records,
                               const std::function<Date()>& now, const InterruptionProbe& probe)
{
    static const Logger log("app");
    const auto inProgress = [](const OperationRecord& record) {
        return OperationRecord::isInProgress(record.status);
    };
    // With nothing in progress the store isn't touched: only put backs are settled and the records
    // come back unchanged.
    if (std::ranges::none_of(records, inProgress)) {
        settleStoppedPutBacks(records, probe);
        return records;
    }
    auto repair = repairInterruptedOperations(store, now(), probe);
    if (!repair) {
        return std::unexpected(repair.error());
    }
    for (const Uuid& id : repair->running) {
        log.info("Operation {} is still running in another copy of Korvane; left as it is",
                 id.text());
    }
    for (const Uuid& id : repair->unsettled) {
        log.info("Operation {} stopped while deleting for good; it is repaired once no other "
                 "removal runs",
                 id.text());
    }
    for (OperationRecord& repaired : repair->repaired) {
        // A record whose save failed is neither logged as reconciled nor merged, so the list never
        // claims more than the store holds.
        if (std::ranges::any_of(repair->unsaved,
                                [&](const auto& unsaved) { return unsaved.first == repaired.id; })) {
            continue;
        }
        log.error("Operation {} was interrupted and has been reconciled", repaired.id.text());
        // Replacing in place keeps the order. A repaired record that the caller's list lacks is
        // logged but not added.
        const auto found = std::ranges::find(records, repaired.id, &OperationRecord::id);
        if (found != records.end()) {
            *found = std::move(repaired);
        }
    }
    // Checked after the loop, so that the repairs that were saved are logged even when another
    // one's failure makes the whole call return an error.
    if (!repair->unsaved.empty()) {
        return std::unexpected(repair->unsaved.front().second);
    }
    return records;
}

void settleStoppedReceiptPutBacks(const std::vector<CleanupReceipt>& receipts,
                                  const PathContext& context, const InterruptionProbe& probe)
{
    settleStoppedPutBacks(receipts, context, probe);
}

} // namespace korvane::app::HistoryRepairs
