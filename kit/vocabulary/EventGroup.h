#pragma once

#include "support/EnumText.h"

#include <array>
#include <string>
#include <string_view>

namespace korvane {

// The groups of What Changed.
enum class EventGroup { appleIntelligence, systemData, developerData, personalFiles, unattributed };

template <> struct EnumRawValues<EventGroup> {
    static constexpr std::array<std::string_view, 5> values{
        "appleIntelligence", "systemData", "developerData", "personalFiles", "unattributed"};
};

// The title of the group in What Changed.
std::string title(EventGroup group);

} // namespace korvane
