#include "intelligence/IntelligencePages.h"

#include "intelligence/AICleanupSheet.h"
#include "intelligence/AppleIntelligenceView.h"
#include "intelligence/GuideView.h"
#include "window/DetailPages.h"

namespace korvane::app {

void registerIntelligencePages()
{
    registerDetailPage(DetailPageKind::appleIntelligence, [](AppModel& model, const DetailPage&) {
        return new AppleIntelligenceView(model);
    });
    registerDetailPage(DetailPageKind::guide, [](AppModel& model, const DetailPage& page) {
        return new GuideView(model, page.id);
    });
    registerAICleanupSheet();
}

void unregisterIntelligencePages()
{
    registerDetailPage(DetailPageKind::appleIntelligence, {});
    registerDetailPage(DetailPageKind::guide, {});
    registerSheet(SheetKind::aiCleanup, {});
}

} // namespace korvane::app
