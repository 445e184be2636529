#pragma once

// What the owner details page shows of one storage owner (an application, a
// developer tool or the system): its growth, findings, recipes, recent
// events, clean-up opportunities and storage alerts, and the page's texts.
// Pure; any thread.

#include "cleanup/CleanupPlan.h"
#include "cleanup/StorageFinding.h"
#include "records/BudgetRule.h"
#include "records/StorageEvent.h"
#include "support/Date.h"
#include "support/TextLocale.h"
#include "timeline/OwnerGrowth.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::app {

struct OwnerSummary {
    std::optional<OwnerGrowth> growth;
    std::vector<StorageFinding> findings;
    std::set<std::string> ruleIDs;
    std::vector<StorageEvent> recentEvents; // newest first, as the model keeps them
    std::vector<PlanItem> opportunities;    // abandoned data last
    std::vector<BudgetRule> alerts;

    static OwnerSummary make(const std::string& ownerID,
                             const std::vector<OwnerGrowth>& ownerGrowth,
                             const std::vector<StorageFinding>& findings,
                             const std::vector<StorageEvent>& events, const CleanupPlan& plan,
                             const std::vector<BudgetRule>& budgets);

    // The growth's name, else the first finding's owner, else "Owner".
    std::string title() const;
    // "Attribution: high" with a growth; none without.
    std::optional<std::string> attribution() const;
    // "Current size", "7 days" and "30 days" with their values.
    struct Figure {
        std::string title;
        std::string value;
        bool operator==(const Figure&) const = default;
    };
    std::vector<Figure> figures() const;
    // The events listed: the first five.
    std::vector<StorageEvent> listedEvents() const;
};

// An event's time in a row: day, abbreviated month, hour and minute, with
// the year when it is not the year of `now`.
std::string ownerEventTimestamp(Date date, Date now, const TextLocale& locale);

} // namespace korvane::app
