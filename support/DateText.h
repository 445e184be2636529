#pragma once

// Dates for showing to a person, in a locale's words and order and in its
// time zone: the calendar day of a moment depends on where the person is.

#include "support/Date.h"
#include "support/TextLocale.h"

#include <optional>
#include <string>

namespace korvane::DateText {

// The weekday's full name: "Tuesday" (en), "Dienstag" (de).
std::string weekday(Date date, const TextLocale& locale);

// Day and full month name in the locale's order: "December 16" (en_US),
// "16 December" (en_GB), "16. Dezember" (de).
std::string dayAndMonth(Date date, const TextLocale& locale);

// The full weekday, the day and the full month name, and the year when asked:
// "Thursday, 17 December" (en_GB), "Thursday, December 17, 2026" (en_US).
std::string weekdayDayAndMonth(Date date, const TextLocale& locale, bool withYear);

// The year of the date in the locale's calendar and time zone; none for a
// date that is not finite.
std::optional<int> year(Date date, const TextLocale& locale);

// The locale's medium date: "Dec 16, 2025" (en_US), "16 Dec 2025" (en_GB).
std::string medium(Date date, const TextLocale& locale);

// The locale's long date and short time: "December 16, 2025 at 3:04 PM"
// (en_US), "16 December 2025 at 15:04" (en_GB).
std::string longDateShortTime(Date date, const TextLocale& locale);

// The locale's medium date and short time: "Dec 16, 2025, 3:04 PM" (en_US),
// "16 Dec 2025, 15:04" (en_GB).
std::string mediumDateShortTime(Date date, const TextLocale& locale);

// Each gives the empty text for a date that is not finite.

} // namespace korvane::DateText
