#pragma once

#include "support/EnumText.h"

#include <array>
#include <string>
#include <string_view>

namespace korvane {

// The groups of the home page and the charts.
enum class DisplayGroup {
    appleIntelligence,
    developer,
    virtualMachines,
    systemData,
    personal,
    unclassified
};

template <> struct EnumRawValues<DisplayGroup> {
    static constexpr std::array<std::string_view, 6> values{"appleIntelligence", "developer",
                                                            "virtualMachines",   "systemData",
                                                            "personal",          "unclassified"};
};

// The kit's chart title of the group.
std::string title(DisplayGroup group);

} // namespace korvane
