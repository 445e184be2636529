#pragma once

// The spans of time the charts and the changes can be shown over.

#include "support/Date.h"
#include "support/EnumText.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

enum class TimeRange { week, month, quarter, all };

template <> struct EnumRawValues<TimeRange> {
    static constexpr std::array<std::string_view, 4> values{"week", "month", "quarter", "all"};
};

// "7 Days", "30 Days", "90 Days", "All Time".
std::string title(TimeRange range);

// 7, 30, 90; none for all.
std::optional<int> days(TimeRange range);

// `before` moved back by the range's fixed span (604,800 s, 2,592,000 s or
// 7,776,000 s: whole days of 86,400 s, not calendar months); none for all.
std::optional<Date> startDate(TimeRange range, Date before);

} // namespace korvane
