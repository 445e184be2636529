#include "store/internal/Thinning.h"

#include "support/CheckedNumber.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace korvane::internal {

namespace {

enum class Period { day, week };

std::int64_t periodNumber(double date, double periodSeconds)
{
    // Dates come from the database, which a damaged file can fill with
    // anything: clamp instead of converting out of range.
    return clampedInteger<std::int64_t>(std::floor(date / periodSeconds));
}

} // namespace

std::vector<std::int64_t> rowsToThin(const std::vector<DatedRow>& rows, Date now)
{
    // The survivor of each period so far, as an index into `rows`; walking
    // from the newest row, the first readable one of a period replaces an
    // unreadable survivor and is never replaced itself.
    std::map<std::tuple<std::string, Period, std::int64_t>, std::size_t> survivors;
    std::vector<bool> thinned(rows.size(), false);
    for (std::size_t index = rows.size(); index-- > 0;) {
        const DatedRow& row = rows[index];
        const double age = now.secondsSince1970 - row.date;
        if (!(age >= thinningKeepAllSeconds)) {
            continue; // young (or not a number): always kept
        }
        const auto key =
            age < thinningDailySeconds
                ? std::tuple(row.group, Period::day, periodNumber(row.date, secondsPerDay))
                : std::tuple(row.group, Period::week, periodNumber(row.date, secondsPerWeek));
        const auto [survivor, first] = survivors.try_emplace(key, index);
        if (first) {
            continue;
        }
        if (row.readable && !rows[survivor->second].readable) {
            thinned[survivor->second] = true;
            survivor->second = index;
        } else {
            thinned[index] = true;
        }
    }
    std::vector<std::int64_t> doomed;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        if (thinned[index]) {
            doomed.push_back(rows[index].id);
        }
    }
    return doomed;
}

} // namespace korvane::internal
