#include "cleanup/CleanupPlanner.h"

#include "cleanup/PlanSort.h"
#include "records/DeviceBackupChoice.h"
#include "support/CheckedNumber.h"
#include "vocabulary/SafetyLevel.h"

#include <algorithm>
#include <vector>

namespace korvane {

namespace {

double levelWeight(SafetyLevel level)
{
    switch (level) {
    case SafetyLevel::safe:
        return 1.0;
    case SafetyLevel::recoverable:
        return 0.85;
    case SafetyLevel::review:
        return 0.4;
    case SafetyLevel::guided:
        return 0.6;
    case SafetyLevel::protected_:
    case SafetyLevel::unknown:
        break;
    }
    return 0.0;
}

double confidenceWeight(Confidence confidence)
{
    switch (confidence) {
    case Confidence::low:
        return 0.5;
    case Confidence::medium:
        return 0.8;
    case Confidence::high:
        break;
    }
    return 1.0;
}

std::int64_t sumOfAllocated(std::span<const FindingItem> items)
{
    std::int64_t sum = 0;
    for (const FindingItem& item : items) {
        sum = saturatingAdd(sum, item.allocatedBytes);
    }
    return sum;
}

double priorityOf(const StorageFinding& finding, std::int64_t estimate,
                  std::optional<std::int64_t> age)
{
    const double ageFactor =
        age ? 1.0 + 0.25 * static_cast<double>(std::min<std::int64_t>(*age, 365)) / 365.0 : 1.0;
    return levelWeight(finding.safety.level) * static_cast<double>(estimate) *
           confidenceWeight(finding.safety.confidence) * ageFactor;
}

} // namespace

std::optional<CleanupAction> CleanupPlanner::makeAction(const StorageFinding& finding,
                                                        Date now) const
{
    const CleanupSpec& spec = finding.rule.cleanup;
    std::vector<FindingItem> targets;
    std::int64_t estimate = 0;
    switch (spec.mechanism) {
    case CleanupMechanism::none:
        return std::nullopt;
    case CleanupMechanism::guided:
        targets = finding.items;
        estimate = finding.measurement.allocatedBytes;
        break;
    case CleanupMechanism::trash:
    case CleanupMechanism::simctlDeleteUnavailable:
    case CleanupMechanism::simctlRuntimeDelete: {
        const bool byTrash = spec.mechanism == CleanupMechanism::trash;
        const std::optional<std::int64_t> minimumItemBytes = spec.minimumItemBytes();
        for (const FindingItem& item : finding.items) {
            const bool candidate = item.isEligible && (byTrash ? hasSize(item.status)
                                                               : item.toolIdentifier.has_value());
            if (!candidate) {
                continue;
            }
            if (spec.minimumAgeDays && item.ageDays(now).value_or(0) < *spec.minimumAgeDays) {
                continue;
            }
            if (minimumItemBytes && item.allocatedBytes < *minimumItemBytes) {
                continue;
            }
            targets.push_back(item);
        }
        if (targets.empty()) {
            return std::nullopt;
        }
        estimate = sumOfAllocated(targets);
        break;
    }
    }

    CleanupAction action;
    action.id = "action:" + finding.id;
    action.findingID = finding.id;
    action.rule = finding.rule;
    action.title = actionTitle(finding, targets);
    action.mechanism = spec.mechanism;
    action.targets = targets;
    action.offeredTargets = std::move(targets);
    action.estimatedBytes = estimate;
    action.safety = finding.safety;
    action.consequences = consequences(finding, action.targets, estimate);
    return action;
}

CleanupAction CleanupPlanner::restrictAction(const CleanupAction& action,
                                             const std::set<std::string>& chosen,
                                             const StorageFinding& finding) const
{
    if (!action.letsUserChooseItems()) {
        return action;
    }
    CleanupAction restricted = action;
    restricted.targets.clear();
    for (const FindingItem& item : action.offeredTargets) {
        if (chosen.contains(item.id())) {
            restricted.targets.push_back(item);
        }
    }
    restricted.estimatedBytes = sumOfAllocated(restricted.targets);
    restricted.consequences = consequences(finding, restricted.targets, restricted.estimatedBytes);
    return restricted;
}

PlanItem CleanupPlanner::restrictItem(const PlanItem& item,
                                      const std::set<std::string>& chosen) const
{
    PlanItem restricted = item;
    restricted.action = restrictAction(item.action, chosen, item.finding);
    return restricted;
}

CleanupPlan CleanupPlanner::plan(std::span<const StorageFinding> findings, Date now) const
{
    CleanupPlan plan;
    plan.generatedAt = now;
    for (const StorageFinding& given : findings) {
        // Only what the executor can reach, and may take, is offered.
        std::optional<std::string> unreachable; // why the first dropped target was dropped
        StorageFinding reachable;
        if (validator && given.rule.cleanup.mechanism == CleanupMechanism::trash) {
            reachable = given;
            std::erase_if(reachable.items, [&](const FindingItem& item) {
                const auto checked = validator->validateCleanupTarget(item.url, given.rule);
                if (checked) {
                    return false;
                }
                const PathValidationError& error = checked.error();
                if (error.kind == PathValidationError::Kind::managedByOwner) {
                    unreachable = unreachable.value_or(error.description());
                    return true;
                }
                if (error.kind != PathValidationError::Kind::isSymbolicLink) {
                    return false;
                }
                if (!unreachable) {
                    unreachable = linkedFolderReason(
                        error.text.empty() ? validator->context().abbreviate(item.url)
                                           : error.text);
                }
                return true;
            });
        }
        const StorageFinding& finding = unreachable ? reachable : given;
        if (unreachable && !exclusionReason(finding) && !makeAction(finding, now)) {
            plan.excluded.push_back(ExcludedFinding{given, *unreachable});
            continue;
        }
        if (std::optional<std::string> reason = exclusionReason(finding)) {
            if (finding.allocatedBytes() >= minimumBytes ||
                finding.status == MeasurementStatus::accessDenied) {
                plan.excluded.push_back(ExcludedFinding{finding, std::move(*reason)});
            }
            continue;
        }
        std::optional<CleanupAction> action = makeAction(finding, now);
        if (!action || action->estimatedBytes < minimumBytes) {
            continue;
        }

        bool hasChosenTargets = true;
        if (action->letsUserChooseItems()) {
            action = restrictAction(
                *action, DeviceBackupChoice::olderBackupKeys(action->offeredTargets), finding);
            hasChosenTargets = !action->targets.empty();
        }

        PlanItem item;
        item.kind = action->mechanism == CleanupMechanism::guided ? PlanItem::Kind::guided
                                                                  : PlanItem::Kind::automatic;
        const SafetyLevel level = finding.safety.level;
        item.isRecommended = (level == SafetyLevel::safe || level == SafetyLevel::recoverable) &&
                             !finding.hasOrphanAssessment() && !action->isPermanent() &&
                             hasChosenTargets;
        item.isSelectedByDefault = item.isRecommended && !finding.safety.inUse.isRunning();
        item.ageDays = finding.ageDays(now);
        // What ranks an item is what it removes as offered: for an action that
        // lets the user choose, the chosen part.
        item.priority = priorityOf(finding, action->estimatedBytes, item.ageDays);
        item.action = std::move(*action);
        item.finding = finding;
        plan.items.push_back(std::move(item));
    }

    // Only the items of highest priority stay recommended.
    std::vector<std::size_t> recommended;
    for (std::size_t i = 0; i < plan.items.size(); ++i) {
        if (plan.items[i].isRecommended) {
            recommended.push_back(i);
        }
    }
    std::ranges::stable_sort(recommended, [&](std::size_t a, std::size_t b) {
        return plan.items[a].priority > plan.items[b].priority;
    });
    const auto kept = static_cast<std::size_t>(std::max<std::int64_t>(maximumRecommendations, 0));
    for (std::size_t rank = kept; rank < recommended.size(); ++rank) {
        plan.items[recommended[rank]].isRecommended = false;
        plan.items[recommended[rank]].isSelectedByDefault = false;
    }

    plan.items = sorted(plan.items, PlanSort::recommended);
    return plan;
}

} // namespace korvane
