#pragma once

// The choices of the home page's single-thing rows: the line with this
// week's biggest explained change (picked from the model's events), and the
// Apple Intelligence row of "Your Mac" (whether it shows, its title and its
// detail line). Pure functions of the model's values; no widgets.

#include "cleanup/PlanItem.h"
#include "intelligence/AppleIntelligenceFacts.h"
#include "model/HomePresentation.h"
#include "model/ScanState.h"
#include "model/TrashLine.h"
#include "records/RegrowthFinding.h"
#include "timeline/HeroRow.h"
#include "timeline/SeriesPoint.h"
#include "intelligence/AppleIntelligenceReport.h"
#include "records/StorageEvent.h"
#include "support/Date.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane::app::HomeRowRules {

// The one notice at the top of Home: a failed scan, a stopped scan, a storage
// alert over its limit, else the Trash outcome, first that applies.
struct HomeNotice {
    enum class Style { information, failure };
    enum class Action { startQuickScan, openAlertSettings, openTrash };
    std::string id; // the tail of "today.notice."
    Style style = Style::information;
    std::string title;
    std::optional<std::string> message;
    std::optional<std::string> actionTitle; // none: no button
    std::optional<Action> action;
    bool operator==(const HomeNotice&) const = default;
};
// None when nothing applies; the Trash outcome has no button once all of it
// left the Trash.
std::optional<HomeNotice> homeNotice(const ScanState& scan,
                                     const std::optional<HomePresentation::AlertNotice>& alert,
                                     const std::optional<TrashLine>& trash);

// The rows of Home's What Changed card: the headline's rows with their group
// titles in the home page's words.
std::vector<HeroRow> homeChangeRows(const std::vector<HeroRow>& rows);

// One row under the Trash divider of Home's What Changed card.
struct TrashSectionRow {
    std::string id; // "today.whatChanged.moved" or "today.whatChanged.returned"
    std::string symbol;
    std::string title;
    std::string value;
    std::optional<std::string> detail;
    bool operator==(const TrashSectionRow&) const = default;
};
// What Korvane moved to the Trash in the period (when 1 byte or more), then
// one row per cleaned item that came back, with why it came back when the
// recipe (looked up by `rule`) says so; empty when neither applies.
std::vector<TrashSectionRow>
trashSectionRows(std::int64_t removedBytes, const std::vector<RegrowthFinding>& regrowth,
                 const std::function<const ClassificationRule*(const std::string&)>& rule,
                 bool appleIntelligenceOn);
// Apple Intelligence counts as on when its facts are known and it is
// available or its model is not ready yet.
bool appleIntelligenceIsOn(const std::optional<AppleIntelligenceFacts>& facts);

// The caption under Home's trends sparkline: the first scan's day and
// abbreviated month on the left, the last used size on the right, and what
// assistive technology reads for it: "Change in this period, +2 GB".
struct TrendsCaption {
    std::string date;
    std::string size;
    std::string spoken;
    bool operator==(const TrendsCaption&) const = default;
};
TrendsCaption trendsCaption(const SeriesPoint& first, const SeriesPoint& last,
                            const TextLocale& locale = TextLocale::current());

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
