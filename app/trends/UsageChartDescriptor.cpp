#include "trends/UsageChartDescriptor.h"

#include "model/HomePresentation.h"
#include "history/HistoryDates.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "trends/TimelineChartCard.h"
#include "trends/TrendsPage.h"

#include <algorithm>
#include <cmath>

namespace korvane::app {

namespace {

std::int64_t folderBytes(const SeriesPoint& point, const std::string& path)
{
    const auto found = point.folderBytes.find(path);
    return found == point.folderBytes.end() ? 0 : found->second;
}

std::int64_t groupBytes(const SeriesPoint& point, DisplayGroup group)
{
    const auto found = point.groupBytes.find(group);
    return found == point.groupBytes.end() ? 0 : found->second;
}

} // namespace

std::vector<UsageChartDescriptor::Series> UsageChartDescriptor::series() const
{
    std::vector<Series> out;
    switch (metric.kind) {
    case TimelineMetric::Kind::used: {
        Series used{localized("Used storage", "Storage Trends: the used-storage line"), {}};
        Series system{localized("System Data", "What macOS calls System Data in its storage "
                                               "settings"),
                      {}};
        for (const SeriesPoint& point : points) {
            used.values.push_back(ByteFormat::gigabytes(point.usedBytes));
            system.values.push_back(ByteFormat::gigabytes(point.systemDataBytes));
        }
        out = {std::move(used), std::move(system)};
        break;
    }
    case TimelineMetric::Kind::groups:
        for (DisplayGroup group : groups) {
            Series one{HomePresentation::groupTitle(group), {}};
            for (const SeriesPoint& point : points)
                one.values.push_back(ByteFormat::gigabytes(groupBytes(point, group)));
            out.push_back(std::move(one));
        }
        break;
    case TimelineMetric::Kind::folder: {
        Series one{TrendsPage::metricTitle(metric, labels), {}};
        for (const SeriesPoint& point : points)
            one.values.push_back(ByteFormat::gigabytes(folderBytes(point, metric.path)));
        out.push_back(std::move(one));
        break;
    }
    }
    return out;
}

std::string UsageChartDescriptor::title() const
{
    constexpr std::string_view comment = "VoiceOver chart title; the placeholder is a date range";
    switch (metric.kind) {
    case TimelineMetric::Kind::used:
        return localized("Used storage, %@", comment, {rangeText});
    case TimelineMetric::Kind::groups:
        return localized("Used storage by category, %@", comment, {rangeText});
    case TimelineMetric::Kind::folder:
        break;
    }
    return localized("%@, %@",
                     "Two pieces joined by a comma: a name and its size, or a folder's name and a "
                     "date range",
                     {TrendsPage::metricTitle(metric, labels), rangeText});
}

std::string UsageChartDescriptor::periodSentence() const
{
    if (points.empty())
        return localized("No scans in this period.", "VoiceOver chart summary");
    const SeriesPoint& first = points.front();
    const SeriesPoint& last = points.back();
    switch (metric.kind) {
    case TimelineMetric::Kind::used: {
        const std::string a = ByteFormat::string(first.usedBytes);
        const std::string b = ByteFormat::string(last.usedBytes);
        const std::string sentence =
            a == b ? localized("Used storage stayed at %@.", "VoiceOver chart summary", {b})
                   : localized("Used storage went from %@ to %@.", "VoiceOver chart summary",
                               {a, b});
        return sentence + " " +
               localized("A separate series gives System Data, as its page counts it.",
                         "VoiceOver chart summary");
    }
    case TimelineMetric::Kind::groups: {
        std::string pieces;
        for (DisplayGroup group : groups) {
            if (!pieces.empty())
                pieces += ", ";
            pieces += localized("%@ %@", "VoiceOver: a name and its size",
                                {HomePresentation::groupTitle(group),
                                 ByteFormat::string(groupBytes(last, group))});
        }
        return localizedPlural("%lld category, stacked. At the latest scan: %@.",
                               "%lld categories, stacked. At the latest scan: %@.",
                               static_cast<std::int64_t>(groups.size()),
                               "VoiceOver chart summary; the second placeholder lists categories "
                               "and sizes, separated by commas",
                               {pieces});
    }
    case TimelineMetric::Kind::folder:
        break;
    }
    const std::string title = TrendsPage::metricTitle(metric, labels);
    const std::string a = ByteFormat::string(folderBytes(first, metric.path));
    const std::string b = ByteFormat::string(folderBytes(last, metric.path));
    return a == b ? localized("%@ stayed at %@.", "VoiceOver chart summary", {title, b})
                  : localized("%@ went from %@ to %@.", "VoiceOver chart summary", {title, a, b});
}

std::string UsageChartDescriptor::summary() const
{
    if (points.empty())
        return localized("No scans in this period.", "VoiceOver chart summary");
    std::string out = periodSentence();
    if (metric.kind != TimelineMetric::Kind::folder)
        if (auto note = TrendsPresentation::notCheckedNote(points))
            out += " " + *note;
    return out;
}

std::string UsageChartDescriptor::dateText(double secondsSince1970) const
{
    return HistoryDates::withSkeleton(Date{secondsSince1970}, "yMMMd");
}

UsageChartDescriptor::Axis UsageChartDescriptor::xAxis() const
{
    Axis axis{localized("Date", "VoiceOver chart axis"), 0, 1};
    if (!points.empty()) {
        const auto [first, last] = std::ranges::minmax(
            points, {}, [](const SeriesPoint& point) { return point.date.secondsSince1970; });
        axis.lower = first.date.secondsSince1970;
        axis.upper = last.date.secondsSince1970;
    }
    const double smallest = axis.lower;
    if (interval) {
        axis.lower = interval->from.secondsSince1970;
        axis.upper = interval->to.secondsSince1970;
    }
    // Never a single instant: at least a second past the first scan.
    const double floor = points.empty() ? 1 : smallest + 1;
    if (axis.upper < floor)
        axis.upper = floor;
    return axis;
}

UsageChartDescriptor::Axis UsageChartDescriptor::yAxis() const
{
    double largest = 0;
    if (metric.kind == TimelineMetric::Kind::groups) {
        for (const SeriesPoint& point : points) {
            double band = 0;
            for (DisplayGroup group : groups)
                band += ByteFormat::gigabytes(groupBytes(point, group));
            largest = std::max(largest, band);
        }
    } else {
        for (const Series& one : series())
            for (double value : one.values)
                largest = std::max(largest, value);
    }
    if (metric.kind == TimelineMetric::Kind::folder)
        return {localized("Size", "Chart axis: sizes"), 0, std::max(largest, 0.001)};
    return {localized("Used storage", "Storage Trends: the used-storage line"), 0,
            std::max(largest, 1.0)};
}

std::vector<UsageChartDescriptor::DataPoint>
UsageChartDescriptor::dataPoints(const Series& one) const
{
    std::vector<DataPoint> out;
    for (std::size_t i = 0; i < points.size() && i < one.values.size(); ++i)
        out.push_back({points[i].date.secondsSince1970, one.values[i]});
    return out;
}

std::string UsageChartDescriptor::axisRangeText(const Axis& axis, bool isDateAxis) const
{
    const auto spoken = [&](double value) {
        return isDateAxis ? dateText(value) : sizeText(value);
    };
    return localized("%@ to %@", "VoiceOver: the values at the two ends of a chart axis",
                     {spoken(axis.lower), spoken(axis.upper)});
}

std::string UsageChartDescriptor::sizeText(double gigabytes) const
{
    if (metric.kind == TimelineMetric::Kind::folder)
        return ByteFormat::string(ByteFormat::bytesFromGigabytes(gigabytes));
    const double whole = std::trunc(gigabytes);
    const auto count = std::isfinite(whole) && std::abs(whole) < 9e15
                           ? static_cast<std::int64_t>(whole)
                           : std::int64_t{0};
    return localizedPlural("%lld gigabyte", "%lld gigabytes", count,
                           "VoiceOver: a value of the chart's size axis");
}

} // namespace korvane::app
