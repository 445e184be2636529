#include "model/CleanupFlow.h"

#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"

#include <algorithm>

namespace korvane::app {

CleanupFlow CleanupFlow::review(std::vector<PlanItem> items)
{
    CleanupFlow flow;
    flow.id = Uuid::random();
    flow.items = std::move(items);
    return flow;
}

std::vector<PlanItem> CleanupFlow::automaticItems() const
{
    std::vector<PlanItem> result;
    std::ranges::copy_if(items, std::back_inserter(result), [](const PlanItem& item) {
        return item.kind == PlanItem::Kind::automatic;
    });
    return result;
}

std::vector<PlanItem> CleanupFlow::guidedItems() const
{
    std::vector<PlanItem> result;
    std::ranges::copy_if(items, std::back_inserter(result),
                         [](const PlanItem& item) { return item.kind == PlanItem::Kind::guided; });
    return result;
}

bool CleanupFlow::hasPermanentItems() const
{
    return std::ranges::any_of(items, [](const PlanItem& item) {
        return item.kind == PlanItem::Kind::automatic && item.action.isPermanent();
    });
}

std::int64_t CleanupFlow::guidedBytes() const
{
    std::int64_t total = 0;
    for (const PlanItem& item : items) {
        if (item.kind == PlanItem::Kind::guided) {
            total = saturatingAdd(total, item.action.estimatedBytes);
        }
    }
    return total;
}

std::string CleanupFlow::confirmButtonTitle() const
{
    std::int64_t trashCount = 0;
    std::int64_t automaticBytes = 0;
    for (const PlanItem& item : items) {
        if (item.kind != PlanItem::Kind::automatic) {
            continue;
        }
        automaticBytes = saturatingAdd(automaticBytes, item.action.estimatedBytes);
        if (item.action.mechanism == CleanupMechanism::trash) {
            ++trashCount;
        }
    }
    const bool permanent = hasPermanentItems();
    if (permanent && trashCount == 0) {
        return localized("Remove %@", "Confirm button in the cleanup sheet; the value is a size",
                         {ByteFormat::string(automaticBytes)});
    }
    if (permanent) {
        return localizedPlural("Move %lld Item to Trash and Remove Simulators",
                               "Move %lld Items to Trash and Remove Simulators", trashCount,
                               "Confirm button in the cleanup sheet");
    }
    return localizedPlural("Move %lld Item to Trash", "Move %lld Items to Trash", trashCount,
                           "Confirm button in the cleanup sheet");
}

} // namespace korvane::app
