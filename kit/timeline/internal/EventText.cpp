#include "timeline/internal/EventText.h"

#include "support/CheckedNumber.h"

#include <algorithm>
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

namespace {

bool isDigits(std::string_view text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

bool isSnapshotText(std::string_view text)
{
    const auto at = text.find('@');
    std::string_view seconds = text.substr(0, at);
    if (seconds.starts_with('-'))
        seconds.remove_prefix(1);
    return isDigits(seconds) && (at == std::string_view::npos || isDigits(text.substr(at + 1)));
}

bool reaches(std::int64_t bytes, std::int64_t threshold)
{
    return threshold <= 0 || magnitude(bytes) >= static_cast<std::uint64_t>(threshold);
}

} // namespace korvane::internal
