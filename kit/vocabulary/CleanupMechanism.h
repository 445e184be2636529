#pragma once

#include "support/EnumText.h"

#include <array>
#include <string_view>

namespace korvane {

// How a recipe's data is removed.
enum class CleanupMechanism { trash, simctlDeleteUnavailable, simctlRuntimeDelete, guided, none };

template <> struct EnumRawValues<CleanupMechanism> {
    static constexpr std::array<std::string_view, 5> values{"trash", "simctlDeleteUnavailable", "simctlRuntimeDelete", "guided", "none"};
};

} // namespace korvane
