#pragma once

#include "support/EnumText.h"

#include <array>
#include <string_view>

namespace korvane {

// What kind of scan ran.
enum class ScanKind { baseline, quick, full, scheduled, verification, demo };

template <> struct EnumRawValues<ScanKind> {
    static constexpr std::array<std::string_view, 6> values{"baseline", "quick", "full", "scheduled", "verification", "demo"};
};

} // namespace korvane
