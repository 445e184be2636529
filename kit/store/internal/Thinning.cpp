#include "store/internal/Thinning.h"

#include "support/CheckedNumber.h"

#include <algorithm>
#include <cmath>
#include <set>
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
    std::set<std::tuple<std::string, Period, std::int64_t>> usedPeriods;
    std::vector<std::int64_t> doomed;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        const double age = now.secondsSince1970 - row->date;
        if (!(age >= thinningKeepAllSeconds)) {
            continue; // young (or not a number): always kept
        }
        const auto key =
            age < thinningDailySeconds
                ? std::tuple(row->group, Period::day, periodNumber(row->date, secondsPerDay))
                : std::tuple(row->group, Period::week, periodNumber(row->date, secondsPerWeek));
        if (!usedPeriods.insert(key).second) {
            doomed.push_back(row->id);
        }
    }
    std::reverse(doomed.begin(), doomed.end());
    return doomed;
}

} // namespace korvane::internal
