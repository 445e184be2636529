/*
 * Reads a date-time of fixed layout into seconds since 1970, counted in UTC. Separators are
 * checked first, then the digit fields at their fixed offsets, then the calendar day, and last the
 * zone, whose offset is taken off the total. A step that fails gives none.
 */
#include "support/InternetDateTime.h"

#include <chrono>
#include <cstddef>

namespace korvane {

namespace {

// The decimal number of `count` digits at `at`, or -1 when one is not a digit.
int digits(std::string_view text, std::size_t at, std::size_t count)
{
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        // The size test comes first, so a field running past the end gives -1 instead of reading
        // outside the text.
        if (i >= text.size() || text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

std::optional<Date> parseInternetDateTime(std::string_view text)
{
    // yyyy-MM-ddTHH:mm:ss, 19 characters, then the zone.
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    // Month and day are only tested for -1 here, before they are cast to unsigned; the calendar
    // check below refuses 2023-02-29 or month 13. Second 60 is refused too.
    if (year < 0 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok()) {
        return std::nullopt;
    }

    const std::string_view zone = text.substr(19);
    int offsetMinutes = 0;
    if (zone != "Z") {
        if (zone.size() != 6 && zone.size() != 5) {
            return std::nullopt;
        }
        const int sign = zone[0] == '+' ? 1 : zone[0] == '-' ? -1 : 0;
        const bool colon = zone.size() == 6;
        if (sign == 0 || (colon && zone[3] != ':')) {
            return std::nullopt;
        }
        const int zoneHours = digits(zone, 1, 2);
        // The minutes start at index 4 in "+02:00" and at 3 in "+0200".
        const int zoneMinutes = digits(zone, colon ? 4 : 3, 2);
        if (zoneHours < 0 || zoneHours > 23 || zoneMinutes < 0 || zoneMinutes > 59) {
            return std::nullopt;
        }
        offsetMinutes = sign * (zoneHours * 60 + zoneMinutes);
    }

    const auto days = std::chrono::sys_days(date).time_since_epoch().count();
    // For 12:20:30+02:00 the time of day is 44430 seconds; less 120 minutes it is 37230, which is
    // 10:20:30 UTC.
    const double seconds = static_cast<double>(days) * 86400.0 + hour * 3600.0 + minute * 60.0 +
                           second - offsetMinutes * 60.0;
    return Date::fromSecondsSince1970(seconds);
}

} // namespace korvane
