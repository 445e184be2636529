#pragma once

#include "support/EnumText.h"

#include <array>
#include <string>
#include <string_view>

namespace korvane {

// Whether a clean-up can be undone.
enum class Reversibility { movesToTrash, redownloadable, permanent, manual };

template <> struct EnumRawValues<Reversibility> {
    static constexpr std::array<std::string_view, 4> values{"movesToTrash", "redownloadable",
                                                            "permanent", "manual"};
};

// "Reversible — items move to the Trash", "Permanent, but can be downloaded
// again", "Permanent", "Described in the guide".
std::string title(Reversibility reversibility);

} // namespace korvane
