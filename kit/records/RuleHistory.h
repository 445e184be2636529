#pragma once

#include "support/Date.h"

#include <cstdint>
#include <optional>

namespace korvane {

// When a recipe's data first appeared in the stored snapshots and how it grew.
// Computed outside classification and handed to it per recipe id.
struct RuleHistory {
    std::optional<Date> firstSeen;
    std::optional<Date> lastGrew;
    std::optional<std::int64_t> growth7d;  // bytes, may be negative
    std::optional<std::int64_t> growth30d; // bytes, may be negative

    // Every field absent: the history of a recipe that has none.
    static constexpr RuleHistory empty() { return {}; }

    bool operator==(const RuleHistory&) const = default;
};

} // namespace korvane
