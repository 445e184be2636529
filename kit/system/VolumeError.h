#pragma once

#include <string>

namespace korvane {

// Why a volume's capacities could not be read.
struct VolumeError {
    enum class Kind {
        unavailable, // the volume reported no usable capacity
        systemError, // the system refused the request (systemError holds errno)
    };
    Kind kind = Kind::unavailable;
    int systemError = 0;

    std::string description() const;

    bool operator==(const VolumeError&) const = default;
};

} // namespace korvane
