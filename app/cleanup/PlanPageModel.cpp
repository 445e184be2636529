#include "cleanup/PlanPageModel.h"

#include "cleanup/PlanSort.h"
#include "model/AppModel.h"
#include "model/ApplicationControlling.h"
#include "model/CleanupDecisions.h"

namespace korvane::app {

PlanPresentation planPresentation(const AppModel& model, const std::set<std::string>& newItemIDs)
{
    // The model's answer of appsToQuitBeforeCleanup for every item, from the
    // reading the plan was made with (made on a worker, once per rebuild): a
    // refresh of the page reads no processes.
    std::map<std::string, std::vector<std::string>> openApps;
    for (const PlanItem& item : model.plan().items) {
        if (auto apps = model.appsToQuitBeforeCleanup(item, model.planRunningApplications()))
            openApps[item.action.id] = std::move(*apps);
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
