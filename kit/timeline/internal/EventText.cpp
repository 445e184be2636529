#include "timeline/internal/EventText.h"

#include "support/CheckedNumber.h"

#include <cmath>

namespace korvane::internal {

std::string secondsText(Date date)
{
    return std::to_string(clampedInteger<std::int64_t>(std::trunc(date.secondsSince1970)));
}

bool reaches(std::int64_t bytes, std::int64_t threshold)
{
    return threshold <= 0 || magnitude(bytes) >= static_cast<std::uint64_t>(threshold);
}

} // namespace korvane::internal
