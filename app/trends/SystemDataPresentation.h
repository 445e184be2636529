#pragma once

// What the System Data page shows, made from the System Data breakdown of the
// newest snapshot: the total, the notes, one line per part with its fixed
// explanation, detail, flag and next step, and the bar's segments with their
// spoken label; also the bar's widths and colours. Pure; any thread.

#include "model/AppRoute.h"
#include "timeline/SystemDataBreakdown.h"

#include <cstdint>
#include <optional>
#include <set>
#include <map>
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
    bool operator==(const Line&) const = default;
};

struct Segment {
    PartID id = PartID::notExplained;
    std::int64_t bytes = 0;
    bool operator==(const Segment&) const = default;
};

struct Page {
    std::string total;
    std::optional<std::string> note;
    std::optional<std::string> purgeable;
    std::vector<Line> inside;
    std::vector<Line> separately;
    std::vector<Segment> bar; // largest first
    std::string barLabel;
    bool operator==(const Page&) const = default;
};

struct Context {
    std::set<std::string> cleanUpRuleIDs;        // recipes of the clean-up plan's items
    std::map<std::string, std::string> findingIDs; // recipe id → its finding's id
};

Page page(const SystemDataBreakdown& breakdown, std::int64_t purgeableBytes,
          const Context& context);
Line line(const SystemDataBreakdown::Part& part,
          std::optional<SystemDataBreakdown::MissingTotal> missingTotal, const Context& context);
std::string explanation(PartID id);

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
std::vector<std::string> numbersDifferReasons();
std::string thinButtonTitle();
std::string thinConfirmTitle();
std::string thinConfirmButton();
std::string thinConfirmMessage();

} // namespace korvane::app::SystemDataPresentation
