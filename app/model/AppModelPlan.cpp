// The clean-up plan as the screens show it: recently cleaned recipes hidden,
// the user's target choices applied, the selection, and the start of a
// clean-up review.

#include "cleanup/CleanupPlanner.h"
#include "model/AppModel.h"
#include "support/CheckedNumber.h"

#include <algorithm>

namespace korvane::app {

namespace {

// Narrows actions the way the Clean Up page does; only restrictAction is used.
CleanupPlanner targetPlanner(const PathContext& context)
{
    CleanupPlanner planner;
    planner.minimumBytes = 50'000'000;
    planner.context = context;
    planner.maximumRecommendations = 8;
    return planner;
}

} // namespace

std::set<std::string> AppModel::recentlyCleanedRuleIDs() const
{
    const Date cutoff = m_latestScan ? m_latestScan->finishedAt : CleanupPlan::distantPast;
    std::set<std::string> ids;
    for (const CleanupReceipt& receipt : m_receipts) {
        if (receipt.movedToTrash && receipt.status != CleanupReceipt::Status::failed &&
            receipt.date > cutoff) {
            ids.insert(receipt.ruleID);
        }
    }
    return ids;
}

std::vector<PlanItem> AppModel::shownPlanItems() const
{
    const std::set<std::string> hidden = recentlyCleanedRuleIDs();
    std::vector<PlanItem> shown;
    for (const PlanItem& item : m_plan.items) {
        if (!hidden.contains(item.finding.rule.id)) {
            shown.push_back(applyingTargetChoice(item));
        }
    }
    return shown;
}

PlanItem AppModel::applyingTargetChoice(const PlanItem& item) const
{
    if (!item.action.letsUserChooseItems()) {
        return item;
    }
    PlanItem narrowed = item;
    narrowed.action = targetPlanner(m_services.pathContext)
                          .restrictAction(item.action, chosenTargets(item), item.finding);
    return narrowed;
}

std::set<std::string> AppModel::chosenTargets(const PlanItem& item) const
{
    if (!m_planSelection.contains(item.action.id)) {
        return {};
    }
    if (const auto choice = m_planTargetChoices.find(item.action.id);
        choice != m_planTargetChoices.end()) {
        return choice->second;
    }
    return defaultTargets(item.action.id);
}

std::set<std::string> AppModel::defaultTargets(const std::string& actionID) const
{
    const auto item = std::ranges::find_if(
        m_plan.items, [&](const PlanItem& candidate) { return candidate.action.id == actionID; });
    std::set<std::string> targets;
    if (item != m_plan.items.end()) {
        for (const FindingItem& target : item->action.targets) {
            targets.insert(target.id());
        }
    }
    return targets;
}

void AppModel::setTarget(const std::string& targetID, bool chosen, const std::string& actionID)
{
    const auto item = std::ranges::find_if(
        m_plan.items, [&](const PlanItem& candidate) { return candidate.action.id == actionID; });
    if (item == m_plan.items.end() || !item->action.letsUserChooseItems()) {
        return;
    }
    const bool offered =
        std::ranges::any_of(item->action.offeredTargets,
                            [&](const FindingItem& target) { return target.id() == targetID; });
    if (!offered) {
        return;
    }
    std::set<std::string> chosenSet = chosenTargets(*item);
    if (chosen) {
        chosenSet.insert(targetID);
    } else {
        chosenSet.erase(targetID);
    }
    auto choices = m_planTargetChoices;
    choices[actionID] = chosenSet;
    setPlanTargetChoices(std::move(choices));
    auto selection = m_planSelection;
    if (chosenSet.empty()) {
        selection.erase(actionID);
    } else {
        selection.insert(actionID);
    }
    setPlanSelection(std::move(selection));
}

std::vector<PlanItem> AppModel::selectedPlanItems() const
{
    std::vector<PlanItem> selected;
    for (PlanItem& item : shownPlanItems()) {
        if (m_planSelection.contains(item.action.id)) {
            selected.push_back(std::move(item));
        }
    }
    return sorted(selected, PlanSort::recommended);
}

std::int64_t AppModel::selectedPlanBytes() const
{
    std::int64_t total = 0;
    for (const PlanItem& item : selectedPlanItems()) {
        total = saturatingAdd(total, item.action.estimatedBytes);
    }
    return total;
}

std::optional<StorageFinding> AppModel::finding(const std::string& id) const
{
    const auto found = std::ranges::find_if(
        m_findings, [&](const StorageFinding& finding) { return finding.id == id; });
    return found == m_findings.end() ? std::nullopt : std::optional(*found);
}

std::optional<PlanItem> AppModel::planItem(const std::string& findingID) const
{
    const auto found = std::ranges::find_if(
        m_plan.items, [&](const PlanItem& item) { return item.finding.id == findingID; });
    return found == m_plan.items.end() ? std::nullopt : std::optional(applyingTargetChoice(*found));
}

void AppModel::startCleanupFlow(std::optional<std::vector<PlanItem>> items)
{
    // A running clean-up keeps its flow until it has written its done stage.
    if (isCleanupRunning()) {
        return;
    }
    std::vector<PlanItem> candidates;
    if (items) {
        candidates = std::move(*items);
    } else {
        for (PlanItem& item : shownPlanItems()) {
            if (m_planSelection.contains(item.action.id)) {
                candidates.push_back(std::move(item));
            }
        }
    }
    std::erase_if(candidates, [](const PlanItem& item) {
        return item.kind != PlanItem::Kind::guided && item.action.targets.empty();
    });
    if (candidates.empty()) {
        return;
    }
    setCleanupFlow(CleanupFlow::review(std::move(candidates)));
}

void AppModel::cleanUpCommand()
{
    if (!hasAnyScan() || isShowingModal()) {
        return;
    }
    if (auto selected = selectedPlanItems(); !selected.empty()) {
        startCleanupFlow(std::move(selected));
        return;
    }
    setSelection(SidebarItem::plan);
    setPath({});
}

} // namespace korvane::app
