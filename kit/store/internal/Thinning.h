#pragma once

// Which rows of a dated history thinning removes. Shared by snapshots (one
// group) and drive scans (one group per drive).
//
// Walking from the newest row to the oldest, a row survives when it is younger
// than 30 days; between 30 and 365 days old it survives when it is the first
// (newest) of its group on its UTC day; older, when it is the first of its
// group in its seven-day period counted from 1 January 1970 00:00 UTC (a
// Thursday). Day and week periods never share a key. Ages are measured from
// `now`, so a row exactly 30 days old is bucketed by day and one exactly 365
// days old by week.

#include "support/Date.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::internal {

inline constexpr double thinningKeepAllSeconds = 2'592'000; // 30 days
inline constexpr double thinningDailySeconds = 31'536'000;  // 365 days
inline constexpr double secondsPerDay = 86'400;
inline constexpr double secondsPerWeek = 604'800;

struct DatedRow {
    std::int64_t id = 0;
    std::string group; // rows of different groups never thin each other
    double date = 0;   // seconds since 1970
};

// `rows` in ascending date order (equal dates in storage order; the later one
// counts as newer). Returns the ids to delete, in ascending date order.
std::vector<std::int64_t> rowsToThin(const std::vector<DatedRow>& rows, Date now);

} // namespace korvane::internal
