#pragma once

#include "vocabulary/AttributionKind.h"

#include <cstdint>
#include <string>

namespace korvane {

// One named cause in the headline summary; identified by its recipe id.
struct HeroContributor {
    std::string ruleID;
    std::string title;
    std::int64_t bytes = 0; // signed change
    AttributionKind attribution = AttributionKind::identified;

    const std::string& id() const { return ruleID; }

    bool operator==(const HeroContributor&) const = default;
};

} // namespace korvane
