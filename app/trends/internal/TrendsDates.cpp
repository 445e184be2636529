#include "trends/internal/TrendsDates.h"

#include "history/HistoryDates.h"

#include <cmath>
#include <memory>
#include <unicode/dtitvfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace korvane::app::TrendsDates {

namespace {

// Skeletons are ASCII field letters.
std::string ascii(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

} // namespace

std::string format(Date date, std::u16string_view skeleton, const TextLocale& locale)
{
    return HistoryDates::withSkeleton(date, ascii(skeleton), locale);
}

std::string rangeText(Date from, Date to, const TextLocale& locale)
{
    if (!std::isfinite(from.secondsSince1970) || !std::isfinite(to.secondsSince1970))
        return {};
    const auto fallback = [&] {
        return format(from, u"dMMMy", locale) + " \u2013 " + format(to, u"dMMMy", locale);
    };
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateIntervalFormat> formatter(icu::DateIntervalFormat::createInstance(
        u"dMMMy", icu::Locale(locale.localeIdentifier.c_str()), status));
    if (U_FAILURE(status) || !formatter)
        return fallback();
    // An identifier ICU does not know gives its "unknown" zone, which is UTC.
    formatter->adoptTimeZone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(locale.timeZoneIdentifier)));
    const icu::DateInterval interval(from.secondsSince1970 * 1000.0, to.secondsSince1970 * 1000.0);
    icu::UnicodeString text;
    icu::FieldPosition position;
    formatter->format(&interval, text, position, status);
    if (U_FAILURE(status))
        return fallback();
    std::string out;
    text.toUTF8String(out);
    return out;
}

bool sameDay(Date a, Date b, const TextLocale& locale)
{
    return HistoryDates::sameDay(a, b, locale);
}

bool sameYear(Date a, Date b, const TextLocale& locale)
{
    return HistoryDates::sameYear(a, b, locale);
}

} // namespace korvane::app::TrendsDates
