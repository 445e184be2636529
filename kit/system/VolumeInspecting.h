#pragma once

// Volume capacities and the startup device: what the scanner, the clean-up
// executor and the receipt verifier ask of the disk. VolumeInspector is the
// live form; the demo world puts its simulated volume in its place.

#include "records/VolumeStats.h"
#include "system/VolumeError.h"

#include <expected>
#include <optional>
#include <string>

namespace korvane {

class VolumeInspecting {
public:
    virtual ~VolumeInspecting() = default;

    // The name and capacities of the file system that holds `path` (any item
    // on it). Callers that only need free space treat an error as no value.
    // Synchronous; may be called from any thread.
    virtual std::expected<VolumeStats, VolumeError> stats(const std::string& path) const = 0;

    // What the root file system is mounted from (such as /dev/nvme0n1p2), or
    // none.
    virtual std::optional<std::string> startupDevice() const = 0;

    // Whether the system keeps purgeable space that it frees on demand and
    // counts in importantAvailableBytes. A macOS volume does, and so do the
    // simulated ones; Linux has no such space (VolumeInspector says false),
    // and the scanner then reports the purgeable estimate as not present.
    virtual bool reportsPurgeableSpace() const { return true; }
};

} // namespace korvane
