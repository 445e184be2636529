#pragma once

// The dates of the history's screens in the person's locale, calendar and
// time zone (TextLocale): field skeletons the locale composes, calendar days
// and years. Deterministic for a fixed TextLocale, so tests pin both. Each
// thread keeps the formatters and calendars it made, so a date costs its
// formatting only; any thread.

#include "support/Date.h"
#include "support/TextLocale.h"

#include <string>
#include <string_view>

namespace korvane::app::HistoryDates {

// The date with the fields an ICU skeleton names, in the locale's order:
// "dMMM" gives "3 Oct" (en_GB), "EEEEdMMMM" "Friday 3 October".
std::string withSkeleton(Date date, std::string_view skeleton,
                         const TextLocale& locale = TextLocale::current());
// The medium date and medium time (with seconds): "3 Oct 2025, 14:05:09".
std::string mediumDateTime(Date date, const TextLocale& locale = TextLocale::current());
// The medium date and short time: "3 Oct 2025, 14:05".
std::string mediumDateShortTime(Date date, const TextLocale& locale = TextLocale::current());
// The start of the calendar day that holds `date`, in the locale's time zone
// (a day across a daylight-saving change is 23 or 25 hours long).
Date startOfDay(Date date, const TextLocale& locale = TextLocale::current());
// Whether both dates lie in the same calendar year / on the same calendar
// day, in the locale's time zone; false for a date that is not finite.
bool sameYear(Date a, Date b, const TextLocale& locale = TextLocale::current());
bool sameDay(Date a, Date b, const TextLocale& locale = TextLocale::current());

} // namespace korvane::app::HistoryDates
