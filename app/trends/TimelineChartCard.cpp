#include "trends/TimelineChartCard.h"

#include "support/EnumText.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "trends/internal/TrendsDates.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace korvane::app {

namespace {

constexpr double markerReach = 8;

double gigabytes(std::int64_t bytes)
{
    return ByteFormat::gigabytes(bytes);
}

double groupValue(const SeriesPoint& point, DisplayGroup group)
{
    const auto found = point.groupBytes.find(group);
    return found == point.groupBytes.end() ? 0 : gigabytes(found->second);
}

double stackTop(const SeriesPoint& point, const std::vector<DisplayGroup>& groups)
{
    double sum = 0;
    for (DisplayGroup group : groups)
        sum += groupValue(point, group);
    return sum;
}

double folderValue(const SeriesPoint& point, const std::string& path)
{
    const auto found = point.folderBytes.find(path);
    return found == point.folderBytes.end() ? 0 : gigabytes(found->second);
}

} // namespace

std::string TimelineChartCard::Stacked::identity() const
{
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, date.secondsSince1970,
                                       std::chars_format::fixed);
    std::string seconds(buffer, written.ptr);
    if (seconds.find('.') == std::string::npos)
        seconds += ".0";
    return std::string(rawValue(group)) + "-" + seconds;
}

TimelineChartCard::Scale TimelineChartCard::scale(const TimelineMetric& metric,
                                                  const std::vector<SeriesPoint>& points,
                                                  const std::vector<DisplayGroup>& visibleGroups,
                                                  bool showsSystemData)
{
    std::vector<double> values;
    for (const SeriesPoint& point : points) {
        switch (metric.kind) {
        case TimelineMetric::Kind::used:
            values.push_back(gigabytes(point.usedBytes));
            if (showsSystemData)
                values.push_back(gigabytes(point.systemDataBytes));
            break;
        case TimelineMetric::Kind::groups:
            values.push_back(stackTop(point, visibleGroups));
            break;
        case TimelineMetric::Kind::folder:
            values.push_back(folderValue(point, metric.path));
            break;
        }
    }
    const double lo = values.empty() ? 0 : *std::ranges::min_element(values);
    const double hi = values.empty() ? 1 : *std::ranges::max_element(values);
    Scale result;
    switch (metric.kind) {
    case TimelineMetric::Kind::used: {
        const double pad = std::max(5.0, (hi - lo) * 0.1);
        result.lower = std::max(0.0, std::floor(lo - pad));
        result.upper = std::ceil(hi + pad);
        break;
    }
    case TimelineMetric::Kind::groups:
        result.lower = 0;
        result.upper = points.empty() ? 1.05 : std::max(1.0, hi * 1.05);
        break;
    case TimelineMetric::Kind::folder: {
        const double pad = std::max({0.05, (hi - lo) * 0.1, hi * 0.05});
        result.lower = std::max(0.0, lo - pad);
        result.upper = hi + pad;
        break;
    }
    }
    result.top = result.upper + (result.upper - result.lower) * 0.14;
    return result;
}

std::vector<double> TimelineChartCard::axisValues(const Scale& scale,
                                                  const TimelineMetric& metric)
{
    const double span = scale.top - scale.lower;
    if (!(span > 0) || !std::isfinite(span))
        return {};
    const double rough = span / 5;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (power * factor >= rough) {
            step = power * factor;
            break;
        }
    if (metric.kind != TimelineMetric::Kind::folder)
        step = std::max(step, 1.0);
    std::vector<double> values;
    for (double v = std::ceil(scale.lower / step - 1e-9) * step; v <= scale.upper + step * 1e-9;
         v += step)
        values.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);
    return values;
}

std::string TimelineChartCard::axisValueText(double value, const TimelineMetric& metric)
{
    if (metric.kind == TimelineMetric::Kind::folder)
        return ByteFormat::string(ByteFormat::bytesFromGigabytes(value));
    const double whole = std::trunc(value);
    const auto count = std::isfinite(whole) && std::abs(whole) < 9e15
                           ? static_cast<std::int64_t>(whole)
                           : std::int64_t{0};
    return localized("%lld GB", "Chart axis label: whole gigabytes", {count});
}

std::optional<std::string> TimelineChartCard::scaleNote(const Scale& scale,
                                                        const TimelineMetric& metric)
{
    if (!(scale.lower > 0) || metric.kind == TimelineMetric::Kind::groups)
        return std::nullopt;
    const double bytes = std::trunc(scale.lower * 1e9);
    const auto whole = bytes < 9.2e18 ? static_cast<std::int64_t>(bytes)
                                      : std::numeric_limits<std::int64_t>::max();
    return localized("The scale starts at %@, not zero, so changes look bigger than on a full "
                     "scale.",
                     "Storage Trends: under a chart whose axis doesn't start at zero",
                     {ByteFormat::string(whole)});
}

std::vector<TimelineChartCard::Stacked> TimelineChartCard::stackedEntries() const
{
    std::vector<Stacked> entries;
    entries.reserve(points.size() * visibleGroups.size());
    for (const SeriesPoint& point : points)
        for (DisplayGroup group : visibleGroups)
            entries.push_back({point.date, group, groupValue(point, group)});
    return entries;
}

bool TimelineChartCard::isEmphasized(const TrendsMarker& marker) const
{
    if (selectedMarkerID && *selectedMarkerID == marker.id)
        return true;
    return hover && hover->kind == Hover::Kind::marker && hover->markerID == marker.id;
}

double TimelineChartCard::seriesValue(Date date) const
{
    const SeriesPoint* point = nearestPoint(date);
    if (!point)
        return 0;
    switch (metric.kind) {
    case TimelineMetric::Kind::used:
        return gigabytes(point->usedBytes);
    case TimelineMetric::Kind::groups:
        return stackTop(*point, visibleGroups);
    case TimelineMetric::Kind::folder:
        return folderValue(*point, metric.path);
    }
    return 0;
}

const TrendsMarker* TimelineChartCard::marker(double x, const ChartProxy& proxy) const
{
    const TrendsMarker* best = nullptr;
    double bestDistance = 0;
    for (const TrendsMarker& candidate : markers) {
        const std::optional<double> position = proxy.position(candidate.date);
        if (!position)
            continue;
        const double distance = std::abs(*position - x);
        if (distance > markerReach)
            continue;
        if (!best || distance < bestDistance) {
            best = &candidate;
            bestDistance = distance;
        }
    }
    return best;
}

const SeriesPoint* TimelineChartCard::nearestPoint(Date date) const
{
    const SeriesPoint* best = nullptr;
    double bestDistance = 0;
    for (const SeriesPoint& point : points) {
        const double distance = std::abs(point.date.secondsSince(date));
        if (!best || distance < bestDistance) {
            best = &point;
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<TimelineChartCard::Hover> TimelineChartCard::hoverAt(double x,
                                                                   const ChartProxy& proxy) const
{
    if (const TrendsMarker* found = marker(x, proxy))
        return Hover::marker(found->id);
    const std::optional<Date> date = proxy.date(x);
    if (!date)
        return std::nullopt;
    const SeriesPoint* point = nearestPoint(*date);
    if (!point)
        return std::nullopt;
    return Hover::scan(point->date);
}

bool TimelineChartCard::setHover(std::optional<Hover> value)
{
    if (hover == value)
        return false;
    hover = std::move(value);
    return true;
}

void TimelineChartCard::select(double x, const ChartProxy& proxy)
{
    const TrendsMarker* found = marker(x, proxy);
    if (!found || (selectedMarkerID && *selectedMarkerID == found->id))
        selectedMarkerID.reset();
    else
        selectedMarkerID = found->id;
}

TimelineChartCard::Alignment TimelineChartCard::alignment(Date date) const
{
    return date < interval.middle() ? Alignment::leading : Alignment::trailing;
}

std::optional<TimelineChartCard::Callout>
TimelineChartCard::callout(const std::string& markerID) const
{
    const auto found = std::ranges::find(markers, markerID, &TrendsMarker::id);
    if (found == markers.end())
        return std::nullopt;
    std::vector<TrendsMarker> companions;
    for (const TrendsMarker& other : markers)
        if (other.id != markerID && TrendsDates::sameDay(other.date, found->date, locale))
            companions.push_back(other);
    std::vector<TrendsMarker> content{*found};
    content.insert(content.end(), companions.rbegin(), companions.rend());
    return Callout{found->date, std::move(content), alignment(found->date)};
}

std::optional<TimelineChartCard::Callout> TimelineChartCard::currentCallout() const
{
    if (!hover)
        return selectedMarkerID ? callout(*selectedMarkerID) : std::nullopt;
    if (hover->kind == Hover::Kind::marker)
        return callout(hover->markerID);
    const auto point = std::ranges::find(points, hover->date, &SeriesPoint::date);
    if (point == points.end())
        return std::nullopt;
    return Callout{point->date, *point, alignment(point->date)};
}

TimelineChartCard::Origin TimelineChartCard::calloutOrigin(Alignment alignment, double anchorX,
                                                          double anchorY, double width,
                                                          double height, double plotLeft,
                                                          double plotTop, double plotRight,
                                                          double plotBottom)
{
    double left = alignment == Alignment::leading ? anchorX : anchorX - width;
    double top = anchorY + 14;
    left = std::max(plotLeft, std::min(left, plotRight - width));
    top = std::max(plotTop, std::min(top, plotBottom - height));
    return {left, top};
}

} // namespace korvane::app
