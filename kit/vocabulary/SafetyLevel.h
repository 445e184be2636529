#pragma once

#include "support/EnumText.h"

#include <array>
#include <string_view>

namespace korvane {

// How risky removing a finding is.
enum class SafetyLevel { safe, recoverable, review, protected_, guided, unknown };

template <> struct EnumRawValues<SafetyLevel> {
    static constexpr std::array<std::string_view, 6> values{"safe", "recoverable", "review", "protected", "guided", "unknown"};
};

} // namespace korvane
