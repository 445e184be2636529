#pragma once

// Which rows of a dated history thinning removes. Shared by snapshots (one
// group) and drive scans (one group per drive).
//
// A row younger than 30 days always survives. Older rows are bucketed per
// group: between 30 and 365 days old by UTC day, older by seven-day period
// counted from 1 January 1970 00:00 UTC (a Thursday); day and week periods
// never share a key. One row survives per bucket: the newest readable one,
// or, when none of the bucket's rows can be read, the newest. So a damaged
// row never costs a period its readable survivor. Ages are measured from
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
    std::string group;    // rows of different groups never thin each other
    double date = 0;      // seconds since 1970
    bool readable = true; // its record decodes
};

// `rows` in ascending date order (equal dates in storage order; the later one
// counts as newer). Returns the ids to delete, in ascending date order.
std::vector<std::int64_t> rowsToThin(const std::vector<DatedRow>& rows, Date now);

} // namespace korvane::internal
