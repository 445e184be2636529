#include "timeline/internal/EventText.h"

#include "support/CheckedNumber.h"

#include <cmath>

namespace korvane::internal {

std::string secondsText(Date date)
{
    return std::to_string(clampedInteger<std::int64_t>(std::trunc(date.secondsSince1970)));
}

std::string snapshotText(const StorageSnapshot& snapshot)
{
    std::string text = secondsText(snapshot.date);
    if (snapshot.id != 0) {
        text += "@" + std::to_string(snapshot.id);
    }
    return text;
}

bool reaches(std::int64_t bytes, std::int64_t threshold)
{
    return threshold <= 0 || magnitude(bytes) >= static_cast<std::uint64_t>(threshold);
}

} // namespace korvane::internal
