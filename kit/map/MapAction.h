#pragma once

// What the storage map screen offers to do with a block. Not stored.

#include "support/EnumText.h"

#include <array>
#include <string_view>

namespace korvane {

enum class MapAction {
    open,
    openSystemData,
    revealInFinder,
    reviewInCleanUp,
    keepAnEyeOn,
    privacyAndAccess,
    moveToTrash
};

template <> struct EnumRawValues<MapAction> {
    static constexpr std::array<std::string_view, 7> values{
        "open",        "openSystemData",   "revealInFinder", "reviewInCleanUp",
        "keepAnEyeOn", "privacyAndAccess", "moveToTrash"};
};

} // namespace korvane
