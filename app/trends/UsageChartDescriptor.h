#pragma once

// What assistive technology reads of the Storage Trends chart instead of the
// drawing: a title, a spoken summary of the period, and one series of values
// per line or band. The chart widget takes the title as its accessible name
// and the summary as its description. Pure; any thread.

#include "model/TimelineMetric.h"
#include "timeline/SeriesPoint.h"
#include "trends/TrendsPresentation.h"
#include "vocabulary/DisplayGroup.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane::app {

struct UsageChartDescriptor {
    struct Series {
        std::string name;
        std::vector<double> values; // gigabytes, one per point
        bool operator==(const Series&) const = default;
    };

    TimelineMetric metric;
    std::vector<SeriesPoint> points;
    std::vector<DisplayGroup> groups;
    std::string rangeText;
    std::optional<DateInterval> interval;
    std::optional<std::map<std::string, std::string>> labels;

    std::string title() const;
    std::string summary() const;
    std::string periodSentence() const;
    std::vector<Series> series() const;
    // "12 gigabytes" (fraction dropped), or a folder's size.
    std::string sizeText(double gigabytes) const;
};

} // namespace korvane::app
