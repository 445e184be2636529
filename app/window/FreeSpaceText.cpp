#include "window/FreeSpaceText.h"

#include "services/UserDefaults.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"

namespace korvane::app {

std::string storedFreeSpaceShows(const UserDefaults* defaults)
{
    if (!defaults) {
        return std::string(defaultFreeSpaceShows);
    }
    return defaults->stringValue(freeSpaceShowsDefaultsKey)
        .value_or(std::string(defaultFreeSpaceShows));
}

FreeSpaceStyle freeSpaceStyle(std::string_view stored)
{
    return stored == "available" ? FreeSpaceStyle::available : FreeSpaceStyle::freeNow;
}

bool purgeableSpaceCounts(const VolumeStats& volume)
{
    // Subtracting could overflow for values read from outside.
    std::int64_t gap = 0;
    const bool overflowed =
        __builtin_sub_overflow(volume.importantAvailableBytes, volume.availableBytes, &gap);
    const bool large =
        overflowed ? volume.importantAvailableBytes > volume.availableBytes : gap > 999'999'999;
    return large && ByteFormat::string(volume.importantAvailableBytes) !=
                        ByteFormat::string(volume.availableBytes);
}

namespace {

bool showsAvailable(const VolumeStats& volume, FreeSpaceStyle style)
{
    return style == FreeSpaceStyle::available && purgeableSpaceCounts(volume);
}

} // namespace

std::string bigFreeSpaceText(const std::optional<VolumeStats>& volume, FreeSpaceStyle style)
{
    if (!volume)
        return localized("Free space unknown", "Big free-space number when the disk is unknown");
    if (showsAvailable(*volume, style))
        return localized("%@ available",
                         "Big free-space number including purgeable space; the placeholder is a "
                         "size",
                         {ByteFormat::string(volume->importantAvailableBytes)});
    return localized("%@ free", "Big free-space number; the placeholder is a size",
                     {ByteFormat::string(volume->availableBytes)});
}

std::int64_t freeSpaceNumber(const std::optional<VolumeStats>& volume, FreeSpaceStyle style)
{
    if (!volume)
        return 0;
    return showsAvailable(*volume, style) ? volume->importantAvailableBytes
                                          : volume->availableBytes;
}

namespace {

// The line under a free-space figure: the free size for the style
// `available`, else `upToPattern` with the size including purgeable space.
std::optional<std::string> sublineWith(const std::optional<VolumeStats>& volume,
                                       FreeSpaceStyle style, std::string_view upToPattern,
                                       std::string_view upToComment)
{
    if (!volume || !purgeableSpaceCounts(*volume))
        return std::nullopt;
    if (style == FreeSpaceStyle::available)
        return localized("%@ free now",
                         "Under the big free-space number; the placeholder is a size",
                         {ByteFormat::string(volume->availableBytes)});
    return localized(upToPattern, upToComment,
                     {ByteFormat::string(volume->importantAvailableBytes)});
}

} // namespace

std::optional<std::string> freeSpaceSubline(const std::optional<VolumeStats>& volume,
                                            FreeSpaceStyle style)
{
    return sublineWith(volume, style, "Up to %@ once macOS clears purgeable space",
                       "Under the big free-space number; the placeholder is a size");
}

std::optional<std::string> freeSpaceShortSubline(const std::optional<VolumeStats>& volume,
                                                 FreeSpaceStyle style)
{
    return sublineWith(volume, style, "Up to %@ with purgeable space",
                       "Short line under a free-space number; the placeholder is a size");
}

std::string freeSpaceAccessibilityText(const std::optional<VolumeStats>& volume,
                                       FreeSpaceStyle style)
{
    std::string text = bigFreeSpaceText(volume, style) + ".";
    if (const auto subline = freeSpaceSubline(volume, style))
        text += " " + *subline + ".";
    return text;
}

} // namespace korvane::app
