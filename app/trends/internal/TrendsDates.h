#pragma once

// Dates of the trends pages in the locale's words: a date with the fields an
// ICU skeleton names, a date range, and calendar comparisons in the locale's
// time zone. Any thread.

#include "support/Date.h"
#include "support/TextLocale.h"

#include <string>
#include <string_view>

namespace korvane::app::TrendsDates {

// `date` with the fields of `skeleton` ("dMMMy", "EEEEdMMMM", ...) in the
// locale's order and punctuation; empty for a date that is not finite.
std::string format(Date date, std::u16string_view skeleton, const TextLocale& locale);

// "Dec 1 – 16, 2026": the range from `from` to `to` with day, abbreviated
// month and year, written as the locale writes such a range.
std::string rangeText(Date from, Date to, const TextLocale& locale);

// Whether the two dates fall on the same calendar day / in the same calendar
// year of the locale's calendar in its time zone.
bool sameDay(Date a, Date b, const TextLocale& locale);
bool sameYear(Date a, Date b, const TextLocale& locale);

} // namespace korvane::app::TrendsDates
