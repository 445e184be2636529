#pragma once

#include <string>

namespace korvane {

// One Apple Intelligence feature that a managed (forced) preference governs.
// Identified by `key`.
struct AIRestriction {
    std::string key;           // the preference key, such as allowGenmoji
    std::string title;         // localised feature name
    bool isRestricted = false; // the managed value switches the feature off

    bool operator==(const AIRestriction&) const = default;
};

} // namespace korvane
