/*
 * Turns a date into UTC text by flooring it to whole seconds, checking the range and only then
 * splitting it into calendar fields.
 */
#include "report/ReportDate.h"

#include <cmath>
#include <ctime>
#include <fmt/format.h>

namespace korvane {

std::optional<std::string> isoDateText(Date date)
{
    // 0001-01-01T00:00:00Z and 9999-12-31T23:59:59Z.
    constexpr double earliest = -62'135'596'800;
    constexpr double latest = 253'402'300'799;
    // Flooring before the check lets 253402300799.9 pass as the last second, and turns -0.5 into
    // -1, 1969-12-31T23:59:59Z.
    const double seconds = std::floor(date.secondsSince1970);
    if (!std::isfinite(seconds) || seconds < earliest || seconds > latest) {
        return std::nullopt;
    }
    const auto whole = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (!::gmtime_r(&whole, &parts)) {
        return std::nullopt;
    }
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", parts.tm_year + 1900,
                       parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

} // namespace korvane
