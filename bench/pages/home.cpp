// The Home page's builders: the model's home members and the storage group
// page of each part.

#include "PageBuilders.h"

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
    });

} // namespace
} // namespace korvane::bench
