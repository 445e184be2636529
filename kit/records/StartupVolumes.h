#pragma once

#include <cstdint>

namespace korvane {

// How the startup disk's container divides its space among the system's own
// volumes. The volume inspector reads it; a scan result carries it and the
// system facts of a snapshot copy its three sizes.
struct StartupVolumes {
    std::int64_t macOSBytes = 0;            // the system and recovery volumes
    std::int64_t startupAndUpdateBytes = 0; // the start-up and update volumes
    std::int64_t swapBytes = 0;             // the swap volume

    bool operator==(const StartupVolumes&) const = default;
};

} // namespace korvane
