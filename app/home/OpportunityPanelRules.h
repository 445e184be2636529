#pragma once

// What the opportunity card of the home page says for each case of the
// next clean-up opportunity: a plain title, detail and link, or for a review
// the heading, the estimated amount, the preview line and the review button.

#include "model/HomePresentation.h"
#include "model/ScanState.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::app {

struct OpportunityPanelContent {
    enum class Link { none, openCleanUp, moreOptions };

    bool isReview = false;
    std::string title; // the plain title, or the review's heading
    std::optional<std::string> detail;
    Link link = Link::none;
    // Review only.
    std::int64_t totalBytes = 0;
    std::string amount;        // "About 2 GB"
    std::string preview;       // what happens to the selection
    std::string reviewTitle;   // "Review 2 GB…"

    bool operator==(const OpportunityPanelContent&) const = default;
};

// Whether the plan holds another item, besides `besides` (an action id), not
// cleaned since the numbers on screen were measured.
bool hasMoreOptions(const std::vector<PlanItem>& planItems, const std::set<std::string>& cleaned,
                    const std::optional<std::string>& besides);

struct OpportunityPanelInputs {
    HomePresentation::Opportunity opportunity;
    std::vector<PlanItem> selection; // the home selection
    bool hasChosenItems = false;     // the user ticked items on Clean Up
    std::vector<PlanItem> planItems;
    std::set<std::string> cleaned;
    ScanState scanState;
    std::function<std::string(Date)> relativeTime; // "yesterday"
};

OpportunityPanelContent opportunityPanelContent(const OpportunityPanelInputs& in);

// The detail of the checking case, the one line of the card a scan's
// progress changes: "Checked 3 of 40 places · Place 3", then what shows when
// the check finishes ("Getting ready…" before the first report; only the
// second line while no scan runs).
std::string checkingDetail(const ScanState& state);

std::string linkTitle(OpportunityPanelContent::Link link);

} // namespace korvane::app
