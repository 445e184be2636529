#pragma once

// What the Storage Trends page shows, computed from the model's values in one
// pass: the effective metric, the period's points and markers, the chart's
// span and its text, the visible categories, and which content stands under
// the header. Pure; any thread.

#include "model/TimelineMetric.h"
#include "records/CleanupReceipt.h"
#include "records/OperationRecord.h"
#include "records/StorageEvent.h"
#include "records/StorageSnapshot.h"
#include "support/Date.h"
#include "support/TextLocale.h"
#include "timeline/SeriesPoint.h"
#include "timeline/TimeRange.h"
#include "trends/TrendsPresentation.h"
#include "vocabulary/DisplayGroup.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {
struct TimelineEngine;
}

namespace korvane::app::TrendsPage {

using Labels = std::optional<std::map<std::string, std::string>>;

// The user default that keeps the chosen period, and its default.
inline constexpr std::string_view rangeKey = "KorvaneTimelineRange";
inline constexpr std::string_view defaultRange = "month";
// The user default of the chart's "Compare with System Data".
inline constexpr std::string_view showsSystemDataKey = "KorvaneTrendsShowsSystemData";
inline constexpr std::int64_t seriesLimit = 180;

// "Total Used", "By Category" or the folder's display name.
std::string metricTitle(const TimelineMetric& metric, const Labels& labels);
// A folder no longer kept an eye on counts as used space.
TimelineMetric effectiveMetric(const TimelineMetric& metric,
                               const std::vector<std::string>& pinnedFolders);
// The newest snapshot's folder labels; none.
Labels folderLabels(const std::vector<StorageSnapshot>& snapshots);
// The period of a stored text; anything unknown reads as a month.
TimeRange range(std::string_view raw);
// Whether the text is one of the four periods (the picker marks none else).
bool isKnownRange(std::string_view raw);

struct Inputs {
    const TimelineEngine* engine = nullptr;
    const std::vector<StorageSnapshot>* snapshots = nullptr; // oldest first
    const std::vector<StorageEvent>* events = nullptr;
    const std::vector<CleanupReceipt>* receipts = nullptr;
    const std::vector<OperationRecord>* operations = nullptr;
    std::string search;
    TimelineMetric metric;
    std::vector<std::string> pinnedFolders;
    std::string rangeRaw{defaultRange};
    std::set<DisplayGroup> hiddenGroups;
    Date now;
    TextLocale locale;
};

enum class Content { needsScans, chart, folderEmpty, periodEmpty };

struct Values {
    TimelineMetric metric; // effective
    TimeRange range = TimeRange::month;
    std::vector<SeriesPoint> points;
    std::vector<TrendsMarker> markers;      // searched; the events list
    std::vector<TrendsMarker> allMarkers;   // not searched; legend and span
    std::vector<TrendsMarker> chartMarkers; // searched, routine System Data left out
    std::optional<DateInterval> interval;
    std::optional<std::string> rangeText;
    std::vector<DisplayGroup> visibleGroups;
    Labels labels;
    std::optional<std::string> folderPath; // of a folder metric
    Content content = Content::needsScans;
    // The empty state's title, description and symbol (not for a chart).
    std::string emptyTitle;
    std::string emptyDescription;
    std::string emptySymbol;
    std::size_t snapshotCount = 0;

    bool showsControls() const { return snapshotCount >= 2; }
};

Values values(const Inputs& inputs);

// " · measured at each scan, not a prediction" after the range text, or the
// sentence alone without one.
std::string dateLineSuffix(bool hasRangeText);

// --- the events list ---
// "No events on the chart match “<search as typed>”." or, with a blank
// search, "No changes or cleanups in this period."
std::string eventsEmptyText(const std::string& search);
// 50 × factor rounded to a whole point; 1.8 times that when some marker lies
// outside the year of `now`.
double dateColumnWidth(const std::vector<TrendsMarker>& markers, Date now, double factor,
                       const TextLocale& locale);
// Day and abbreviated month, with the year when it is not the year of `now`.
std::string markerDateText(Date date, Date now, const TextLocale& locale);

// --- the callout ---
struct CalloutLines {
    std::string date;
    std::string value;
    std::optional<std::string> systemData;
    std::optional<std::string> note;
    bool operator==(const CalloutLines&) const = default;
};
// The lines of a scan's callout for the chart's metric.
CalloutLines scanCalloutLines(const SeriesPoint& point, const TimelineMetric& metric,
                              const Labels& labels, const TextLocale& locale);
// The date line of a markers callout ("Wednesday, December 16, 2026").
std::string markersCalloutDate(Date date, const TextLocale& locale);
// "and 2 more that day" beyond the first four markers; none for four or fewer.
std::optional<std::string> moreMarkersText(std::size_t count);
inline constexpr std::size_t calloutMarkerLines = 4;

} // namespace korvane::app::TrendsPage
