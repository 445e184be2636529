#include "timeline/TimeRange.h"

#include "support/Localized.h"

namespace korvane {

namespace {

constexpr std::string_view rangeComment = "Time range for the chart";

} // namespace

std::string title(TimeRange range)
{
    switch (range) {
    case TimeRange::week:
        return localized("7 Days", rangeComment);
    case TimeRange::month:
        return localized("30 Days", rangeComment);
    case TimeRange::quarter:
        return localized("90 Days", rangeComment);
    case TimeRange::all:
        break;
    }
    return localized("All Time", rangeComment);
}

std::optional<int> days(TimeRange range)
{
    switch (range) {
    case TimeRange::week:
        return 7;
    case TimeRange::month:
        return 30;
    case TimeRange::quarter:
        return 90;
    case TimeRange::all:
        break;
    }
    return std::nullopt;
}

std::optional<Date> startDate(TimeRange range, Date before)
{
    const auto dayCount = days(range);
    if (!dayCount) {
        return std::nullopt;
    }
    return before.addingSeconds(-86'400.0 * *dayCount);
}

} // namespace korvane
