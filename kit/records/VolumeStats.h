#pragma once

#include "support/Json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// The name and capacities of a volume at one moment.
struct VolumeStats {
    std::string name; // as shown
    std::int64_t totalBytes = 0;
    std::int64_t availableBytes = 0;
    // Space for important use, including what the system can purge; the
    // reader never sets it below availableBytes.
    std::int64_t importantAvailableBytes = 0;
    std::int64_t opportunisticAvailableBytes = 0;
    std::optional<std::string> formatDescription;
    // Free blocks only the system (root) may write: neither used nor
    // available to the user (5 % of an ext4 file system). None where the
    // reading gave no figure: a volume read before the figure was kept,
    // whose availableBytes still left it out, so its used space counts it.
    std::optional<std::int64_t> reservedBytes;
    // Whether the reserved blocks are kept for root, as the ext family keeps
    // them ("reserved for the system"); false where the file system keeps
    // them for itself (btrfs keeps room for its metadata).
    bool reservedForRoot = true;

    // totalBytes - availableBytes - reservedBytes (the blocks in use, as df
    // counts them), at least 0.
    std::int64_t usedBytes() const;
    // How much more is used in `after` than in `before`. When only one of the
    // two readings has its reserved figure, both count the reserve as used
    // (as the older reading did), so that the change is what files did, not
    // how the disk was read.
    static std::int64_t usedChange(const VolumeStats& before, const VolumeStats& after);
    // importantAvailableBytes - availableBytes, at least 0.
    std::int64_t purgeableEstimate() const;
    // usedBytes / totalBytes, or 0 when totalBytes is below 1.
    double usedFraction() const;

    bool operator==(const VolumeStats&) const = default;
};

// "name" and the four byte counts required; "formatDescription" and
// "reservedBytes" omitted when absent, "reservedForRoot" written and read
// with "reservedBytes". A reading made before "reservedForRoot" was kept has
// the reserve of its format: root's on the ext family, the file system's own
// on any other and where the reading has no format. The reader of those days
// found the format by the device number of the path, which on btrfs names
// the subvolume and no mount, so it found none there; an ext file system's
// paths carry its mount's device, and its readings have their format.
template <> struct JsonCodec<VolumeStats> {
    static Json encode(const VolumeStats& value);
    static VolumeStats decode(const JsonDecoder& decoder);
};

} // namespace korvane
