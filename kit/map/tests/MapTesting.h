#pragma once

// Builders for the map's tests: maps and their period changes, over the
// history builders every area shares.

#include "map/DiskMap.h"
#include "testing/HistoryBuilders.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace korvane::maptest {

using namespace korvane::testing;

inline std::string groupTitle(DisplayGroup group)
{
    return "Group " + std::string(rawValue(group));
}

inline std::string ruleTitle(const std::string& id)
{
    return "Recipe " + id;
}

// Period changes from `base` with the given recipe changes and used-space change.
inline DiskMap::PeriodChanges changes(StorageSnapshot base,
                                      std::map<std::string, std::int64_t> rules = {},
                                      std::int64_t used = 0, std::int64_t systemData = 0)
{
    return DiskMap::PeriodChanges{std::move(base), std::move(rules), systemData, used, {}};
}

// A map of `latest` with the changes given (none: no baseline).
inline DiskMap map(StorageSnapshot latest,
                   std::optional<DiskMap::PeriodChanges> periodChanges = std::nullopt,
                   std::vector<ClassificationRule> rules = {},
                   std::vector<StorageSnapshot> history = {})
{
    std::map<Date, std::int64_t> systemDataShown;
    systemDataShown[latest.date] = 0;
    if (periodChanges) {
        systemDataShown[periodChanges->base.date] = 0;
    }
    return DiskMap(std::move(latest), std::move(history), TimelineEngine(rules), groupTitle,
                   ruleTitle, std::move(periodChanges), std::move(systemDataShown));
}

inline std::vector<std::string> ids(const std::vector<MapBlock>& blocks)
{
    std::vector<std::string> result;
    for (const auto& block : blocks) {
        result.push_back(block.id);
    }
    return result;
}

inline const MapBlock* find(const std::vector<MapBlock>& blocks, const std::string& id)
{
    for (const auto& block : blocks) {
        if (block.id == id) {
            return &block;
        }
    }
    return nullptr;
}

} // namespace korvane::maptest
