#pragma once

// Whether Siri is switched on, as the user's preferences say.

#include "support/EnumText.h"

#include <array>
#include <string>
#include <string_view>

namespace korvane {

enum class SiriState { enabled, disabled, unknown };

template <> struct EnumRawValues<SiriState> {
    static constexpr std::array<std::string_view, 3> values{"enabled", "disabled", "unknown"};
};

// "On", "Off", "Unknown".
std::string statusLabel(SiriState state);

} // namespace korvane
