#pragma once

#include "support/EnumText.h"

#include <array>
#include <string>
#include <string_view>

namespace korvane {

// How Apple Intelligence storage may be freed: caches the user may move to
// the Trash, models the system manages itself, assets that stay.
enum class AIStorageKind { removable, systemManaged, protected_ };

template <> struct EnumRawValues<AIStorageKind> {
    static constexpr std::array<std::string_view, 3> values{"removable", "systemManaged",
                                                            "protected"};
};

// "Removable", "System managed", "Protected".
std::string title(AIStorageKind kind);
// One or two sentences on what the kind holds and whether it can be removed.
std::string detailText(AIStorageKind kind);

} // namespace korvane
