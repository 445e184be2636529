#pragma once

#include "support/EnumText.h"

#include <array>
#include <string>
#include <string_view>

namespace korvane {

// How a recipe's data is removed.
enum class CleanupMechanism { trash, simctlDeleteUnavailable, simctlRuntimeDelete, guided, none };

template <> struct EnumRawValues<CleanupMechanism> {
    static constexpr std::array<std::string_view, 5> values{
        "trash", "simctlDeleteUnavailable", "simctlRuntimeDelete", "guided", "none"};
};

// How the clean-up removes items: "Move to Trash", "Delete with Xcode's simctl",
// "Guided procedure", "No action".
std::string title(CleanupMechanism mechanism);
// True exactly for the two mechanisms that remove data through the simulator
// command of the developer tools: nothing goes to the Trash, so the removal is
// permanent.
bool isAppleTool(CleanupMechanism mechanism);
// True for the mechanisms the system carries out by itself (trash and the two
// simulator commands), false for guided and none.
bool isAutomatic(CleanupMechanism mechanism);

} // namespace korvane
