#include "history/HistoryDates.h"

#include <cmath>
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
    return icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(locale.timeZoneIdentifier));
}

std::string utf8(const icu::UnicodeString& text)
{
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::string format(icu::DateFormat* format, Date date, const TextLocale& locale)
{
    if (!format || !std::isfinite(date.secondsSince1970))
        return {};
    format->adoptTimeZone(zone(locale));
    icu::UnicodeString text;
    format->format(date.secondsSince1970 * 1000.0, text);
    return utf8(text);
}

std::unique_ptr<icu::Calendar> calendar(Date date, const TextLocale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> result(
        icu::Calendar::createInstance(zone(locale), icuLocale(locale), status));
    if (U_FAILURE(status))
        return nullptr;
    result->setTime(date.secondsSince1970 * 1000.0, status);
    return U_FAILURE(status) ? nullptr : std::move(result);
}

} // namespace

std::string withSkeleton(Date date, std::string_view skeleton, const TextLocale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icu = icuLocale(locale);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icu, status));
    if (U_FAILURE(status))
        return {};
    const icu::UnicodeString pattern = generator->getBestPattern(
        icu::UnicodeString::fromUTF8(icu::StringPiece(skeleton.data(),
                                                      static_cast<int32_t>(skeleton.size()))),
        status);
    if (U_FAILURE(status))
        return {};
    icu::SimpleDateFormat simple(pattern, icu, status);
    if (U_FAILURE(status))
        return {};
    return format(&simple, date, locale);
}

std::string mediumDateTime(Date date, const TextLocale& locale)
{
    std::unique_ptr<icu::DateFormat> medium(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMedium, icu::DateFormat::kMedium, icuLocale(locale)));
    return format(medium.get(), date, locale);
}

std::string mediumDateShortTime(Date date, const TextLocale& locale)
{
    std::unique_ptr<icu::DateFormat> medium(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMedium, icu::DateFormat::kShort, icuLocale(locale)));
    return format(medium.get(), date, locale);
}

Date startOfDay(Date date, const TextLocale& locale)
{
    auto day = calendar(date, locale);
    if (!day || !std::isfinite(date.secondsSince1970))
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
    auto first = calendar(a, locale);
    auto second = calendar(b, locale);
    if (!first || !second)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const bool same = first->get(UCAL_EXTENDED_YEAR, status) == second->get(UCAL_EXTENDED_YEAR, status);
    return U_SUCCESS(status) && same;
}

} // namespace korvane::app::HistoryDates
