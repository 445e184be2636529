#include "home/HomePages.h"

#include "home/StorageGroupView.h"
#include "home/TodayView.h"
#include "window/DetailPages.h"

namespace korvane::app {

void registerHomePages(HomeHooks hooks)
{
    registerDetailPage(DetailPageKind::today, [hooks](AppModel& model, const DetailPage&) {
        return new TodayView(model, hooks);
    });
    registerDetailPage(DetailPageKind::storageGroup, [](AppModel& model, const DetailPage& page) {
        return new StorageGroupView(model, page.id);
    });
}

void clearHomePages()
{
    registerDetailPage(DetailPageKind::today, {});
    registerDetailPage(DetailPageKind::storageGroup, {});
}

} // namespace korvane::app
