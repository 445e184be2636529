#pragma once

#include "support/EnumText.h"

#include <array>
#include <string>
#include <string_view>

namespace korvane {

// The game launchers the system knows. Declaration order is the order in
// which launchers are shown, sorted and listed everywhere.
enum class GameLauncher { steam, crossOver, whisky, epic, heroic, minecraft, apps };

template <> struct EnumRawValues<GameLauncher> {
    static constexpr std::array<std::string_view, 7> values{"steam",  "crossOver", "whisky", "epic",
                                                            "heroic", "minecraft", "apps"};
};

// The product name of a launcher, never translated ("Steam", "Epic Games",
// ...); for `apps` the localised "Games in your apps".
std::string title(GameLauncher launcher);

} // namespace korvane
