#pragma once

// What assistive technology reads of the Storage Trends chart instead of the
// drawing: a title, a spoken summary of the period, a date axis, a size axis
// and one series of values per line or band, each value spoken as a date and
// a size. The chart's accessible element takes the title as its name and the
// summary as its description, and gives each axis, series and point its own
// child. Pure; any thread.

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

    // A numeric axis: its title and the values at its two ends.
    struct Axis {
        std::string title;
        double lower = 0;
        double upper = 1;
        bool operator==(const Axis&) const = default;
    };
    // One value of a series: the scan's date in seconds since 1970 and the
    // value in gigabytes.
    struct DataPoint {
        double x = 0;
        double y = 0;
        bool operator==(const DataPoint&) const = default;
    };

    std::string title() const;
    std::string summary() const;
    std::string periodSentence() const;
    std::vector<Series> series() const;
    // "12 gigabytes" (fraction dropped), or a folder's size.
    std::string sizeText(double gigabytes) const;
    // The date at `secondsSince1970` in the abbreviated date style, no time.
    std::string dateText(double secondsSince1970) const;

    // "Date", over the interval (else the scans' dates, else 0 to 1), never
    // shorter than a second.
    Axis xAxis() const;
    // "Used storage" from 0 to the largest value and at least 1 GB (a stacked
    // chart's largest band top), or "Size" from 0 to at least 1 MB for a folder.
    Axis yAxis() const;
    // The points of one series: each scan's date with the series' value at
    // the same index, as far as the shorter of the two lists.
    std::vector<DataPoint> dataPoints(const Series& series) const;
    // The span of an axis as spoken: "3 Oct 2025 to 16 Dec 2025", "0
    // gigabytes to 120 gigabytes".
    std::string axisRangeText(const Axis& axis, bool isDateAxis) const;

    bool operator==(const UsageChartDescriptor&) const = default;
};

} // namespace korvane::app
