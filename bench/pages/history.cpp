// The Activity page's What Changed list and the Cleanup History list: the
// day sections with routine folding and each row's texts over every event, a
// search, and the history's entries with the shown selection.

#include "PageBuilders.h"
#include "history/EventListRules.h"
#include "history/HistoryEntry.h"

namespace korvane::bench::history_page {

using app::AppModel;

// The What Changed list as the page makes it: the day sections with their
// routine changes folded and every shown row's texts.
void eventSections(AppModel& m, const std::string& search)
{
    app::EventListInputs in;
    in.events = &m.events();
    in.search = search;
    in.receipts = &m.receipts();
    in.operations = &m.operations();
    in.plannedRuleIDs = app::plannedRuleIDs(m.plan());
    in.now = m.services().now();
    keep(app::eventSections(in));
}

const bool registered = registerPageBuilders(
    "history", {
                   {"eventList", [](AppModel& m) { eventSections(m, ""); }},
                   {"eventList(search)", [](AppModel& m) { eventSections(m, "cache"); }},
                   {"historyEntries",
                    [](AppModel& m) {
                        const auto all = app::HistoryEntry::entries(m.receipts(), m.operations());
                        const auto shown = app::filteredEntries(all, "");
                        keep(app::selectedEntry(shown, std::nullopt));
                    }},
               });

} // namespace korvane::bench::history_page
