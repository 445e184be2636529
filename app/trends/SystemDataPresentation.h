#pragma once

// What the System Data page shows, made from the System Data breakdown of the
// newest snapshot and the changes since the comparison date: the total and
// its change, the notes, one line per part with its fixed explanation,
// detail, change, flag and next step, and the bar's segments with their
// spoken label; also the bar's widths and colours, and a part's own page.
// Pure; any thread.

#include "map/DiskMap.h"
#include "model/AppRoute.h"
#include "model/SystemDataWording.h"
#include "records/FolderSizes.h"
#include "support/Date.h"
#include "timeline/SystemDataBreakdown.h"
#include "timeline/SystemDataChanges.h"
#include "timeline/SystemDataPoint.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::app::SystemDataPresentation {

using PartID = SystemDataBreakdown::PartID;

struct NextStep {
    enum class Kind { steps, openSoftwareUpdate, exploreApplications, route, thinSnapshots,
                      cleanUp, privacyAccess };
    Kind kind = Kind::steps;
    std::string text; // steps: the instructions; openSoftwareUpdate and route: the title
    std::optional<AppRoute> route;
    bool operator==(const NextStep&) const = default;
};

struct Line {
    PartID id = PartID::notExplained;
    std::string title;
    std::optional<std::int64_t> bytes;
    std::string size;
    std::string explanation;
    std::optional<std::string> detail;
    std::optional<std::string> change;
    std::optional<std::string> flag;
    bool flagIsAttention = false;
    std::optional<NextStep> nextStep;
    std::optional<std::string> games; // the games found, on the app data line only
    bool operator==(const Line&) const = default;
};

struct Segment {
    PartID id = PartID::notExplained;
    std::int64_t bytes = 0;
    bool operator==(const Segment&) const = default;
};

struct Page {
    std::string total;
    std::optional<std::string> change;
    std::optional<std::string> note;
    std::optional<std::string> purgeable;
    std::vector<Line> inside;
    std::vector<Line> separately;
    std::vector<Segment> bar; // largest first
    std::string barLabel;
    // "Why do the numbers differ?": numbersDifferReasons() of the page.
    std::vector<std::string> reasons;
    bool operator==(const Page&) const = default;
};

struct Context {
    struct App {
        std::string name;
        std::int64_t bytes = 0;
        bool operator==(const App&) const = default;
    };
    std::set<std::string> cleanUpRuleIDs;        // recipes of the clean-up plan's items
    std::map<std::string, std::string> findingIDs; // recipe id → its finding's id
    std::optional<App> biggestApp;               // the largest app data folder
    std::optional<std::string> gamesLink;        // the games found, as one list
    // The storage map's coverage of the same snapshot: by how much the
    // measured figures exceed the used space (0 when they fit), and why
    // what none of the measured places holds isn't measured.
    std::int64_t excessBytes = 0;
    std::optional<DiskMap::Unmeasured> unmeasured;
};

// `totalText` and `headline` are the home page's figure and signed change
// for System Data, so that both pages say the same. The total is that
// figure (SystemDataBreakdown::shownTotal()) whenever the breakdown has a
// total, also where its parts exceed it; the note then is the storage map's
// sentence of the context's excess. Without a total it is the known parts'
// sum as a lower bound.
Page page(const SystemDataBreakdown& breakdown, const SystemDataChanges& changes,
          std::int64_t purgeableBytes, const Context& context, Date now,
          const std::optional<std::string>& totalText = std::nullopt,
          const std::optional<std::string>& headline = std::nullopt);
Line line(const SystemDataBreakdown::Part& part,
          std::optional<SystemDataBreakdown::MissingTotal> missingTotal,
          const SystemDataChanges::PartChange* change, const std::string& period,
          const Context& context, Date now);
std::string explanation(PartID id);

// The application data folder of which App data holds the most in a
// snapshot, by what App data itself holds of it
// (SystemDataBreakdown::appDataFolders), ties to the path that sorts first,
// named by its label or its last component.
std::optional<Context::App> biggestAppData(const StorageSnapshot& snapshot,
                                           const TimelineEngine& engine);

// The page of one part: its line without a change, its last 30 days and the
// significant steps of its change, newest first.
struct PartPage {
    struct Point {
        Date date;
        double gigabytes = 0;
        bool couldntCheck = false;
        bool operator==(const Point&) const = default;
    };
    struct ChangeRow {
        Date date;
        std::string day;
        std::string text;
        bool operator==(const ChangeRow&) const = default;
    };
    Line line;
    std::vector<Point> points;
    std::vector<ChangeRow> changes;
    std::optional<std::string> note;
    bool operator==(const PartPage&) const = default;
};

// None when the part is neither in the breakdown nor in the series.
std::optional<PartPage> partPage(PartID id, const SystemDataBreakdown& breakdown,
                                 const std::vector<SystemDataPoint>& series,
                                 const SystemDataChanges::PartChange* change,
                                 const Context& context, Date now,
                                 const TextLocale& locale = TextLocale::current());

// The vertical range of a chart of sizes in gigabytes, from the lowest to the
// highest size shown: that span padded by the larger of 0.5 and 15 % of it,
// never below zero.
std::pair<double, double> chartRange(double lowest, double highest);
// The part page chart's: the range of its points' sizes ({0, 0.5} without
// points).
std::pair<double, double> chartRange(const std::vector<PartPage::Point>& points);

// "this week": the period of the page when the changes have no start.
std::string thisWeek();

// The bar's widths for the segments' byte counts in `width`: proportional,
// 2 apart, and no visible segment below 4 while the large ones can pay.
std::vector<double> segmentWidths(const std::vector<std::int64_t>& bytes, double width);

enum class Shade { full, softened, grey };
// The colour of a part in the page's bar (and its swatch): none when the bar
// has no segment for it; grey for "Not explained yet"; else full and softened
// by turns, by position in the bar.
std::optional<Shade> shade(PartID id, const Page& page);

// The page's fixed texts.
std::string separatelyTitle();
std::string separatelyNote();
std::string numbersDifferTitle();
// Why other tools' figures differ, as the page's figures bear it out: that
// backup snapshots of no known size are counted in the line of what the
// named parts leave only where a snapshot line shows no size and that line
// is shown holding something, under its shown title ("Not explained yet",
// or "Not measured yet" where the places were measured).
std::vector<std::string> numbersDifferReasons(const Page& page);
// The title of what the measured places leave (the notExplained line where
// the breakdown is placed).
std::string notMeasuredTitle();
std::string thinButtonTitle();
// The link under the app data line to the games page, naming the games found.
// Why a part's size is unknown or counts only what could be read: a Linux
// place only root can read without the helper, one not even the helper
// could read, snapshots on btrfs without quotas. None for a known size.
std::optional<std::string> problemText(const SystemDataBreakdown::Part& part);

std::string gamesLinkTitle(const std::string& games);
std::string thinConfirmTitle();
std::string thinConfirmButton();
std::string thinConfirmMessage();

} // namespace korvane::app::SystemDataPresentation
