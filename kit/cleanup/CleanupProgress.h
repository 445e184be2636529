#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// How far a running clean-up action is.
struct CleanupProgress {
    std::string actionTitle;
    std::int64_t completedItems = 0;
    std::int64_t totalItems = 0;

    // completed / total, or 0 without items; not clamped.
    double fraction() const
    {
        return totalItems > 0
                   ? static_cast<double>(completedItems) / static_cast<double>(totalItems)
                   : 0.0;
    }

    bool operator==(const CleanupProgress&) const = default;
};

} // namespace korvane
