#pragma once

// The history writes of two model steps, run off the main thread because the
// store blocks: recording what a storage-alert evaluation found, and settling
// the operation records that a quit left in progress.

#include "helper-core/TrashMover.h"
#include "records/BudgetOutcome.h"
#include "records/BudgetViolation.h"
#include "records/OperationRecord.h"
#include "store/BudgetStore.h"
#include "store/DatabaseError.h"
#include "store/OperationJournal.h"
#include "support/Date.h"

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane::app::HistoryRepairs {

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

// The records with every one still in progress settled as interrupted
// (reconciledAfterInterruption at a fresh `now()`, located with `locate`),
// saved and logged one after another; the others unchanged, in the same
// order. `locate` says whether anything is at a path; by default without
// following a final symbolic link, so a dangling link counts as present. The
// first failed save ends it with that error: later records are
// not looked at, the ones settled before stay saved.
std::expected<std::vector<OperationRecord>, DatabaseError> reconcileInterruptedOperations(
    OperationJournal& journal, std::vector<OperationRecord> records,
    const std::function<Date()>& now,
    const std::function<bool(const std::string&)>& locate = TrashMover::itemExists);

} // namespace korvane::app::HistoryRepairs
