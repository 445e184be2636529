#pragma once

#include "support/EnumText.h"

#include <array>
#include <string_view>

namespace korvane {

// How sure a judgement is. Ordered by declaration: low < medium < high.
enum class Confidence { low, medium, high };

template <> struct EnumRawValues<Confidence> {
    static constexpr std::array<std::string_view, 3> values{"low", "medium", "high"};
};

} // namespace korvane
