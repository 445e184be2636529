#pragma once

#include "support/EnumText.h"

#include <array>
#include <string>
#include <string_view>

namespace korvane {

// How sure a judgement is. Ordered by declaration: low < medium < high.
enum class Confidence { low, medium, high };

template <> struct EnumRawValues<Confidence> {
    static constexpr std::array<std::string_view, 3> values{"low", "medium", "high"};
};

// "Low confidence", "Medium confidence", "High confidence".
std::string title(Confidence confidence);
// "Low", "Medium", "High".
std::string shortTitle(Confidence confidence);
// The next lower level, never below low: high gives medium, medium and low give low.
Confidence lowered(Confidence confidence);

} // namespace korvane
