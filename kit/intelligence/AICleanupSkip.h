#pragma once

#include "intelligence/AICleanupRejection.h"

#include <string>

namespace korvane {

// One folder left out of the clean-up, identified by its absolute path.
struct AICleanupSkip {
    std::string path;
    AICleanupRejection reason;

    bool operator==(const AICleanupSkip&) const = default;
};

} // namespace korvane
