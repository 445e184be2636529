/*
 * Turns numbers into text with ICU formatters kept in a cache for each thread. decimal() and
 * whole() take one from formatter(), run it with a fresh status and pass the outcome to
 * formatted(), which extracts the text or falls back.
 */
#include "support/NumberText.h"

#include "support/internal/IcuText.h"

#include <algorithm>
#include <fmt/format.h>
#include <unicode/numberformatter.h>

namespace korvane::NumberText {

namespace {

using icu::number::LocalizedNumberFormatter;
using icu::number::NumberFormatter;
using icu::number::Precision;

// Outside the 0...15 that decimal() clamps to, so the two never share a cache entry.
constexpr int wholeNumber = -1; // cache key of the whole-number formatter

const LocalizedNumberFormatter& formatter(const TextLocale& locale, int fractionDigits)
{
    thread_local internal::PerThreadCache<LocalizedNumberFormatter> cache;
    // The separator keeps the parts apart: without it, "x1" with 5 digits and "x" with 15 would
    // both give "x15".
    const std::string key = locale.localeIdentifier + '\x1f' + std::to_string(fractionDigits);
    return cache.lookup(key, [&] {
        auto settings = NumberFormatter::withLocale(internal::icuLocale(locale))
                            .roundingMode(UNUM_ROUND_HALFEVEN)
                            .grouping(UNUM_GROUPING_AUTO);
        return fractionDigits == wholeNumber
                   ? settings.precision(Precision::integer())
                   : settings.precision(Precision::minMaxFraction(0, fractionDigits));
    });
}

// The formatted text, or the plain machine form should ICU fail (it fails
// only when out of memory or given a locale it cannot load at all).
template <class Number>
std::string formatted(const icu::number::FormattedNumber& number, UErrorCode status, Number value)
{
    // A failure from the formatting call arrives in this status, so the number is read only after
    // success.
    if (U_SUCCESS(status)) {
        icu::UnicodeString text = number.toString(status);
        if (U_SUCCESS(status)) {
            return internal::utf8FromUnicode(text);
        }
    }
    // No grouping or rounding here: 2.25 asked for with one digit comes out as "2.25".
    return fmt::format("{}", value);
}

} // namespace

std::string decimal(double value, int maxFractionDigits, const TextLocale& locale)
{
    const int digits = std::clamp(maxFractionDigits, 0, 15);
    UErrorCode status = U_ZERO_ERROR;
    auto number = formatter(locale, digits).formatDouble(value, status);
    return formatted(number, status, value);
}

std::string whole(std::int64_t value, const TextLocale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    auto number = formatter(locale, wholeNumber).formatInt(value, status);
    return formatted(number, status, value);
}

} // namespace korvane::NumberText
