#pragma once

// How each part of System Data changed over a period, summed from the changes
// between consecutive stored snapshots; which changes are only likely.

#include "records/StorageSnapshot.h"
#include "support/Date.h"
#include "timeline/SystemDataBreakdown.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace korvane {

struct TimelineEngine;

struct SystemDataChanges {
    struct Step {
        std::int64_t bytes = 0; // signed change
        Date date;              // the newer snapshot's date

        bool operator==(const Step&) const = default;
    };

    struct PartChange {
        SystemDataBreakdown::PartID id = SystemDataBreakdown::PartID::notExplained;
        std::int64_t netBytes = 0;       // sum of the steps; may be 0 or negative
        std::optional<Step> biggestStep; // the first of the largest magnitude
        std::vector<Step> steps;         // the non-zero steps, oldest first
        bool isLikely = false;           // worked out from purgeable space (backup snapshots)

        bool operator==(const PartChange&) const = default;
    };

    std::map<SystemDataBreakdown::PartID, PartChange> parts;
    // The change of the System Data total; absent when no two usable
    // snapshots were compared or the newest one's total is not usable.
    std::optional<std::int64_t> totalBytes;
    // The change of System Data as every page shows it
    // (SystemDataBreakdown::shownTotal(): the named parts where the system's
    // places were measured, else the total), compared between the same
    // snapshots as totalBytes and absent when it is. The one growth figure of
    // the map, What Changed and the System Data page.
    std::optional<std::int64_t> shownBytes;
    // The summed changes of the parts that are neither likely nor notExplained.
    std::int64_t namedBytes = 0;
    std::optional<Date> since; // the snapshot the period starts from

    // The changes from the newest snapshot at or before `since` (the oldest
    // when every one is newer) to the newest, for snapshots in any order.
    static SystemDataChanges make(std::span<const StorageSnapshot> snapshots, Date since,
                                  const TimelineEngine& engine);

    // The change of one part; null when it had none.
    const PartChange* change(SystemDataBreakdown::PartID id) const;

    // Adds one step of `bytes` at `date` to part `id`, creating its entry with
    // `isLikely` when there is none. A step of 0 creates the entry but adds no
    // step. Sums saturate.
    void record(SystemDataBreakdown::PartID id, std::int64_t bytes, Date date, bool isLikely);

    bool operator==(const SystemDataChanges&) const = default;
};

} // namespace korvane
