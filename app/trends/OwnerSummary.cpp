#include "trends/OwnerSummary.h"

#include "support/Localized.h"
#include "support/TextCompare.h"
#include "text/ByteFormat.h"
#include "trends/internal/TrendsDates.h"

#include <algorithm>
#include <cstdint>

namespace korvane::app {

OwnerSummary OwnerSummary::make(const std::string& ownerID,
                                const std::vector<OwnerGrowth>& ownerGrowth,
                                const std::vector<StorageFinding>& findings,
                                const std::vector<StorageEvent>& events, const CleanupPlan& plan,
                                const std::vector<BudgetRule>& budgets)
{
    OwnerSummary out;
    if (const auto found = std::ranges::find(ownerGrowth, ownerID, &OwnerGrowth::ownerID);
        found != ownerGrowth.end())
        out.growth = *found;
    for (const StorageFinding& finding : findings)
        if (finding.rule.owner.id == ownerID || finding.owner.id == ownerID)
            out.findings.push_back(finding);
    if (out.growth)
        out.ruleIDs.insert(out.growth->ruleIDs.begin(), out.growth->ruleIDs.end());
    else
        for (const StorageFinding& finding : out.findings)
            out.ruleIDs.insert(finding.rule.id);
    for (const StorageEvent& event : events) {
        const bool sharesRule = std::ranges::any_of(
            event.ruleIDs, [&](const std::string& id) { return out.ruleIDs.contains(id); });
        if (sharesRule || std::ranges::find(event.ownerIDs, ownerID) != event.ownerIDs.end())
            out.recentEvents.push_back(event);
    }
    for (bool abandoned : {false, true})
        for (const PlanItem& item : plan.items)
            if (out.ruleIDs.contains(item.finding.rule.id) &&
                item.hasOrphanAssessment() == abandoned)
                out.opportunities.push_back(item);
    for (const BudgetRule& alert : budgets) {
        const auto& target = alert.target.value;
        if (const auto* rule = std::get_if<BudgetRule::Target::Rule>(&target);
            rule && out.ruleIDs.contains(rule->id))
            out.alerts.push_back(alert);
        else if (const auto* owner = std::get_if<BudgetRule::Target::Owner>(&target);
                 owner && owner->id == ownerID)
            out.alerts.push_back(alert);
    }
    return out;
}

std::string OwnerSummary::title() const
{
    if (growth)
        return growth->name;
    if (!findings.empty())
        return findings.front().owner.name;
    return localized("Owner", "Fallback heading for an app or tool that owns some storage");
}

std::optional<std::string> OwnerSummary::attribution() const
{
    if (!growth)
        return std::nullopt;
    return localized("Attribution: %@", "Owner page: how sure the attribution is",
                     {TextCompare::caseFolded(korvane::title(growth->confidence))});
}

std::vector<OwnerSummary::Figure> OwnerSummary::figures() const
{
    std::int64_t current = 0;
    if (growth) {
        current = growth->currentBytes;
    } else {
        for (const StorageFinding& finding : findings)
            if (__builtin_add_overflow(current, finding.allocatedBytes(), &current))
                current = INT64_MAX; // sums saturate
    }
    const std::string none = "\u2014";
    return {
        {localized("Current size", "Owner page: the owner's size now"),
         ByteFormat::string(current)},
        {localized("7 days", "Growth over the last 7 days"),
         growth ? ByteFormat::signed_(growth->growth7d) : none},
        {localized("30 days", "Growth over the last 30 days"),
         growth ? ByteFormat::signed_(growth->growth30d) : none},
    };
}

std::vector<StorageEvent> OwnerSummary::listedEvents() const
{
    return {recentEvents.begin(),
            recentEvents.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                       recentEvents.size(), 5))};
}

std::string ownerEventTimestamp(Date date, Date now, const TextLocale& locale)
{
    return TrendsDates::format(date, TrendsDates::sameYear(date, now, locale) ? u"dMMMjm"
                                                                              : u"dMMMyjm",
                               locale);
}

} // namespace korvane::app
