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
// measurement explains; with system facts, the System Data that the
// snapshot's own breakdown knows of beyond its recipes is moved from that
// remainder into the System Data group, never more than the remainder holds.
// Places skipped for access whose earlier size was carried forward are
// counted as not checked. Sums saturate.
SeriesPoint point(const TimelineEngine& engine, const StorageSnapshot& snapshot);

// The sizes of the engine's pinned folders in `folders`, leaving out those
// under an unreadable top-level folder.
std::map<std::string, std::int64_t> pinnedFolderBytes(const TimelineEngine& engine,
                                                      const FolderSizes& folders);

} // namespace korvane
