#pragma once

// The free-space figures of the startup disk as the sidebar footer and the
// menu-bar panel show them. Purgeable space (what the system can free by
// itself) "counts" when it adds at least 1,000,000,000 bytes and the two
// sizes print differently; otherwise the two numbers are treated as one.

#include "records/VolumeStats.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::app {

class UserDefaults;

// Which free-space figure is shown; stored as its raw text under
// "KorvaneFreeSpaceShows".
enum class FreeSpaceStyle { freeNow, available };

inline constexpr std::string_view freeSpaceShowsDefaultsKey = "KorvaneFreeSpaceShows";
// What the style is shown as when none was stored.
inline constexpr std::string_view defaultFreeSpaceShows = "freeNow";

// The raw text stored under "KorvaneFreeSpaceShows" in `defaults`;
// defaultFreeSpaceShows when unset, not text, or without defaults.
std::string storedFreeSpaceShows(const UserDefaults* defaults);

// "available" (exactly) gives `available`; anything else, `freeNow`.
FreeSpaceStyle freeSpaceStyle(std::string_view stored);

bool purgeableSpaceCounts(const VolumeStats& volume);

// "Free space unknown" without a volume; "%@ available" (with purgeable
// space) for the style `available` when purgeable space counts; else "%@ free".
std::string bigFreeSpaceText(const std::optional<VolumeStats>& volume, FreeSpaceStyle style);
// The number behind the big text: 0 without a volume.
std::int64_t freeSpaceNumber(const std::optional<VolumeStats>& volume, FreeSpaceStyle style);
// Only when purgeable space counts: "%@ free now" (style available) or "Up to
// %@ once macOS clears purgeable space" (style freeNow).
std::optional<std::string> freeSpaceSubline(const std::optional<VolumeStats>& volume,
                                            FreeSpaceStyle style);
// The short form: "%@ free now" or "Up to %@ with purgeable space".
std::optional<std::string> freeSpaceShortSubline(const std::optional<VolumeStats>& volume,
                                                 FreeSpaceStyle style);
// The big text and the subline, each followed by "." and joined by a space.
std::string freeSpaceAccessibilityText(const std::optional<VolumeStats>& volume,
                                       FreeSpaceStyle style);

} // namespace korvane::app
