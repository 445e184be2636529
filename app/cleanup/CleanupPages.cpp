#include "cleanup/CleanupPages.h"

#include "cleanup/CleanupPlanView.h"
#include "window/DetailPages.h"

namespace korvane::app {

void registerCleanupPages()
{
    registerDetailPage(DetailPageKind::cleanupPlan, [](AppModel& model, const DetailPage&) {
        return new CleanupPlanView(model);
    });
}

void unregisterCleanupPages()
{
    registerDetailPage(DetailPageKind::cleanupPlan, {});
}

} // namespace korvane::app
