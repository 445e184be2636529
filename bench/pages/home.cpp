// The Home page's builders: the model's home members, the storage group
// page of each part and the 30-day series of the trends preview.

#include "PageBuilders.h"

#include "timeline/ChartSeries.h"
#include "timeline/TimeRange.h"

namespace korvane::bench {
namespace {

using app::AppModel;

const bool registered = registerPageBuilders(
    "home",
    {
        {"latestSnapshot", [](AppModel& m) { keep(m.latestSnapshot()); }},
        {"cleanedSinceLastScan", [](AppModel& m) { keep(m.cleanedSinceLastScan()); }},
        {"homeSelection", [](AppModel& m) { keep(m.homeSelection()); }},
        {"homeOpportunity", [](AppModel& m) { keep(m.homeOpportunity()); }},
        {"homeStorage", [](AppModel& m) { keep(m.homeStorage(m.homeSelection())); }},
        {"storageGroupPage(systemData)",
         [](AppModel& m) { keep(m.storageGroupPage("systemData")); }},
        {"storageGroupPage(everythingElse)",
         [](AppModel& m) { keep(m.storageGroupPage("everythingElse")); }},
        {"heroRemovedBytes", [](AppModel& m) { keep(m.heroRemovedBytes()); }},
        {"homeRegrowth", [](AppModel& m) { keep(m.homeRegrowth()); }},
        {"exceededAlertEvaluation", [](AppModel& m) { keep(m.exceededAlertEvaluation()); }},
        {"trendsSeries",
         [](AppModel& m) {
             keep(series(m.makeTimelineEngine(), m.snapshots(), TimeRange::month,
                         m.services().now(), 180));
         }},
    });

} // namespace
} // namespace korvane::bench
