#include "trends/TrendsPages.h"

#include "window/DetailPages.h"

namespace korvane::app {

void registerTrendsPages() {}

void unregisterTrendsPages()
{
    registerDetailPage(DetailPageKind::trends, {});
    registerDetailPage(DetailPageKind::ownerDetail, {});
}

} // namespace korvane::app
