#include "trends/TrendsPages.h"

#include "settings/SettingsScene.h"
#include "trends/OwnerDetailView.h"
#include "trends/SystemDataPartView.h"
#include "trends/SystemDataView.h"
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
    registerDetailPage(DetailPageKind::ownerDetail,
                       [](AppModel& model, const DetailPage& page) -> QWidget* {
                           return new OwnerDetailView(model, page.id);
                       });
    registerDetailPage(DetailPageKind::systemData,
                       [](AppModel& model, const DetailPage&) -> QWidget* {
                           return new SystemDataView(model);
                       });
    registerDetailPage(DetailPageKind::systemDataPart,
                       [](AppModel& model, const DetailPage& page) -> QWidget* {
                           return new SystemDataPartView(model, page.id);
                       });
}

void unregisterTrendsPages()
{
    registerDetailPage(DetailPageKind::trends, {});
    registerDetailPage(DetailPageKind::ownerDetail, {});
    registerDetailPage(DetailPageKind::systemData, {});
    registerDetailPage(DetailPageKind::systemDataPart, {});
}

} // namespace korvane::app
