#include "map/MapPeriod.h"

#include "timeline/TimeRange.h"
#include "timeline/TimelineOrder.h"

#include <algorithm>
#include <vector>

namespace korvane {

std::optional<StorageSnapshot> baseSnapshot(MapPeriod period, const StorageSnapshot& latest,
                                            std::span<const StorageSnapshot> history)
{
    std::vector<const StorageSnapshot*> earlier;
    for (const StorageSnapshot& snapshot : history) {
        if (snapshot.date < latest.date) {
            earlier.push_back(&snapshot);
        }
    }
    if (earlier.empty()) {
        return std::nullopt;
    }
    sortByDate(earlier);
    if (period == MapPeriod::sinceLastScan) {
        return *earlier.back();
    }
    const Date weekMark = startDate(TimeRange::week, latest.date).value();
    for (auto it = earlier.rbegin(); it != earlier.rend(); ++it) {
        if ((*it)->date <= weekMark) {
            return **it;
        }
    }
    return *earlier.front();
}

} // namespace korvane
