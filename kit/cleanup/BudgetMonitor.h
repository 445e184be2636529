#pragma once

// Storage alerts ("Storage Alert"; BudgetRule in the records): evaluates every
// alert against the newest stored snapshot and the current regrowth findings,
// decides which violations are new and which are over, and writes the texts
// of the notifications to post. Also proposes an alert for a finding.
//
// Pure functions; the caller stores the new violations, marks the resolved
// ones and posts the notifications.

#include "cleanup/StorageFinding.h"
#include "records/BudgetOutcome.h"
#include "records/BudgetRule.h"
#include "records/BudgetViolation.h"
#include "records/RegrowthFinding.h"
#include "records/StorageSnapshot.h"
#include "support/Date.h"

#include <cstdint>
#include <optional>
#include <span>

namespace korvane::BudgetMonitor {

// One evaluation per alert, in order. `snapshot` is the newest stored one, or
// null; `openViolations` those not resolved yet.
//   - A disabled alert is only reported (status disabled); its open violation
//     stays as it is.
//   - sizeAbove is violated above its bytes, untouchedFiles at or above its
//     minimum, returnsAfterCleanup (of a recipe) when a regrowth finding
//     watches that recipe; without a measurement the status is noData.
//   - A violated alert is snoozed while snoozedUntil is later than `now`, else
//     exceeded. Without an open violation a new one is recorded, notified
//     (with a notification) when the alert notifies and is not snoozed. An
//     open violation that was not notified (it opened while the alert was
//     snoozed or silent) is notified once when the alert is exceeded and
//     notifies: the outcome carries it again among newViolations with
//     `notified` set, under its own id, so saving it replaces it.
//   - An alert within its limit or without data resolves its open violation.
BudgetOutcome evaluate(std::span<const BudgetRule> alerts, const StorageSnapshot* snapshot,
                       std::span<const RegrowthFinding> regrowth,
                       std::span<const BudgetViolation> openViolations, Date now);

// An alert for a finding whose recipe is monitorable, else none: untouched
// files for an aged-children recipe with a minimum age, a size limit unless
// the data is Apple Intelligence's or needs Recovery, else "returns after
// cleanup". Sizes come from the recipe's suggested gigabytes, else 5 GB for
// untouched files and the rounded limit of the finding's size.
std::optional<BudgetRule> suggestedLimit(const StorageFinding& finding, Date now);

// The allocated bytes of a target in a snapshot: of the recipe, or summed
// over the owner's or the category's measurements; none when nothing matches.
std::optional<std::int64_t> measurement(const BudgetRule::Target& target,
                                        const StorageSnapshot& snapshot);

// The first of 1, 2, 5, 10, 20, 50, 100, 200 and 500 GB that is at least
// 1.25 × bytes; above 500 GB, 1.25 × bytes itself (at most the largest count).
std::int64_t roundedLimit(std::int64_t bytes);

} // namespace korvane::BudgetMonitor
