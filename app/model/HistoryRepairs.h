#pragma once

// The history writes of two model steps, run off the main thread because the
// store blocks: recording what a storage-alert evaluation found, and settling
// the operation records that a quit left in progress.

#include "operations/LaunchRepair.h"
#include "records/BudgetOutcome.h"
#include "records/BudgetViolation.h"
#include "paths/PathContext.h"
#include "records/CleanupReceipt.h"
#include "records/OperationRecord.h"
#include "store/BudgetStore.h"
#include "store/DatabaseError.h"
#include "store/OperationStore.h"
#include "support/Date.h"

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane::app::HistoryRepairs {

// The probe of the disk and the user's Trash folders as they are now.
InterruptionProbe liveProbe();

// Saves the outcome's new violations in order, then, for each resolved id in
// order, the first violation of `violations` with that id resolved at a fresh
// `now()` (ids without a match are skipped); then, when anything was new or
// resolved, reads the violations back (newest first). None when nothing was
// to be recorded. The first failure ends the block with its error; what was
// saved before it stays saved.
std::expected<std::optional<std::vector<BudgetViolation>>, DatabaseError>
recordAlertOutcome(BudgetStore& store, const BudgetOutcome& outcome,
                   const std::vector<BudgetViolation>& violations,
                   const std::function<Date()>& now);

// The records with every one still in progress whose removal no longer runs
// settled as interrupted (repairInterruptedOperations at `now()`, read
// through `probe`), saved and logged; one whose removal still runs (in
// another copy of the program) left as it is, and so, while one runs, is one
// whose deletion for good had begun (LaunchRepair.unsettled); the others
// unchanged, in the
// same order, each settled one replaced by what was saved. By default the
// probe reads the disk without following a final symbolic link (a dangling
// link counts as present), tells items apart by device and inode, and removes
// the records in the user's Trash written for items that never moved. Every
// settled record is saved in turn; a failed save ends it with the first
// failure's error, the ones saved staying saved.
// Every record's put back stopped part way is settled on the way
// (settleStoppedPutBacks), whether or not a record is in progress.
std::expected<std::vector<OperationRecord>, DatabaseError>
reconcileInterruptedOperations(OperationStore& store, std::vector<OperationRecord> records,
                               const std::function<Date()>& now,
                               const InterruptionProbe& probe = liveProbe());

// The same settling for the clean-up receipts' put backs
// (settleStoppedPutBacks of the receipts, "~" the home of `context`).
void settleStoppedReceiptPutBacks(const std::vector<CleanupReceipt>& receipts,
                                  const PathContext& context,
                                  const InterruptionProbe& probe = liveProbe());

} // namespace korvane::app::HistoryRepairs
