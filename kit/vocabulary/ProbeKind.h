#pragma once

#include "support/EnumText.h"

#include <array>
#include <string_view>

namespace korvane {

// How a recipe is measured.
enum class ProbeKind {
    directorySize,
    agedChildren,
    simulatorRuntimes,
    simulatorDevices,
    localSnapshots,
    purgeable,
    unclassifiedRemainder,
    librarySurvey
};

template <> struct EnumRawValues<ProbeKind> {
    static constexpr std::array<std::string_view, 8> values{
        "directorySize",  "agedChildren", "simulatorRuntimes",     "simulatorDevices",
        "localSnapshots", "purgeable",    "unclassifiedRemainder", "librarySurvey"};
};

} // namespace korvane
