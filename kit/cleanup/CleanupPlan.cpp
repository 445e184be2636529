#include "cleanup/CleanupPlan.h"

#include "support/CheckedNumber.h"

namespace korvane {

std::int64_t CleanupPlan::Totals::totalBytes() const
{
    return saturatingAdd(automaticBytes, guidedBytes);
}

std::set<std::string> CleanupPlan::defaultSelection() const
{
    std::set<std::string> selection;
    for (const PlanItem& item : items) {
        if (item.isSelectedByDefault) {
            selection.insert(item.id());
        }
    }
    return selection;
}

CleanupPlan::Totals CleanupPlan::totals(const std::set<std::string>& selected) const
{
    Totals totals;
    for (const PlanItem& item : items) {
        if (!selected.contains(item.id())) {
            continue;
        }
        std::int64_t& sum =
            item.kind == PlanItem::Kind::guided ? totals.guidedBytes : totals.automaticBytes;
        sum = saturatingAdd(sum, item.action.estimatedBytes);
        ++totals.count;
    }
    return totals;
}

} // namespace korvane
