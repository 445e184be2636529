#pragma once

#include "support/Date.h"
#include "vocabulary/DisplayGroup.h"

#include <cstdint>
#include <map>
#include <string>

namespace korvane {

// One point of the storage chart, made from one stored snapshot; identified
// by its date.
struct SeriesPoint {
    Date date;
    std::int64_t usedBytes = 0; // total minus available, never below 0
    std::int64_t systemDataBytes = 0;
    std::map<DisplayGroup, std::int64_t> groupBytes;
    // Recipes skipped for access whose earlier size (above 0) was carried
    // forward, and the sum of those sizes.
    std::int64_t notCheckedCount = 0;
    std::int64_t notCheckedBytes = 0;
    std::map<std::string, std::int64_t> folderBytes; // measured bytes per folder path
    // The snapshot carries system facts. Every group keeps its measured size,
    // as the storage map keeps its blocks, even where they add up to more
    // than usedBytes; by how much is the map's figure (DiskMap::Coverage).
    bool countsAllOfSystemData = false;

    const Date& id() const { return date; }

    bool operator==(const SeriesPoint&) const = default;
};

} // namespace korvane
