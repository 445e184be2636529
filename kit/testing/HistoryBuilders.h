/*
 * Builds history records from a few arguments and leaves other fields at their defaults. Owner ids
 * and names are derived from the rule id in the same way by rule and measurement, so records made
 * for the same id agree. found builds on measurement, and snapshot files measurements under their
 * rule ids.
 */
#pragma once

// Small builders of recipes, measurements, snapshots and folder sizes with
// only the fields a test cares about, for the areas that work on the history.

#include "recipes/ClassificationRule.h"
#include "records/FolderSizes.h"
#include "records/StorageSnapshot.h"
#include "support/Date.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace korvane::testing {

// Decimal units, not powers of 1024; day and start are in seconds, to be added together and passed
// to at or snapshot.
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
    // Reads value.id because id has just been moved from.
    value.title = "Title of " + value.id;
    value.owner.id = "owner." + value.id;
    value.owner.name = "Owner of " + value.id;
    value.category = category;
    value.paths = std::move(paths);
    value.probe = probe;
    return value;
}

inline RuleMeasurement measurement(std::string id, StorageCategory category, std::int64_t bytes,
                                   bool carried = false)
{
    RuleMeasurement value;
    value.ruleID = std::move(id);
    value.category = category;
    value.ownerID = "owner." + value.ruleID;
    value.ownerName = "Owner of " + value.ruleID;
    value.logicalBytes = bytes;
    value.allocatedBytes = bytes;
    value.isCarriedForward = carried;
    return value;
}

// A measurement whose items lie at `places` (home-relative), of their bytes
// in all.
inline RuleMeasurement found(std::string id, StorageCategory category,
                             std::map<std::string, std::int64_t> places)
{
    std::int64_t bytes = 0;
    // The sum has to be taken before places is moved into foundIn. Places of 3 and 4 bytes give a
    // measurement of 7; no places give 0.
    for (const auto& [path, size] : places) {
        bytes += size;
    }
    RuleMeasurement value = measurement(std::move(id), category, bytes);
    value.foundIn = ItemPlaces(std::move(places));
    return value;
}

// A snapshot at `seconds` of a 1 TB disk with `usedBytes` in use and nothing
// purgeable.
inline StorageSnapshot snapshot(double seconds, std::int64_t usedBytes = 500 * GB,
                                std::initializer_list<RuleMeasurement> measurements = {},
                                std::int64_t id = 0)
{
    StorageSnapshot value;
    value.id = id;
    value.date = at(seconds);
    value.volume.name = "Macintosh HD";
    value.volume.totalBytes = 1'000 * GB;
    // With the default 500 GB in use, 500 GB remain available. The two fields below repeat that
    // figure, which is what leaves nothing purgeable.
    value.volume.availableBytes = value.volume.totalBytes - usedBytes;
    value.volume.importantAvailableBytes = value.volume.availableBytes;
    value.volume.opportunisticAvailableBytes = value.volume.availableBytes;
    for (const RuleMeasurement& m : measurements) {
        // Of two measurements with the same rule id, the later replaces the earlier.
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

} // namespace korvane::testing
