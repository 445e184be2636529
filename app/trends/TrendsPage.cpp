#include "trends/TrendsPage.h"

#include "records/FolderSizes.h"
#include "settings/FolderSettingsPresentation.h"
#include "support/EnumText.h"
#include "support/Localized.h"
#include "support/TrimmedText.h"
#include "text/ByteFormat.h"
#include "timeline/ChartSeries.h"
#include "timeline/FolderEvents.h"
#include "history/EventRules.h"
#include "history/EventWording.h"
#include "trends/internal/TrendsDates.h"

#include <algorithm>
#include <cmath>

namespace korvane::app::TrendsPage {

std::string metricTitle(const TimelineMetric& metric, const Labels& labels)
{
    switch (metric.kind) {
    case TimelineMetric::Kind::used:
        return localized("Total Used", "Storage Trends' Show menu: the used-storage line");
    case TimelineMetric::Kind::groups:
        return localized("By Category", "Storage Trends' Show menu: used storage stacked by "
                                        "category");
    case TimelineMetric::Kind::folder:
        break;
    }
    return FolderSizes::displayName(metric.path, labels);
}

TimelineMetric effectiveMetric(const TimelineMetric& metric,
                               const std::vector<std::string>& pinnedFolders)
{
    if (metric.kind == TimelineMetric::Kind::folder &&
        std::ranges::find(pinnedFolders, metric.path) == pinnedFolders.end())
        return TimelineMetric::used();
    return metric;
}

Labels folderLabels(const std::vector<StorageSnapshot>& snapshots)
{
    if (snapshots.empty() || !snapshots.back().folders)
        return std::nullopt;
    return snapshots.back().folders->labels;
}

TimeRange range(std::string_view raw)
{
    for (TimeRange candidate : {TimeRange::week, TimeRange::month, TimeRange::quarter,
                                TimeRange::all})
        if (rawValue(candidate) == raw)
            return candidate;
    return TimeRange::month;
}

bool isKnownRange(std::string_view raw)
{
    return raw == "week" || raw == "month" || raw == "quarter" || raw == "all";
}

std::string dateLineSuffix(bool hasRangeText)
{
    if (hasRangeText)
        return localized(" · measured at each scan, not a prediction",
                         "Storage Trends: after the dates the chart covers");
    return localized("Measured at each scan, not a prediction",
                     "Storage Trends: under the title before any scan");
}

Values values(const Inputs& inputs)
{
    static const std::vector<StorageSnapshot> noSnapshots;
    static const std::vector<StorageEvent> noEvents;
    static const std::vector<CleanupReceipt> noReceipts;
    static const std::vector<OperationRecord> noOperations;
    const auto& snapshots = inputs.snapshots ? *inputs.snapshots : noSnapshots;
    const auto& allEvents = inputs.events ? *inputs.events : noEvents;
    const auto& receipts = inputs.receipts ? *inputs.receipts : noReceipts;
    const auto& operations = inputs.operations ? *inputs.operations : noOperations;

    Values out;
    out.snapshotCount = snapshots.size();
    out.metric = effectiveMetric(inputs.metric, inputs.pinnedFolders);
    out.range = range(inputs.rangeRaw);
    out.labels = folderLabels(snapshots);

    std::vector<SeriesPoint> series =
        inputs.engine ? korvane::series(*inputs.engine, snapshots, out.range, inputs.now,
                                        seriesLimit)
                      : std::vector<SeriesPoint>{};
    std::vector<StorageEvent> folderEvents;
    const std::vector<StorageEvent>* events = &allEvents;
    if (out.metric.kind == TimelineMetric::Kind::folder) {
        out.folderPath = out.metric.path;
        std::erase_if(series, [&](const SeriesPoint& point) {
            return !point.folderBytes.contains(out.metric.path);
        });
        for (const StorageEvent& event : allEvents)
            if (folderPath(event) == out.metric.path)
                folderEvents.push_back(event);
        events = &folderEvents;
    }
    out.points = std::move(series);

    const std::optional<Date> since = startDate(out.range, inputs.now);
    out.markers = TrendsPresentation::markers(*events, receipts, operations, since, inputs.search,
                                              inputs.locale);
    out.allMarkers =
        TrendsPresentation::markers(*events, receipts, operations, since, "", inputs.locale);

    std::vector<Date> pointDates;
    for (const SeriesPoint& point : out.points)
        pointDates.push_back(point.date);
    std::vector<Date> markerDates;
    for (const TrendsMarker& marker : out.allMarkers)
        markerDates.push_back(marker.date);
    out.interval = TrendsPresentation::dateDomain(pointDates, markerDates);
    if (out.interval)
        out.rangeText = TrendsDates::rangeText(out.interval->from, out.interval->to, inputs.locale);

    for (DisplayGroup group : {DisplayGroup::appleIntelligence, DisplayGroup::developer,
                               DisplayGroup::virtualMachines, DisplayGroup::systemData,
                               DisplayGroup::personal, DisplayGroup::unclassified})
        if (!inputs.hiddenGroups.contains(group))
            out.visibleGroups.push_back(group);

    std::set<std::string_view> routine;
    for (const StorageEvent& event : allEvents)
        if (isFluctuatingSystemDataEvent(event))
            routine.insert(event.id);
    for (const TrendsMarker& marker : out.markers)
        if (!routine.contains(marker.id))
            out.chartMarkers.push_back(marker);

    if (snapshots.size() < 2) {
        out.content = Content::needsScans;
        out.emptyTitle = localized("More scans will build your storage trends",
                                   "Storage Trends: empty state before two scans");
        out.emptySymbol = "chart.xyaxis.line";
        out.emptyDescription = localized("Korvane needs at least two completed scans. Scan again "
                                         "later to compare how storage changed.",
                                         "Storage Trends: empty state before two scans");
    } else if (out.interval && out.rangeText && out.points.size() >= 2) {
        out.content = Content::chart;
    } else if (out.metric.kind == TimelineMetric::Kind::folder) {
        out.content = Content::folderEmpty;
        out.emptyTitle = localized("Not enough scans of %@ yet",
                                   "Storage Trends: a kept folder has fewer than two sizes",
                                   {FolderSizes::displayName(out.metric.path, out.labels)});
        out.emptySymbol = "folder";
        const std::optional<FolderSizes>& sizes = snapshots.back().folders;
        if (auto note = FolderSettingsPresentation::accessNote(out.metric.path, sizes))
            out.emptyDescription =
                localized("%@. Once Korvane can read it, it measures it at each scan.",
                          "The placeholder says why Korvane is waiting to measure the folder",
                          {*note});
        else
            out.emptyDescription = localized("Korvane measures it at each scan. Its line appears "
                                             "once two scans in this period have measured it.",
                                             "Storage Trends: a kept folder has fewer than two "
                                             "sizes");
    } else {
        out.content = Content::periodEmpty;
        out.emptyTitle = localized("Not enough scans in this period",
                                   "Storage Trends: fewer than two scans in the period");
        out.emptySymbol = "chart.xyaxis.line";
        out.emptyDescription = localized("A trend needs at least two scans. Choose a longer "
                                         "period, or scan again later.",
                                         "Storage Trends: fewer than two scans in the period");
    }
    return out;
}

std::string eventsEmptyText(const std::string& search)
{
    if (!trimmedWhiteSpace(search).empty())
        return localized("No events on the chart match \u201C%@\u201D.",
                         "Storage Trends: a search that matches no marker", {search});
    return localized("No changes or cleanups in this period.",
                     "Storage Trends: a period without markers");
}

double dateColumnWidth(const std::vector<TrendsMarker>& markers, Date now, double factor,
                       const TextLocale& locale)
{
    const double width = std::round(50 * factor);
    const bool otherYear = std::ranges::any_of(markers, [&](const TrendsMarker& marker) {
        return !TrendsDates::sameYear(marker.date, now, locale);
    });
    return otherYear ? width * 1.8 : width;
}

std::string markerDateText(Date date, Date now, const TextLocale& locale)
{
    return TrendsDates::format(date, TrendsDates::sameYear(date, now, locale) ? u"dMMM" : u"dMMMy",
                               locale);
}

CalloutLines scanCalloutLines(const SeriesPoint& point, const TimelineMetric& metric,
                              const Labels& labels, const TextLocale& locale)
{
    CalloutLines lines;
    lines.date = TrendsDates::format(point.date, u"dMMMyjm", locale);
    if (metric.kind == TimelineMetric::Kind::folder) {
        const auto found = point.folderBytes.find(metric.path);
        lines.value = localized("%@ %@", "VoiceOver: a name and its size",
                                {metricTitle(metric, labels),
                                 ByteFormat::string(found == point.folderBytes.end() ? 0
                                                                                     : found->second)});
        return lines;
    }
    lines.value = localized("Used storage %@", "Storage Trends callout: used space at a scan",
                            {ByteFormat::string(point.usedBytes)});
    if (metric.kind == TimelineMetric::Kind::used)
        lines.systemData = localized("System Data about %@",
                                     "Storage Trends callout: System Data at a scan",
                                     {ByteFormat::string(point.systemDataBytes)});
    lines.note = TrendsPresentation::notCheckedNote(point);
    return lines;
}

std::string markersCalloutDate(Date date, const TextLocale& locale)
{
    return TrendsDates::format(date, u"EEEEdMMMMy", locale);
}

std::optional<std::string> moreMarkersText(std::size_t count)
{
    if (count <= calloutMarkerLines)
        return std::nullopt;
    return localized("and %lld more that day", "Storage Trends callout: markers not listed",
                     {static_cast<std::int64_t>(count - calloutMarkerLines)});
}

} // namespace korvane::app::TrendsPage
