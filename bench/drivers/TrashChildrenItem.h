#pragma once

// The plan item of the clean-up drivers: it moves chosen children of one home
// folder to the Trash, as a safe automatic action of its own recipe.

#include "cleanup/PlanItem.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace korvane::bench {

// `id` names the action, its finding and its recipe; `folder` is the folder's
// path in the home ("caches" for ~/caches); `targets` are its children to move.
inline PlanItem trashChildrenItem(const std::string& id, const std::string& findingTitle,
                                  const std::string& actionTitle, const std::string& folder,
                                  std::vector<FindingItem> targets)
{
    PlanItem item;
    item.kind = PlanItem::Kind::automatic;
    CleanupAction& action = item.action;
    action.id = "action:" + id;
    action.findingID = id;
    action.title = actionTitle;
    action.mechanism = CleanupMechanism::trash;
    action.rule.id = id;
    action.rule.paths = {"~/" + folder};
    action.rule.targets = TargetMode::children;
    action.rule.allowedRoots = {"~/" + folder};
    action.rule.risk = SafetyLevel::safe;
    action.rule.cleanup.mechanism = CleanupMechanism::trash;
    action.safety.level = SafetyLevel::safe;
    action.safety.automaticCleanupAllowed = true;
    std::ranges::sort(targets, {}, &FindingItem::url);
    for (const FindingItem& target : targets) {
        action.estimatedBytes += target.allocatedBytes;
    }
    action.targets = std::move(targets);
    action.offeredTargets = action.targets;
    action.consequences.expectedRecoverableBytes = action.estimatedBytes;
    item.finding.id = id;
    item.finding.title = findingTitle;
    item.finding.rule = action.rule;
    item.finding.safety = action.safety;
    return item;
}

} // namespace korvane::bench
