#include "window/RelativeTimeText.h"

#include <cmath>
#include <memory>
#include <unicode/datefmt.h>
#include <unicode/reldatefmt.h>
#include <unicode/timezone.h>

namespace korvane::app {

namespace {

std::string utf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace

std::string relativeDateTimeText(Date date, Date now, const TextLocale& locale,
                                 RelativeUnitsStyle style)
{
    const double elapsed = now.secondsSince(date);
    if (!std::isfinite(elapsed))
        return {};
    struct Step {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    static constexpr Step steps[] = {
        {31'536'000, UDAT_REL_UNIT_YEAR}, {2'592'000, UDAT_REL_UNIT_MONTH},
        {604'800, UDAT_REL_UNIT_WEEK},    {86'400, UDAT_REL_UNIT_DAY},
        {3'600, UDAT_REL_UNIT_HOUR},      {60, UDAT_REL_UNIT_MINUTE},
        {1, UDAT_REL_UNIT_SECOND}};
    const double magnitude = std::fabs(elapsed);
    const Step* step = &steps[6];
    for (const Step& s : steps)
        if (magnitude >= s.seconds) {
            step = &s;
            break;
        }
    // Whole units, truncated like the system's formatter: 119 s is "1 min. ago".
    const double count = std::trunc(magnitude / step->seconds);
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(
        icu::Locale(locale.localeIdentifier.c_str()), nullptr,
        style == RelativeUnitsStyle::abbreviated ? UDAT_STYLE_SHORT : UDAT_STYLE_LONG,
        UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString text;
    formatter.formatNumeric(elapsed >= 0 ? -count : count, step->unit, text, status);
    if (U_FAILURE(status))
        return {};
    return utf8(text);
}

std::string fullDateMediumTimeText(Date date, const TextLocale& locale)
{
    if (!std::isfinite(date.secondsSince1970))
        return {};
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kFull, icu::DateFormat::kMedium,
                                                icu::Locale(locale.localeIdentifier.c_str())));
    if (!format)
        return {};
    format->adoptTimeZone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(locale.timeZoneIdentifier)));
    icu::UnicodeString text;
    format->format(date.secondsSince1970 * 1000.0, text);
    return utf8(text);
}

} // namespace korvane::app
