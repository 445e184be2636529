#pragma once

#include "support/EnumText.h"

#include <array>
#include <string>
#include <string_view>

namespace korvane {

// Which places a scan may read under the granted permissions. Ordered by declaration.
enum class AccessTier { standard, downloads, appData, fullDiskAccess };

template <> struct EnumRawValues<AccessTier> {
    static constexpr std::array<std::string_view, 4> values{"standard", "downloads", "appData",
                                                            "fullDiskAccess"};
};

// The short name of the tier, such as "Downloads folder".
std::string title(AccessTier tier);
// What the tier lets a scan read, in one or two sentences.
std::string explanation(AccessTier tier);

} // namespace korvane
