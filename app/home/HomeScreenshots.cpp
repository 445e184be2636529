#include "home/HomeScreenshots.h"

#include "model/AppModel.h"

#include <algorithm>

namespace korvane::app {

void writeHomeScreenshots(AppModel& model, const std::function<void(const std::string&)>& snap,
                          const std::function<void(int)>& settle)
{
    model.select(SidebarEntry::today);
    settle(300);
    snap("home-opportunity");

    // A storage alert over its limit on the largest measured recipe.
    if (const auto& latest = model.latestSnapshot(); latest && !latest->measurements.empty()) {
        const auto largest = std::ranges::max_element(
            latest->measurements, {}, [](const auto& entry) { return entry.second.allocatedBytes; });
        BudgetEvaluation evaluation;
        evaluation.status = BudgetEvaluation::Status::exceeded;
        evaluation.budget.id = Uuid::random();
        evaluation.budget.name = largest->second.ownerName.str();
        evaluation.budget.target = BudgetRule::Target::rule(largest->first.str());
        evaluation.budget.kind = BudgetRule::Kind::sizeAbove(largest->second.allocatedBytes / 2);
        evaluation.currentBytes = largest->second.allocatedBytes;
        const auto kept = model.budgetEvaluations();
        model.setBudgetEvaluations({evaluation});
        settle(300);
        snap("home-alert");
        model.setBudgetEvaluations(kept);
    }

    model.setPath({AppRoute::storageGroup("systemData")});
    settle(300);
    snap("storage-group-system-data");
    model.setPath({AppRoute::storageGroup("everythingElse")});
    settle(300);
    snap("storage-group-everything-else");
    model.setPath({});

    model.startScan(ScanKind::quick);
    settle(600);
    snap("home-scanning");
    model.cancelScan();
    settle(300);
}

} // namespace korvane::app
