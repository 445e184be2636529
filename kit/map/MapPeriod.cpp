#include "map/MapPeriod.h"

#include <algorithm>
#include <vector>

namespace korvane {

namespace {

constexpr double weekSeconds = 604'800;

} // namespace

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
    std::stable_sort(
        earlier.begin(), earlier.end(),
        [](const StorageSnapshot* a, const StorageSnapshot* b) { return a->date < b->date; });
    if (period == MapPeriod::sinceLastScan) {
        return *earlier.back();
    }
    const Date weekMark = latest.date.addingSeconds(-weekSeconds);
    for (auto it = earlier.rbegin(); it != earlier.rend(); ++it) {
        if ((*it)->date <= weekMark) {
            return **it;
        }
    }
    return *earlier.front();
}

} // namespace korvane
