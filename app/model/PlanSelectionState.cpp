/*
 * Carries the user's choices in the cleanup plan over to a newly built plan. reconciled() leaves
 * this state unchanged and builds a fresh one in passes: surviving selections, then default
 * selections, then the targets chosen inside an item. The last pass can undo a selection made by
 * the earlier ones, so their order matters.
 */
#include "model/PlanSelectionState.h"

#include <algorithm>

namespace korvane::app {

// Being eligible does not select an item; reconciled() also requires isSelectedByDefault. Failing
// here does not remove a selection the user already made.
bool PlanSelectionState::isEligibleByDefault(const PlanItem& item)
{
    const SafetyLevel level = item.finding.safety.level;
    const StorageCategory category = item.finding.category;
    return item.kind == PlanItem::Kind::automatic && item.isRecommended &&
           !item.action.isPermanent() && !item.hasOrphanAssessment() &&
           (level == SafetyLevel::safe || level == SafetyLevel::recoverable) &&
           category != StorageCategory::developer &&
           category != StorageCategory::containersAndVMs &&
           category != StorageCategory::packageCaches;
}

bool PlanSelectionState::offersTargetChoice(const PlanItem& item)
{
    return item.finding.rule.cleanup.choosesItems &&
           item.action.mechanism == CleanupMechanism::trash;
}

PlanSelectionState PlanSelectionState::reconciled(const CleanupPlan& plan) const
{
    std::set<std::string> planIDs;
    for (const PlanItem& item : plan.items) {
        planIDs.insert(item.id());
    }

    PlanSelectionState next;
    std::ranges::copy_if(planSelection, std::inserter(next.planSelection, next.planSelection.end()),
                         [&](const std::string& id) { return planIDs.contains(id); });
    next.itemsWaitingForQuit = itemsWaitingForQuit;

    for (const PlanItem& item : plan.items) {
        if (!isEligibleByDefault(item)) {
            continue;
        }
        const std::string& id = item.id();
        // Rebuilt from this plan alone, so an eligible item that leaves the plan and later returns
        // counts as new again.
        next.knownPlanItems.insert(id);
        if (!item.isSelectedByDefault) {
            // Remembers an item held back because it is in use. It becomes known now, so this
            // record is what lets a later plan select it once it has quit.
            if (item.finding.safety.inUse.isRunning()) {
                next.itemsWaitingForQuit.insert(id);
            }
            continue;
        }
        // Compares with the old state, since `next` already holds the id. A known item that is not
        // waiting is left alone, which keeps a user's deselection.
        const bool isNew = !knownPlanItems.contains(id);
        if (isNew || next.itemsWaitingForQuit.contains(id)) {
            next.planSelection.insert(id);
            next.itemsWaitingForQuit.erase(id);
        }
    }
    std::erase_if(next.itemsWaitingForQuit,
                  [&](const std::string& id) { return !planIDs.contains(id); });

    for (const PlanItem& item : plan.items) {
        if (!offersTargetChoice(item)) {
            continue;
        }
        const auto previous = planTargetChoices.find(item.id());
        if (previous == planTargetChoices.end()) {
            continue;
        }
        std::set<std::string> offered;
        for (const FindingItem& target : item.action.offeredTargets) {
            offered.insert(target.id());
        }
        std::set<std::string> kept;
        std::ranges::copy_if(previous->second, std::inserter(kept, kept.end()),
                             [&](const std::string& id) { return offered.contains(id); });
        // With {a, b} chosen and {b, c} offered, {b} is kept. If only {c} is offered, nothing
        // chosen remains and the item is deselected; a choice that was already empty leaves the
        // selection as it is.
        if (kept.empty() && !previous->second.empty()) {
            next.planSelection.erase(item.id());
        }
        next.planTargetChoices[item.id()] = std::move(kept);
    }
    return next;
}

} // namespace korvane::app
