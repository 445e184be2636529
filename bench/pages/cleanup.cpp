// The Clean Up page's presentation over a plan of 500 items (the plan is set
// once, before the first timed run, so the runs time the presentation).

#include "PageBuilders.h"
#include "cleanup/PlanPageModel.h"

namespace korvane::bench::cleanup_page {

using app::AppModel;

CleanupPlan planOf500()
{
    CleanupPlan plan;
    for (int i = 0; i < 500; ++i) {
        const std::string rule = "plan.rule." + std::to_string(i % 40); // never cleaned recently
        FindingItem target;
        target.url = "/home/bench/.cache/item" + std::to_string(i);
        target.label = "item" + std::to_string(i);
        target.allocatedBytes = target.logicalBytes = 1'000'000 * (i + 1);
        target.isEligible = true;
        PlanItem item;
        item.finding.id = "finding." + std::to_string(i);
        item.finding.rule.id = rule;
        item.finding.items = {target};
        item.action.id = "action." + std::to_string(i);
        item.action.findingID = item.finding.id;
        item.action.rule.id = rule;
        item.action.title = "Remove cache " + std::to_string(i);
        item.action.mechanism = CleanupMechanism::trash;
        item.action.targets = item.action.offeredTargets = {target};
        item.action.estimatedBytes = target.allocatedBytes;
        item.isRecommended = i % 3 == 0;
        item.isSelectedByDefault = item.isRecommended;
        item.priority = 500 - i;
        plan.items.push_back(std::move(item));
    }
    return plan;
}

const bool registered = registerPageBuilders("cleanup", {
                                                            {"planPresentation(500 items)",
                                                             [](AppModel& m) {
                                                                 if (m.plan().items.size() != 500)
                                                                     m.setPlan(planOf500());
                                                                 keep(app::planPresentation(m, {}));
                                                             }},
                                                        });

} // namespace korvane::bench::cleanup_page
