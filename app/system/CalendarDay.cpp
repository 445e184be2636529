/*
 * Turns seconds since 1970 into a zone's QDate, from which both functions work; input with no
 * valid date gives the zero key or 0 days.
 */
#include "CalendarDay.h"

#include <QDateTime>
#include <cmath>
#include <fmt/format.h>

namespace korvane::app::CalendarDay {

namespace {

QDate dayOf(double seconds, const QTimeZone& zone)
{
    if (!std::isfinite(seconds)) {
        return {};
    }
    // Floors so that times before 1970 keep their day: -0.0005 s becomes -1 ms, in UTC 1969-12-31,
    // not 0 ms.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(seconds * 1000.0)), zone)
        .date();
}

} // namespace

std::string key(double secondsSince1970, const QTimeZone& zone)
{
    const QDate day = dayOf(secondsSince1970, zone);
    if (!day.isValid()) {
        return "0000-00-00";
    }
    return fmt::format("{:04d}-{:02d}-{:02d}", day.year(), day.month(), day.day());
}

long long daysBetween(double from, double to, const QTimeZone& zone)
{
    const QDate first = dayOf(from, zone);
    const QDate last = dayOf(to, zone);
    if (!first.isValid() || !last.isValid()) {
        return 0;
    }
    return first.daysTo(last);
}

} // namespace korvane::app::CalendarDay
