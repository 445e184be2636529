#pragma once

#include "support/EnumText.h"

#include <array>
#include <string_view>

namespace korvane {

// Whether a clean-up removes a recipe's path itself or the path's children.
enum class TargetMode { item, children };

template <> struct EnumRawValues<TargetMode> {
    static constexpr std::array<std::string_view, 2> values{"item", "children"};
};

} // namespace korvane
