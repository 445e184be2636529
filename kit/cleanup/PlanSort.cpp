#include "cleanup/PlanSort.h"

#include "support/Localized.h"
#include "vocabulary/SafetyLevel.h"

#include <algorithm>

namespace korvane {

std::string title(PlanSort order)
{
    constexpr std::string_view comment = "Sort order for cleanup suggestions";
    switch (order) {
    case PlanSort::recommended:
        return localized("Recommended", comment);
    case PlanSort::size:
        return localized("Recoverable Size", comment);
    case PlanSort::safety:
        return localized("Safety", comment);
    case PlanSort::age:
        break;
    }
    return localized("Age", comment);
}

std::vector<PlanItem> sorted(std::span<const PlanItem> items, PlanSort order)
{
    // Each comparison says whether `a` goes before `b`; stable_sort keeps the
    // given order of items that compare equal.
    auto largerEstimate = [](const PlanItem& a, const PlanItem& b) {
        return a.action.estimatedBytes > b.action.estimatedBytes;
    };
    std::vector<PlanItem> result(items.begin(), items.end());
    switch (order) {
    case PlanSort::recommended:
        std::ranges::stable_sort(result, [&](const PlanItem& a, const PlanItem& b) {
            if (a.isSelectedByDefault != b.isSelectedByDefault) {
                return a.isSelectedByDefault;
            }
            if (a.priority != b.priority) {
                return a.priority > b.priority;
            }
            return largerEstimate(a, b);
        });
        break;
    case PlanSort::size:
        std::ranges::stable_sort(result, largerEstimate);
        break;
    case PlanSort::safety:
        std::ranges::stable_sort(result, [&](const PlanItem& a, const PlanItem& b) {
            const int rankA = sortRank(a.finding.safety.level);
            const int rankB = sortRank(b.finding.safety.level);
            return rankA != rankB ? rankA < rankB : largerEstimate(a, b);
        });
        break;
    case PlanSort::age:
        std::ranges::stable_sort(result, [&](const PlanItem& a, const PlanItem& b) {
            const std::int64_t ageA = a.ageDays.value_or(-1);
            const std::int64_t ageB = b.ageDays.value_or(-1);
            return ageA != ageB ? ageA > ageB : largerEstimate(a, b);
        });
        break;
    }
    return result;
}

} // namespace korvane
