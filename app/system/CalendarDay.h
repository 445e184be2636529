#pragma once

// Calendar days of dates, in a time zone: the day keys the usage counts and
// the review prompt keep ("2026-10-04") and whole days between two dates.

#include <QTimeZone>
#include <string>

namespace korvane::app::CalendarDay {

// The year, month and day of `secondsSince1970` in `zone`, as "%04d-%02d-%02d".
std::string key(double secondsSince1970, const QTimeZone& zone);

// Whole calendar days from the day of `from` to the day of `to` in `zone`
// (negative when `to` lies on an earlier day).
long long daysBetween(double from, double to, const QTimeZone& zone);

} // namespace korvane::app::CalendarDay
