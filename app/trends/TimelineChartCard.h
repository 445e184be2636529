#pragma once

// The values and rules of the Storage Trends chart card, apart from any
// widget: the vertical scale, the stacked areas, what the pointer is over,
// clicks, which callout shows and where it opens. Positions come from a
// mapping between dates and horizontal positions in the plot area (the
// chart's, or a test's), so every decision is testable without a chart.
//
// Main thread (it is view state); nothing here touches Qt.

#include "model/TimelineMetric.h"
#include "support/Date.h"
#include "support/TextLocale.h"
#include "timeline/SeriesPoint.h"
#include "trends/TrendsPresentation.h"
#include "vocabulary/DisplayGroup.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvane::app {

// Dates to horizontal positions in the plot area (points from its leading
// edge) and back; none where the chart cannot place the value.
struct ChartProxy {
    std::function<std::optional<double>(Date)> position;
    std::function<std::optional<Date>(double)> date;
};

struct TimelineChartCard {
    // What the pointer is over: a marker (its id) or the scan of a date.
    struct Hover {
        enum class Kind { marker, scan };
        Kind kind = Kind::scan;
        std::string markerID; // marker only
        Date date;            // scan only

        static Hover marker(std::string id) { return {Kind::marker, std::move(id), {}}; }
        static Hover scan(Date date) { return {Kind::scan, {}, date}; }
        bool operator==(const Hover&) const = default;
    };

    // One band of the stacked areas at one date.
    struct Stacked {
        Date date;
        DisplayGroup group = DisplayGroup::unclassified;
        double gigabytes = 0;
        // "<group>-<seconds since 1970, shortest round-trip text, with a point>"
        std::string identity() const;
        bool operator==(const Stacked&) const = default;
    };

    enum class Alignment { leading, trailing };

    struct Callout {
        Date date; // where it is anchored
        // A marker and its companions of the same day, or one scan.
        std::variant<std::vector<TrendsMarker>, SeriesPoint> content;
        Alignment alignment = Alignment::leading;
        bool operator==(const Callout&) const = default;
    };

    // In gigabytes: the vertical domain runs from lower to top; the series
    // stay at or below upper; the band above holds the clean-up glyphs and
    // the callout's anchor.
    struct Scale {
        double lower = 0;
        double upper = 1;
        double top = 1.14;
        double bandMiddle() const { return upper + (top - upper) * 0.5; }
        bool operator==(const Scale&) const = default;
    };

    TimelineMetric metric;
    std::vector<SeriesPoint> points; // oldest first
    std::vector<DisplayGroup> visibleGroups;
    std::vector<TrendsMarker> markers;       // drawn on the chart, newest first
    std::vector<TrendsMarker> legendMarkers; // decide the legend's marker swatches
    DateInterval interval;
    std::string rangeText;
    std::optional<std::map<std::string, std::string>> labels;
    std::optional<std::string> selectedMarkerID;
    std::optional<Hover> hover;
    bool showsSystemData = false;
    TextLocale locale; // the calendar of "same day"

    static Scale scale(const TimelineMetric& metric, const std::vector<SeriesPoint>& points,
                       const std::vector<DisplayGroup>& visibleGroups, bool showsSystemData);
    Scale scale() const { return scale(metric, points, visibleGroups, showsSystemData); }
    // The values the vertical axis labels: steps of 1, 2 or 5 × 10^n from the
    // bottom of the domain up to `upper` (never in the band above it).
    // Used space and categories label whole gigabytes only.
    static std::vector<double> axisValues(const Scale& scale, const TimelineMetric& metric);
    // "12 GB" (whole gigabytes, fraction dropped) or, for a folder, the size.
    static std::string axisValueText(double gigabytes, const TimelineMetric& metric);
    // "The scale starts at ..." when lower is above 0 and the metric is not
    // stacked; else none.
    static std::optional<std::string> scaleNote(const Scale& scale, const TimelineMetric& metric);

    std::vector<Stacked> stackedEntries() const;
    bool isEmphasized(const TrendsMarker& marker) const;
    // The series' height at a date: the nearest point's used bytes, stack top
    // or folder size, in gigabytes; 0 without points.
    double seriesValue(Date date) const;

    // The nearest marker within 8 points of x (the earlier in `markers` of
    // equal distances); none.
    const TrendsMarker* marker(double x, const ChartProxy& proxy) const;
    // The point nearest in time (the earlier of equal distances); none
    // without points.
    const SeriesPoint* nearestPoint(Date date) const;
    // A marker under x, else the scan nearest the date at x; none.
    std::optional<Hover> hoverAt(double x, const ChartProxy& proxy) const;
    // Stores `value` when it differs from `hover`; whether it did.
    bool setHover(std::optional<Hover> value);
    // A click: selects the marker under x, deselects it when it was selected,
    // clears the selection over empty space.
    void select(double x, const ChartProxy& proxy);
    // The callout of a marker: it, then the other markers of its calendar day
    // from the earliest to the latest; none for an unknown id.
    std::optional<Callout> callout(const std::string& markerID) const;
    // Leading before the middle of the interval, trailing from it on.
    Alignment alignment(Date date) const;
    // The hovered marker's or scan's callout; with nothing hovered, the
    // selected marker's; none.
    std::optional<Callout> currentCallout() const;

    // Where a callout of `width` × `height` opens for an anchor at (x, y): at
    // the anchor's x (leading) or ending there (trailing), 14 below it, then
    // moved inside the plot area (left, top, right, bottom) where it fits.
    struct Origin {
        double left = 0;
        double top = 0;
        bool operator==(const Origin&) const = default;
    };
    static Origin calloutOrigin(Alignment alignment, double anchorX, double anchorY, double width,
                                double height, double plotLeft, double plotTop, double plotRight,
                                double plotBottom);
};

} // namespace korvane::app
