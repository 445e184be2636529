#include "cleanup/PlanPageModel.h"

#include "cleanup/PlanSort.h"
#include "model/AppModel.h"
#include "model/ApplicationControlling.h"
#include "model/CleanupDecisions.h"

namespace korvane::app {

PlanPresentation planPresentation(const AppModel& model, const std::set<std::string>& newItemIDs)
{
    // The model's answer of appsToQuitBeforeCleanup for every item, with the
    // running applications read once for the whole plan rather than once per
    // item (each reading walks the process table).
    std::map<std::string, std::vector<std::string>> openApps;
    if (const auto& control = model.applicationControl()) {
        const RunningApplications reading = control->runningApplications();
        const std::set<std::string> identifiers = reading.identifiers();
        const std::vector<std::string> running(identifiers.begin(), identifiers.end());
        const auto name = [&](const std::string& id) { return reading.name(id); };
        for (const PlanItem& item : model.plan().items) {
            if (auto apps = CleanupDecisions::appsToQuit(item, running, name))
                openApps[item.action.id] = std::move(*apps);
        }
    }
    const std::vector<PlanItem> shown = sorted(model.shownPlanItems(), model.planSort());
    return PlanPresentation::make(shown, model.planSelection(), openApps, newItemIDs,
                                  !model.plan().excluded.empty());
}

void selectAllRecommended(AppModel& model, bool select)
{
    const PlanPresentation page = planPresentation(model, {});
    std::set<std::string> selection = model.planSelection();
    auto choices = model.planTargetChoices();
    for (const PlanPresentation::Row& row : page.ready) {
        if (!select) {
            selection.erase(row.id());
        } else if (!selection.contains(row.id())) {
            // As a tick does: an item whose items are chosen is selected with
            // a choice, and stays unticked when nothing can be chosen.
            (void)CleanupDecisions::togglePlanItem(model.plan(), selection, choices, row.id());
        }
    }
    model.setPlanTargetChoices(std::move(choices));
    model.setPlanSelection(std::move(selection));
}

} // namespace korvane::app
