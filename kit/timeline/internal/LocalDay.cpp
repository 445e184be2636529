#include "timeline/internal/LocalDay.h"

#include <cmath>
#include <memory>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace korvane::internal {

namespace {

constexpr double millisecondsPerDay = 86'400'000.0;
// Far beyond any stored date (about 27 million years) and well inside the range
// where day numbers and ICU's offsets are exact.
constexpr double largestSeconds = 1e15;

// Time zones are costly to build and not documented as safe to share, so each
// thread keeps the one it used last.
const icu::TimeZone& timeZone(const std::string& identifier)
{
    thread_local std::string cachedIdentifier;
    thread_local std::unique_ptr<icu::TimeZone> cached;
    if (!cached || cachedIdentifier != identifier) {
        // An identifier ICU does not know gives its "unknown" zone, which is UTC.
        cached.reset(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(identifier)));
        cachedIdentifier = identifier;
    }
    return *cached;
}

} // namespace

std::optional<std::int64_t> localDayNumber(Date date, const std::string& timeZoneIdentifier)
{
    const double seconds = date.secondsSince1970;
    if (!std::isfinite(seconds) || std::fabs(seconds) > largestSeconds) {
        return std::nullopt;
    }
    const double milliseconds = seconds * 1000.0;
    std::int32_t rawOffset = 0;
    std::int32_t daylightOffset = 0;
    UErrorCode status = U_ZERO_ERROR;
    timeZone(timeZoneIdentifier).getOffset(milliseconds, false, rawOffset, daylightOffset, status);
    if (U_FAILURE(status)) {
        rawOffset = 0;
        daylightOffset = 0;
    }
    const double local = milliseconds + static_cast<double>(rawOffset) + daylightOffset;
    return static_cast<std::int64_t>(std::floor(local / millisecondsPerDay));
}

} // namespace korvane::internal
