#include "history/HistoryDates.h"

#include <cmath>
#include <map>
#include <memory>
#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace korvane::app::HistoryDates {

namespace {

icu::Locale icuLocale(const TextLocale& locale)
{
    return icu::Locale::createCanonical(locale.localeIdentifier.c_str());
}

icu::TimeZone* zone(const TextLocale& locale)
{
    // An identifier ICU does not know gives its "unknown" zone, which is UTC.
    return icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(locale.timeZoneIdentifier));
}

std::string utf8(const icu::UnicodeString& text)
{
    std::string result;
    text.toUTF8String(result);
    return result;
}

// Making ICU formatters, pattern generators and calendars costs far more than
// using them, and a page formats a date for every row it shows: each thread
// keeps the ones it made, by locale, time zone and pattern.
std::string cacheKey(const TextLocale& locale, std::string_view pattern)
{
    std::string key = locale.localeIdentifier;
    key += '\x1f';
    key += locale.timeZoneIdentifier;
    key += '\x1f';
    key += pattern;
    return key;
}

template <class Make>
icu::DateFormat* cachedFormat(const TextLocale& locale, std::string_view pattern, Make make)
{
    thread_local std::map<std::string, std::unique_ptr<icu::DateFormat>> made;
    auto& slot = made[cacheKey(locale, pattern)];
    if (!slot) {
        slot = make();
        if (slot)
            slot->adoptTimeZone(zone(locale));
    }
    return slot.get();
}

std::string format(icu::DateFormat* format, Date date)
{
    if (!format || !std::isfinite(date.secondsSince1970))
        return {};
    icu::UnicodeString text;
    format->format(date.secondsSince1970 * 1000.0, text);
    return utf8(text);
}

// The thread's calendar of the locale in its time zone, set to `date`; null
// when ICU fails. Valid until the next call on this thread.
icu::Calendar* calendarAt(Date date, const TextLocale& locale)
{
    if (!std::isfinite(date.secondsSince1970))
        return nullptr;
    thread_local std::map<std::string, std::unique_ptr<icu::Calendar>> made;
    auto& slot = made[cacheKey(locale, {})];
    UErrorCode status = U_ZERO_ERROR;
    if (!slot) {
        slot.reset(icu::Calendar::createInstance(zone(locale), icuLocale(locale), status));
        if (U_FAILURE(status)) {
            slot.reset();
            return nullptr;
        }
    }
    slot->setTime(date.secondsSince1970 * 1000.0, status);
    return U_FAILURE(status) ? nullptr : slot.get();
}

int32_t field(Date date, UCalendarDateFields which, const TextLocale& locale)
{
    icu::Calendar* calendar = calendarAt(date, locale);
    if (!calendar)
        return -1;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t value = calendar->get(which, status);
    return U_FAILURE(status) ? -1 : value;
}

} // namespace

std::string withSkeleton(Date date, std::string_view skeleton, const TextLocale& locale)
{
    return format(cachedFormat(locale, skeleton,
                               [&]() -> std::unique_ptr<icu::DateFormat> {
                                   UErrorCode status = U_ZERO_ERROR;
                                   const icu::Locale where = icuLocale(locale);
                                   std::unique_ptr<icu::DateTimePatternGenerator> generator(
                                       icu::DateTimePatternGenerator::createInstance(where,
                                                                                     status));
                                   if (U_FAILURE(status))
                                       return nullptr;
                                   const icu::UnicodeString pattern = generator->getBestPattern(
                                       icu::UnicodeString::fromUTF8(icu::StringPiece(
                                           skeleton.data(), static_cast<int32_t>(skeleton.size()))),
                                       status);
                                   if (U_FAILURE(status))
                                       return nullptr;
                                   auto simple = std::make_unique<icu::SimpleDateFormat>(
                                       pattern, where, status);
                                   if (U_FAILURE(status))
                                       return nullptr;
                                   return simple;
                               }),
                  date);
}

namespace {

// The medium date with the time in `style`.
std::string mediumDateWith(icu::DateFormat::EStyle style, std::string_view key, Date date,
                           const TextLocale& locale)
{
    return format(cachedFormat(locale, key,
                               [&] {
                                   return std::unique_ptr<icu::DateFormat>(
                                       icu::DateFormat::createDateTimeInstance(
                                           icu::DateFormat::kMedium, style, icuLocale(locale)));
                               }),
                  date);
}

} // namespace

// The keys of the fixed styles cannot be skeletons: those never start with "#".
std::string mediumDateTime(Date date, const TextLocale& locale)
{
    return mediumDateWith(icu::DateFormat::kMedium, "#medium,medium", date, locale);
}

std::string mediumDateShortTime(Date date, const TextLocale& locale)
{
    return mediumDateWith(icu::DateFormat::kShort, "#medium,short", date, locale);
}

Date startOfDay(Date date, const TextLocale& locale)
{
    icu::Calendar* day = calendarAt(date, locale);
    if (!day)
        return date;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t year = day->get(UCAL_EXTENDED_YEAR, status);
    const int32_t dayOfYear = day->get(UCAL_DAY_OF_YEAR, status);
    day->clear();
    day->set(UCAL_EXTENDED_YEAR, year);
    day->set(UCAL_DAY_OF_YEAR, dayOfYear);
    const UDate start = day->getTime(status);
    return U_FAILURE(status) ? date : Date{start / 1000.0};
}

bool sameYear(Date a, Date b, const TextLocale& locale)
{
    const int32_t yearA = field(a, UCAL_EXTENDED_YEAR, locale);
    return yearA != -1 && yearA == field(b, UCAL_EXTENDED_YEAR, locale);
}

bool sameDay(Date a, Date b, const TextLocale& locale)
{
    return sameYear(a, b, locale) &&
           field(a, UCAL_DAY_OF_YEAR, locale) == field(b, UCAL_DAY_OF_YEAR, locale);
}

} // namespace korvane::app::HistoryDates
