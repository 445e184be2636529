#pragma once

// Whether data that a clean-up removed has come back, judged from the stored
// snapshots against the regrowth watches started after clean-ups.

#include "records/OSUpdateRecord.h"
#include "records/RegrowthFinding.h"
#include "records/RegrowthWatch.h"
#include "records/StorageSnapshot.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace korvane {

// How much a watched recipe must grow over its baseline to count as back:
// 500,000,000 bytes, or a quarter of what was removed (integer division) when
// 2,000,000,000 bytes or more were removed.
std::int64_t regrowthTolerance(std::int64_t removedBytes);

// The watches that still count, in their given order: per recipe only the
// newest watch (the later cleanupDate, then the later createdAt; the first met
// of equal ones), and only while it is watching. An ignored newest watch
// silences the older watches of its recipe too.
std::vector<RegrowthWatch> activeWatches(std::span<const RegrowthWatch> watches);

// The return of `watch`'s recipe, judged from `snapshots` (oldest first). The
// baseline is the first measured size within 86,400 s after the clean-up, else
// the last measured size at or before it less what was removed (not below 0),
// else 0. The return is the first measured size after the clean-up that is at
// least the tolerance above the baseline. Carried-forward sizes are never
// measurements. None for an ignored watch or a recipe that has not come back.
std::optional<RegrowthFinding> regrowthFinding(const RegrowthWatch& watch,
                                               std::span<const StorageSnapshot> snapshots,
                                               std::span<const OSUpdateRecord> updates);

// The findings of the active watches, in their order; `snapshots` in any order.
std::vector<RegrowthFinding> regrowth(std::span<const RegrowthWatch> watches,
                                      std::span<const StorageSnapshot> snapshots,
                                      std::span<const OSUpdateRecord> updates);

} // namespace korvane
