#pragma once

#include "vocabulary/Confidence.h"
#include "vocabulary/StorageCategory.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// How much one owner (an application or the system) grew; identified by its
// owner id.
struct OwnerGrowth {
    std::string ownerID;
    std::string name;
    std::int64_t growth7d = 0;
    std::int64_t growth30d = 0;
    std::int64_t currentBytes = 0;
    std::vector<StorageCategory> categories; // of the owner's recipes, by category title
    std::vector<std::string> ruleIDs;        // ascending
    Confidence confidence = Confidence::high;

    const std::string& id() const { return ownerID; }

    bool operator==(const OwnerGrowth&) const = default;
};

} // namespace korvane
