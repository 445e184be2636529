#pragma once

#include "cleanup/PlanItem.h"
#include "support/Date.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace korvane {

// The offered clean-ups of one classification, and the findings shown without
// an offer. Rebuilt from the findings; never stored.
struct CleanupPlan {
    struct Totals {
        std::int64_t automaticBytes = 0;
        std::int64_t guidedBytes = 0;
        std::int64_t count = 0;

        std::int64_t totalBytes() const;

        bool operator==(const Totals&) const = default;
    };

    // The moment the empty plan is dated: 0001-01-01 00:00:00 UTC.
    static constexpr Date distantPast = Date::fromSecondsSince1970(-62'135'596'800.0);

    std::vector<PlanItem> items;           // in the planner's order
    std::vector<ExcludedFinding> excluded; // in finding order
    Date generatedAt;

    // No items, no exclusions, made at the distant past: the plan a model
    // starts with.
    static CleanupPlan empty() { return CleanupPlan{{}, {}, distantPast}; }

    // The action ids of the items selected by default.
    std::set<std::string> defaultSelection() const;
    // What the items whose action ids are in `selected` add up to; ids that
    // name no item count nothing. Sums saturate.
    Totals totals(const std::set<std::string>& selected) const;

    bool operator==(const CleanupPlan&) const = default;
};

} // namespace korvane
