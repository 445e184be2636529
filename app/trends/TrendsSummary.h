#pragma once

// The reading of the period above the Storage Trends chart: the size at the
// latest scan, the change over the period and the biggest step between two
// scans, and the one plain sentence chosen from them. Pure; any thread.

#include "support/Date.h"
#include "support/TextLocale.h"
#include "timeline/SeriesPoint.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::app::TrendsSummary {

struct Step {
    std::int64_t bytes = 0; // signed
    Date date;              // of the later of the two scans
    bool operator==(const Step&) const = default;
};

struct Figures {
    std::int64_t now = 0;
    std::int64_t change = 0;
    std::optional<Step> biggest; // none when no two consecutive values differ
    bool operator==(const Figures&) const = default;
};

// The figures of the used bytes, or (with a folder) of the points that
// measured the folder; none with fewer than two values. Of steps of equal
// magnitude the earlier counts.
std::optional<Figures> figures(const std::vector<SeriesPoint>& points,
                               const std::optional<std::string>& folderPath);

// The takeaway: grew, shrank or held steady (1 GB on the change decides),
// with a second sentence about the biggest step when it went the same way.
std::string takeaway(const Figures& figures, bool isFolder, const TextLocale& locale);

// "Tuesday, December 16": the step's date in the takeaway.
std::string stepDateText(Date date, const TextLocale& locale);

struct Tile {
    std::string title;
    std::string value;
    std::optional<std::string> caption;
    bool operator==(const Tile&) const = default;
};
// "Now", "Change in this period" and, with a biggest step, "Biggest change".
std::vector<Tile> figureTiles(const Figures& figures, const TextLocale& locale);

} // namespace korvane::app::TrendsSummary
