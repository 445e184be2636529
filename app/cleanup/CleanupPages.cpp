/*
 * Connects two kinds of detail page to lambdas that build a new view for the model, and later
 * overwrites both entries with empty factories.
 */
#include "cleanup/CleanupPages.h"

#include "cleanup/CleanupPlanView.h"
#include "cleanup/FindingDetailView.h"
#include "window/DetailPages.h"

namespace korvane::app {

void registerCleanupPages()
{
    registerDetailPage(DetailPageKind::cleanupPlan, [](AppModel& model, const DetailPage&) {
        return new CleanupPlanView(model);
    });
    registerDetailPage(DetailPageKind::findingDetail, [](AppModel& model, const DetailPage& page) {
        return new FindingDetailView(model, page.id);
    });
}

void unregisterCleanupPages()
{
    // An empty factory replaces the lambda registered for this kind.
    registerDetailPage(DetailPageKind::cleanupPlan, {});
    registerDetailPage(DetailPageKind::findingDetail, {});
}

} // namespace korvane::app
