#pragma once

// The storage chart's points: which stored snapshots become points for a time
// range, and what one point holds.

#include "records/FolderSizes.h"
#include "records/StorageSnapshot.h"
#include "support/Date.h"
#include "timeline/SeriesPoint.h"
#include "timeline/TimeRange.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane {

struct TimelineEngine;

// The points of the snapshots (any order) dated at or after `range`'s start
// before `now` (all of them for TimeRange::all), oldest first. With more of
// them than `maxPoints`, positions 0, s, 2s, ... below their count n are
// sampled with the stride s = n / maxPoints (truncated to indices); the
// newest snapshot of the range is always the last point, so a sampled series
// holds at most maxPoints + 1 points. A `maxPoints` below 1 samples nothing
// but that newest snapshot. Points exist only at snapshot dates.
std::vector<SeriesPoint> series(const TimelineEngine& engine,
                                std::span<const StorageSnapshot> snapshots, TimeRange range,
                                Date now, std::int64_t maxPoints);

// One snapshot's point. The unclassified group is the used space no
// measurement explains; with system facts, System Data is the snapshot's
// breakdown's shown total (with `appData` as its app-data size, none: the
// sum of its recipes), its part beyond the recipes taken out of that
// remainder as far as the remainder goes and never cut to fit it: what the
// groups then add up to beyond the used space is the point's excess.
// Places skipped for access whose earlier size was carried forward are
// counted as not checked. Sums saturate. The series gives each point the
// app-data size System Data's breakdown works out over the history.
SeriesPoint point(const TimelineEngine& engine, const StorageSnapshot& snapshot,
                  std::optional<std::int64_t> appData = std::nullopt);

// The sizes of the engine's pinned folders in `folders`, leaving out those
// under an unreadable top-level folder.
std::map<std::string, std::int64_t> pinnedFolderBytes(const TimelineEngine& engine,
                                                      const FolderSizes& folders);

} // namespace korvane
