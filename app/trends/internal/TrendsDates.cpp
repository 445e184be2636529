#include "trends/internal/TrendsDates.h"

#include <cmath>
#include <map>
#include <memory>
#include <unicode/calendar.h>
#include <unicode/dtitvfmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace korvane::app::TrendsDates {

namespace {

icu::Locale icuLocale(const TextLocale& locale)
{
    return icu::Locale(locale.localeIdentifier.c_str());
}

icu::TimeZone* timeZone(const TextLocale& locale)
{
    // An identifier ICU does not know gives its "unknown" zone, which is UTC.
    return icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(locale.timeZoneIdentifier));
}

std::string utf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

icu::UnicodeString unicode(std::u16string_view text)
{
    return icu::UnicodeString(text.data(), static_cast<int32_t>(text.size()));
}

// Making ICU formatters and calendars costs far more than using them, and a
// page formats thousands of dates per redraw: each thread keeps the ones it
// made, by locale, time zone and skeleton.
std::string cacheKey(const TextLocale& locale, std::u16string_view skeleton)
{
    std::string key = locale.localeIdentifier + '\x1f' + locale.timeZoneIdentifier + '\x1f';
    for (char16_t c : skeleton)
        key += static_cast<char>(c);
    return key;
}

icu::SimpleDateFormat* formatter(std::u16string_view skeleton, const TextLocale& locale)
{
    thread_local std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>> made;
    auto& slot = made[cacheKey(locale, skeleton)];
    if (slot)
        return slot.get();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where = icuLocale(locale);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(where, status));
    if (U_FAILURE(status))
        return nullptr;
    const icu::UnicodeString pattern = generator->getBestPattern(unicode(skeleton), status);
    if (U_FAILURE(status))
        return nullptr;
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, where, status);
    if (U_FAILURE(status))
        return nullptr;
    format->adoptTimeZone(timeZone(locale));
    slot = std::move(format);
    return slot.get();
}

icu::Calendar* calendarOf(const TextLocale& locale)
{
    thread_local std::map<std::string, std::unique_ptr<icu::Calendar>> made;
    auto& slot = made[cacheKey(locale, u"")];
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Calendar> calendar(
            icu::Calendar::createInstance(timeZone(locale), icuLocale(locale), status));
        if (U_FAILURE(status))
            return nullptr;
        slot = std::move(calendar);
    }
    return slot.get();
}

// The calendar's value of `field` at `date`; -1 when ICU fails.
int32_t calendarField(Date date, UCalendarDateFields field, const TextLocale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Calendar* calendar = calendarOf(locale);
    if (!calendar)
        return -1;
    calendar->setTime(date.secondsSince1970 * 1000.0, status);
    const int32_t value = calendar->get(field, status);
    return U_FAILURE(status) ? -1 : value;
}

} // namespace

std::string format(Date date, std::u16string_view skeleton, const TextLocale& locale)
{
    if (!std::isfinite(date.secondsSince1970))
        return {};
    icu::SimpleDateFormat* made = formatter(skeleton, locale);
    if (!made)
        return {};
    icu::UnicodeString text;
    made->format(date.secondsSince1970 * 1000.0, text);
    return utf8(text);
}

std::string rangeText(Date from, Date to, const TextLocale& locale)
{
    if (!std::isfinite(from.secondsSince1970) || !std::isfinite(to.secondsSince1970))
        return {};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateIntervalFormat> formatter(
        icu::DateIntervalFormat::createInstance(u"dMMMy", icuLocale(locale), status));
    if (U_FAILURE(status) || !formatter)
        return format(from, u"dMMMy", locale) + " \u2013 " + format(to, u"dMMMy", locale);
    formatter->adoptTimeZone(timeZone(locale));
    const icu::DateInterval interval(from.secondsSince1970 * 1000.0, to.secondsSince1970 * 1000.0);
    icu::UnicodeString text;
    icu::FieldPosition position;
    formatter->format(&interval, text, position, status);
    if (U_FAILURE(status))
        return format(from, u"dMMMy", locale) + " \u2013 " + format(to, u"dMMMy", locale);
    return utf8(text);
}

bool sameDay(Date a, Date b, const TextLocale& locale)
{
    return sameYear(a, b, locale) &&
           calendarField(a, UCAL_DAY_OF_YEAR, locale) == calendarField(b, UCAL_DAY_OF_YEAR, locale);
}

bool sameYear(Date a, Date b, const TextLocale& locale)
{
    return calendarField(a, UCAL_ERA, locale) == calendarField(b, UCAL_ERA, locale) &&
           calendarField(a, UCAL_YEAR, locale) == calendarField(b, UCAL_YEAR, locale);
}

} // namespace korvane::app::TrendsDates
