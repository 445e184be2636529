#include "history/HistoryPages.h"

#include "history/ActivityView.h"
#include "history/ReceiptsView.h"
#include "window/DetailPages.h"

namespace korvane::app {

void registerHistoryPages()
{
    registerDetailPage(DetailPageKind::receipts, [](AppModel& model, const DetailPage&) -> QWidget* {
        return new ReceiptsView(model);
    });
    registerDetailPage(DetailPageKind::activity, [](AppModel& model, const DetailPage&) -> QWidget* {
        return new ActivityView(model);
    });
}

void unregisterHistoryPages()
{
    registerDetailPage(DetailPageKind::receipts, {});
    registerDetailPage(DetailPageKind::activity, {});
}

} // namespace korvane::app
