#pragma once

// The choices of the home page's single-thing rows: the line with this
// week's biggest explained change (picked from the model's events), and the
// Apple Intelligence row of "Your Mac" (whether it shows, its title and its
// detail line). Pure functions of the model's values; no widgets.

#include "cleanup/PlanItem.h"
#include "intelligence/AppleIntelligenceReport.h"
#include "records/StorageEvent.h"
#include "support/Date.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane::app::HomeRowRules {

// The event the top-finding line names: among the events dated after
// `periodStart` (every event when there is none) whose change is explained,
// the one with the largest change in either direction; on a tie the earlier
// in the list; an event without a size counts as 0 and never replaces
// another. None when no event qualifies.
const StorageEvent* topFinding(const std::vector<StorageEvent>& events,
                               const std::optional<Date>& periodStart);
// "This week: " before the finding's title.
std::string topFindingPrefix();
// "arrow.down.right" for a decrease, else "arrow.up.right".
std::string topFindingSymbol(const StorageEvent& finding);

// Whether "Your Mac" shows the Apple Intelligence row for `report`: its
// models are present, or a plan item's finding is Apple Intelligence data, or
// the report holds removable entries, or system-managed ones.
bool wantsAppleIntelligenceRow(const AppleIntelligenceReport& report,
                               const std::vector<PlanItem>& planItems);
// "Apple Intelligence needs attention", "Apple Intelligence models" or
// "Apple Intelligence".
std::string appleIntelligenceRowTitle(const AppleIntelligenceReport& report);
// The row's detail: what the models take and who manages them, saying when
// the size needs Full Disk Access.
std::string appleIntelligenceLine(const AppleIntelligenceReport& report,
                                  bool fullDiskAccessGranted);

// The free-space text while its number counts from an earlier figure to
// `finalNumber`: `finalText` with its size written for `shownNumber` (the
// final text when its size is not in it).
std::string countingFreeSpaceText(const std::string& finalText, std::int64_t finalNumber,
                                  std::int64_t shownNumber);

} // namespace korvane::app::HomeRowRules
