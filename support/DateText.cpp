#include "support/DateText.h"

#include "support/internal/IcuText.h"

#include <cmath>
#include <memory>
#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace korvane::DateText {

namespace {

enum class Form {
    weekday,
    dayAndMonth,
    medium,
    longDateShortTime,
    mediumDateShortTime,
    weekdayDayAndMonth,
    weekdayDayMonthAndYear,
};

const char16_t* skeleton(Form form)
{
    switch (form) {
    case Form::weekday:
        return u"EEEE";
    case Form::weekdayDayAndMonth:
        return u"EEEEMMMMd";
    case Form::weekdayDayMonthAndYear:
        return u"EEEEMMMMdy";
    default:
        return u"MMMMd";
    }
}

std::unique_ptr<icu::DateFormat> makeFormat(const TextLocale& locale, Form form)
{
    const icu::Locale icu = internal::icuLocale(locale);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> format;
    if (form == Form::medium) {
        format.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icu));
    } else if (form == Form::longDateShortTime) {
        format.reset(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kLong,
                                                             icu::DateFormat::kShort, icu));
    } else if (form == Form::mediumDateShortTime) {
        format.reset(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium,
                                                             icu::DateFormat::kShort, icu));
    } else {
        // The skeleton names the fields; the generator gives the locale's
        // pattern for them, with its order and punctuation.
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(icu, status));
        if (U_FAILURE(status)) {
            return nullptr;
        }
        const icu::UnicodeString pattern =
            generator->getBestPattern(icu::UnicodeString(skeleton(form)), status);
        if (U_FAILURE(status)) {
            return nullptr;
        }
        format = std::make_unique<icu::SimpleDateFormat>(pattern, icu, status);
        if (U_FAILURE(status)) {
            return nullptr;
        }
    }
    if (!format) {
        return nullptr;
    }
    // An identifier ICU does not know gives its "unknown" zone, which is UTC.
    format->adoptTimeZone(
        icu::TimeZone::createTimeZone(internal::unicodeFromUtf8(locale.timeZoneIdentifier)));
    return format;
}

std::string formatted(Date date, const TextLocale& locale, Form form)
{
    if (!std::isfinite(date.secondsSince1970)) {
        return {};
    }
    thread_local internal::PerThreadCache<std::unique_ptr<icu::DateFormat>> cache;
    const std::string key = locale.localeIdentifier + '\x1f' + locale.timeZoneIdentifier + '\x1f' +
                            std::to_string(static_cast<int>(form));
    icu::DateFormat* format = cache.lookup(key, [&] { return makeFormat(locale, form); }).get();
    if (!format) {
        return {};
    }
    icu::UnicodeString text;
    format->format(date.secondsSince1970 * 1000.0, text);
    return internal::utf8FromUnicode(text);
}

} // namespace

std::string weekday(Date date, const TextLocale& locale)
{
    return formatted(date, locale, Form::weekday);
}

std::string dayAndMonth(Date date, const TextLocale& locale)
{
    return formatted(date, locale, Form::dayAndMonth);
}

std::string weekdayDayAndMonth(Date date, const TextLocale& locale, bool withYear)
{
    return formatted(date, locale,
                     withYear ? Form::weekdayDayMonthAndYear : Form::weekdayDayAndMonth);
}

std::optional<int> year(Date date, const TextLocale& locale)
{
    if (!std::isfinite(date.secondsSince1970)) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(
        icu::TimeZone::createTimeZone(internal::unicodeFromUtf8(locale.timeZoneIdentifier)),
        internal::icuLocale(locale), status));
    if (U_FAILURE(status) || !calendar) {
        return std::nullopt;
    }
    calendar->setTime(date.secondsSince1970 * 1000.0, status);
    const int32_t value = calendar->get(UCAL_EXTENDED_YEAR, status);
    return U_SUCCESS(status) ? std::optional<int>(value) : std::nullopt;
}

std::string medium(Date date, const TextLocale& locale)
{
    return formatted(date, locale, Form::medium);
}

std::string longDateShortTime(Date date, const TextLocale& locale)
{
    return formatted(date, locale, Form::longDateShortTime);
}

std::string mediumDateShortTime(Date date, const TextLocale& locale)
{
    return formatted(date, locale, Form::mediumDateShortTime);
}

} // namespace korvane::DateText
