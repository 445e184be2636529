#pragma once

// Whether a path in the Trash still leads to something.

#include "support/EnumText.h"

#include <array>
#include <string>
#include <string_view>

namespace korvane {

enum class TrashItemPresence { present, gone, unknown };

template <> struct EnumRawValues<TrashItemPresence> {
    static constexpr std::array<std::string_view, 3> values{"present", "gone", "unknown"};
};

// lstat of `path`: present when it succeeds; gone for ENOENT when the folder
// holding it (the Trash's files/) is there; else unknown, as when that
// folder or the drive holding it is absent.
TrashItemPresence trashItemPresence(const std::string& path);

} // namespace korvane
