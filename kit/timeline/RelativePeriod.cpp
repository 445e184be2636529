#include "timeline/RelativePeriod.h"

#include "support/DateText.h"
#include "support/Localized.h"
#include "timeline/internal/LocalDay.h"

namespace korvane {

namespace {

constexpr double weekdayLimit = 561'600; // 6.5 days: below it, a weekday name is unambiguous
constexpr double aWeekLimit = 691'200;   // 8 days

constexpr std::string_view periodComment = "The period a storage change covers";
constexpr std::string_view comparisonComment = "What a storage change is compared with";
constexpr std::string_view driveComment = "Drives: an included drive that's unplugged";

} // namespace

RelativePeriod relativePeriod(Date earlier, Date later, const TextLocale& calendar)
{
    const auto earlierDay = internal::localDayNumber(earlier, calendar.timeZoneIdentifier);
    const auto laterDay = internal::localDayNumber(later, calendar.timeZoneIdentifier);
    if (earlierDay && laterDay) {
        if (*earlierDay == *laterDay) {
            return {RelativePeriod::Kind::today, {}};
        }
        if (*earlierDay == *laterDay - 1) {
            return {RelativePeriod::Kind::yesterday, {}};
        }
    }
    const double seconds = later.secondsSince(earlier);
    if (seconds < weekdayLimit) {
        return {RelativePeriod::Kind::weekday, DateText::weekday(earlier, calendar)};
    }
    if (seconds <= aWeekLimit) {
        return {RelativePeriod::Kind::aWeekAgo, {}};
    }
    return {RelativePeriod::Kind::date, DateText::dayAndMonth(earlier, calendar)};
}

std::string RelativePeriod::periodDescription() const
{
    switch (kind) {
    case Kind::today:
        return localized("today", periodComment);
    case Kind::yesterday:
        return localized("since yesterday", periodComment);
    case Kind::aWeekAgo:
        return localized("this week", periodComment);
    case Kind::weekday:
        return localizedWithKey(
            "period.sinceWeekday", "since %@",
            "The period a storage change covers; the placeholder is a weekday, e.g. since Monday",
            {name});
    case Kind::date:
        break;
    }
    return localizedWithKey("period.sinceDate", "since %@",
                            "The period a storage change covers; the placeholder is a day "
                            "and month, e.g. since 3 October",
                            {name});
}

std::string RelativePeriod::comparedWith() const
{
    switch (kind) {
    case Kind::today:
        return localized("earlier today", comparisonComment);
    case Kind::yesterday:
        return localized("yesterday", comparisonComment);
    case Kind::aWeekAgo:
        return localized("a week ago", comparisonComment);
    case Kind::weekday:
    case Kind::date:
        break;
    }
    return name;
}

std::pair<std::string, std::string> periodTexts(Date earlier, Date later,
                                                const TextLocale& calendar)
{
    const RelativePeriod period = relativePeriod(earlier, later, calendar);
    return {period.periodDescription(), period.comparedWith()};
}

std::string notConnectedText(const RelativePeriod& lastChecked)
{
    switch (lastChecked.kind) {
    case RelativePeriod::Kind::today:
        return localized("Not connected · last checked earlier today", driveComment);
    case RelativePeriod::Kind::yesterday:
        return localized("Not connected · last checked yesterday", driveComment);
    case RelativePeriod::Kind::aWeekAgo:
        return localized("Not connected · last checked a week ago", driveComment);
    case RelativePeriod::Kind::weekday:
        return localizedWithKey("notConnected.lastChecked.weekday",
                                "Not connected · last checked %@",
                                "Drives: an included drive that's unplugged; the "
                                "placeholder is a weekday, e.g. Tuesday",
                                {lastChecked.name});
    case RelativePeriod::Kind::date:
        break;
    }
    return localizedWithKey("notConnected.lastChecked.date", "Not connected · last checked %@",
                            "Drives: an included drive that's unplugged; the placeholder "
                            "is a day and month, e.g. 3 October",
                            {lastChecked.name});
}

} // namespace korvane
