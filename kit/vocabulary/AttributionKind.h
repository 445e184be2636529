#pragma once

#include "support/EnumText.h"

#include <array>
#include <string>
#include <string_view>

namespace korvane {

// Whether the cause of a change was found at a known location or inferred from timing or
// correlation.
enum class AttributionKind { identified, inferred };

template <> struct EnumRawValues<AttributionKind> {
    static constexpr std::array<std::string_view, 2> values{"identified", "inferred"};
};

// "Identified" or "Inferred".
std::string title(AttributionKind kind);
// The label in front of a cause sentence in What Changed: "Cause" or "Likely cause".
std::string causeLabel(AttributionKind kind);

} // namespace korvane
