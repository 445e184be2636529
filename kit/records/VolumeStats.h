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

    // totalBytes - availableBytes, at least 0.
    std::int64_t usedBytes() const;
    // importantAvailableBytes - availableBytes, at least 0.
    std::int64_t purgeableEstimate() const;
    // usedBytes / totalBytes, or 0 when totalBytes is below 1.
    double usedFraction() const;

    bool operator==(const VolumeStats&) const = default;
};

// "name" and the four byte counts required; "formatDescription" omitted when absent.
template <> struct JsonCodec<VolumeStats> {
    static Json encode(const VolumeStats& value);
    static VolumeStats decode(const JsonDecoder& decoder);
};

} // namespace korvane
