/*
 * Words the time between two dates with ICU and works out when that wording next changes. The text
 * and the waiting time share one table of units, which is what keeps a display that waits for the
 * change in step with its own count. Callers should pass the same now to both.
 */
#include "window/RelativeTimeText.h"

#include <QDateTime>
#include <algorithm>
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

namespace {

struct Step {
    double seconds;
    URelativeDateTimeUnit unit;
};
// Largest first: stepFor returns the first unit that fits, so the order of the rows decides the
// result. A month counts as 30 days and a year as 365.
constexpr Step steps[] = {{31'536'000, UDAT_REL_UNIT_YEAR}, {2'592'000, UDAT_REL_UNIT_MONTH},
                          {604'800, UDAT_REL_UNIT_WEEK},    {86'400, UDAT_REL_UNIT_DAY},
                          {3'600, UDAT_REL_UNIT_HOUR},      {60, UDAT_REL_UNIT_MINUTE},
                          {1, UDAT_REL_UNIT_SECOND}};

// The largest unit that `magnitude` seconds fill at least once.
const Step& stepFor(double magnitude)
{
    for (const Step& s : steps)
        if (magnitude >= s.seconds)
            return s;
    // Reached for less than one second, which is counted in seconds and gives 0.
    return steps[6];
}

} // namespace

std::string relativeDateTimeText(Date date, Date now, const TextLocale& locale,
                                 RelativeUnitsStyle style)
{
    const double elapsed = now.secondsSince(date);
    // A difference that is infinite or not a number has no unit, so it ends here with the empty
    // text.
    if (!std::isfinite(elapsed))
        return {};
    const double magnitude = std::fabs(elapsed);
    const Step* step = &stepFor(magnitude);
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
    // The sign carries the direction: 300 s elapsed passes -5 with the minute unit, for "5 minutes
    // ago", and a date 300 s ahead passes 5.
    formatter.formatNumeric(elapsed >= 0 ? -count : count, step->unit, text, status);
    if (U_FAILURE(status))
        return {};
    return utf8(text);
}

std::optional<std::string> measuredAgoText(Date date, Date now, const TextLocale& locale,
                                           RelativeUnitsStyle style)
{
    // Written as a negated comparison so that a difference that is not a number also gives none.
    if (!(now.secondsSince(date) >= 60))
        return std::nullopt;
    return relativeDateTimeText(date, now, locale, style);
}

int millisecondsUntilAgoChanges(Date date, Date now)
{
    const double elapsed = now.secondsSince(date);
    // The day's cap also keeps the result within an int: 86,400,000 ms at most.
    constexpr double longest = 86'400;
    double until = longest;
    if (!std::isfinite(elapsed)) {
        until = longest;
    } else if (elapsed < 60) {
        until = 60 - elapsed; // "just now" ends
    } else {
        // The next whole unit, or the next larger unit, whichever comes first.
        const Step& step = stepFor(elapsed);
        // At 3,570 s the unit is the minute: 59 are full, the next starts at 3,600, so 30 s
        // remain.
        double next = (std::trunc(elapsed / step.seconds) + 1) * step.seconds;
        // Larger units need not be multiples of smaller ones. At 29 days the text counts 4 weeks
        // and a fifth would start at 35 days, but the month takes over at 30.
        for (const Step& larger : steps)
            if (larger.seconds > elapsed && larger.seconds < next)
                next = larger.seconds;
        until = next - elapsed;
    }
    // Rounded up, so that the text has changed when the time comes.
    return static_cast<int>(std::clamp(std::ceil(until * 1000.0), 1.0, longest * 1000.0));
}

Date wallClockNow()
{
    return Date::fromSecondsSince1970(static_cast<double>(QDateTime::currentMSecsSinceEpoch()) /
                                      1000.0);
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
    // The format takes ownership of the zone, so it is not deleted here.
    format->adoptTimeZone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(locale.timeZoneIdentifier)));
    icu::UnicodeString text;
    // ICU counts dates in milliseconds since 1970, hence the factor.
    format->format(date.secondsSince1970 * 1000.0, text);
    return utf8(text);
}

} // namespace korvane::app
