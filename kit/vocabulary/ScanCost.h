#pragma once

#include "support/EnumText.h"

#include <array>
#include <string_view>

namespace korvane {

// How expensive measuring a recipe is. Ordered by declaration.
enum class ScanCost { cheap, moderate, expensive };

template <> struct EnumRawValues<ScanCost> {
    static constexpr std::array<std::string_view, 3> values{"cheap", "moderate", "expensive"};
};

} // namespace korvane
