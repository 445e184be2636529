#include "trends/TrendsPages.h"

#include "settings/SettingsScene.h"
#include "trends/TimelineScreen.h"
#include "window/DetailPages.h"

namespace korvane::app {

void registerTrendsPages()
{
    registerDetailPage(DetailPageKind::trends, [](AppModel& model, const DetailPage&) -> QWidget* {
        return new TimelineScreen(model, [](AppModel& live, QWidget* parent) {
            return chooseFolderToKeepAnEyeOn(live, parent);
        });
    });
}

void unregisterTrendsPages()
{
    registerDetailPage(DetailPageKind::trends, {});
    registerDetailPage(DetailPageKind::ownerDetail, {});
}

} // namespace korvane::app
