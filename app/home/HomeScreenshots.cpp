#include "home/HomeScreenshots.h"

#include "model/AppModel.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>

namespace korvane::app {

void writeHomeScreenshots(AppModel& model, const std::function<void(const std::string&)>& snap,
                          const std::function<void(int)>& settle)
{
    model.select(SidebarEntry::today);
    settle(300);
    snap("home-opportunity");

    // Further down: the What Changed and Storage Trends previews; then back
    // to the top for the pictures below.
    QScrollArea* scrolled = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* previews = window->findChild<QWidget*>("overview.whatChanged");
        if (!previews || !previews->isVisible())
            continue;
        for (QWidget* at = previews->parentWidget(); at && !scrolled; at = at->parentWidget())
            if ((scrolled = qobject_cast<QScrollArea*>(at)))
                scrolled->ensureWidgetVisible(previews, 0, 24);
    }
    settle(300);
    snap("home-previews");
    if (scrolled)
        scrolled->verticalScrollBar()->setValue(0);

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
