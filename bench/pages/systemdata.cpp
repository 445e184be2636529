// The System Data page and a part's page, built from the model's history.

#include "PageBuilders.h"
#include "trends/SystemDataInputs.h"

namespace korvane::bench::system_data_pages {

using app::AppModel;
using PartID = SystemDataBreakdown::PartID;

const bool registered = registerPageBuilders(
    "systemData",
    {
        {"systemDataPage", [](AppModel& m) { keep(app::SystemDataInputs::page(m)); }},
        {"systemDataPartPage(logs)",
         [](AppModel& m) {
             keep(app::SystemDataInputs::partPage(m, PartID::logsCachesAndTemporary));
         }},
    });

} // namespace korvane::bench::system_data_pages
