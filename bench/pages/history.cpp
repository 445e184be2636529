// The Activity page's What Changed list and the Cleanup History list: the
// day groups with routine folding over every event, a search, and the
// history's entries with the shown selection.

#include "PageBuilders.h"
#include "history/EventListRules.h"
#include "history/HistoryEntry.h"

namespace korvane::bench::history_page {

using app::AppModel;

void foldedDays(AppModel& m, const std::string& search)
{
    const auto groups = app::eventDayGroups(m.events(), search, m.receipts(), m.operations());
    const auto planned = app::plannedRuleIDs(m.plan());
    for (const auto& group : groups)
        keep(app::foldRoutine(group, planned, false));
    keep(groups);
}

const bool registered = registerPageBuilders(
    "history", {
                   {"eventList", [](AppModel& m) { foldedDays(m, ""); }},
                   {"eventList(search)", [](AppModel& m) { foldedDays(m, "cache"); }},
                   {"historyEntries",
                    [](AppModel& m) {
                        const auto all = app::HistoryEntry::entries(m.receipts(), m.operations());
                        const auto shown = app::filteredEntries(all, "");
                        keep(app::selectedEntry(shown, std::nullopt));
                    }},
               });

} // namespace korvane::bench::history_page
