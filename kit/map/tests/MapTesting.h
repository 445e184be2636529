#pragma once

// Small builders for the map's tests: recipes, measurements, snapshots and
// maps with only the fields a test cares about.

#include "map/DiskMap.h"
#include "recipes/ClassificationRule.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace korvane::maptest {

constexpr std::int64_t MB = 1'000'000;
constexpr std::int64_t GB = 1'000'000'000;
constexpr double day = 86'400;
// 2023-11-14 22:13:20 UTC, a Tuesday.
constexpr double start = 1'700'000'000;

inline Date at(double seconds)
{
    return Date::fromSecondsSince1970(seconds);
}

inline ClassificationRule rule(std::string id, StorageCategory category,
                               std::vector<std::string> paths = {},
                               ProbeKind probe = ProbeKind::directorySize)
{
    ClassificationRule value;
    value.id = std::move(id);
    value.title = "Title of " + value.id;
    value.owner.id = "owner." + value.id;
    value.owner.name = "Owner of " + value.id;
    value.category = category;
    value.paths = std::move(paths);
    value.probe = probe;
    return value;
}

inline RuleMeasurement measurement(std::string id, StorageCategory category, std::int64_t bytes)
{
    RuleMeasurement value;
    value.ruleID = std::move(id);
    value.category = category;
    value.logicalBytes = bytes;
    value.allocatedBytes = bytes;
    return value;
}

// A snapshot at `seconds` of a 1 TB disk with `usedBytes` in use.
inline StorageSnapshot snapshot(double seconds, std::int64_t usedBytes = 500 * GB,
                                std::initializer_list<RuleMeasurement> measurements = {},
                                std::int64_t id = 0)
{
    StorageSnapshot value;
    value.id = id;
    value.date = at(seconds);
    value.volume.totalBytes = 1'000 * GB;
    value.volume.availableBytes = value.volume.totalBytes - usedBytes;
    value.volume.importantAvailableBytes = value.volume.availableBytes;
    for (const RuleMeasurement& m : measurements) {
        value.measurements[m.ruleID] = m;
    }
    return value;
}

inline FolderSizes folders(std::map<std::string, std::int64_t> bytes,
                           std::vector<std::string> unreadable = {})
{
    FolderSizes value;
    value.bytes = std::move(bytes);
    value.unreadable = std::move(unreadable);
    return value;
}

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
