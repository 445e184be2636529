#pragma once

// Each game's changes over a period and its sizes over a time range, from
// the game facts stored with the snapshots: what the games pages show.

#include "records/StorageSnapshot.h"
#include "support/Date.h"
#include "timeline/SystemDataChanges.h"
#include "timeline/SystemDataPoint.h"
#include "timeline/TimeRange.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

struct GamePeriodChange {
    std::int64_t netBytes = 0; // sum of the game's changes (saturating)
    // The change of largest magnitude; of equal ones the earliest.
    std::optional<SystemDataChanges::Step> biggestStep;
    std::vector<SystemDataChanges::Step> steps; // every change, oldest first
    bool likelyUpdate = false;                  // the biggest step was a likely update
    bool installed = false;                     // installed during the period

    bool operator==(const GamePeriodChange&) const = default;
};

// By item id, the changes of each game from the last snapshot dated at or
// before `start` (the first snapshot when all are later) to the newest. Empty
// with fewer than two snapshots or when that base is the newest. Snapshots in
// any order.
std::map<std::string, GamePeriodChange> gamePeriodChanges(std::vector<StorageSnapshot> snapshots,
                                                          Date start);

// By item id, the measured sizes of each game in the snapshots dated at or
// after the range's start before `now` (all for TimeRange::all), oldest
// first. Entries without a size are left out.
std::map<std::string, std::vector<SystemDataPoint>>
gameSizeSeries(std::vector<StorageSnapshot> snapshots, TimeRange range, Date now);

} // namespace korvane
