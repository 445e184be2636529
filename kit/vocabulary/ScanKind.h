#pragma once

#include "support/EnumText.h"

#include <array>
#include <string>
#include <string_view>

namespace korvane {

// What kind of scan ran.
enum class ScanKind { baseline, quick, full, scheduled, verification, demo };

template <> struct EnumRawValues<ScanKind> {
    static constexpr std::array<std::string_view, 6> values{"baseline",  "quick",        "full",
                                                            "scheduled", "verification", "demo"};
};

// "Baseline scan", "Quick check", "Scan Everything (Slower)", "Scheduled check",
// "Verification scan", "Demo scan".
std::string title(ScanKind kind);

} // namespace korvane
