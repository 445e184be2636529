#pragma once

// Data a regrowth watch found coming back: computed from the newest snapshot,
// never stored. Identified by its watch's id, so two findings of one watch are
// the same entry in lists.

#include "records/OSUpdateRecord.h"
#include "records/RegrowthWatch.h"
#include "records/Uuid.h"
#include "support/Date.h"

#include <cstdint>
#include <optional>

namespace korvane {

struct RegrowthFinding {
    RegrowthWatch watch;
    Date detectedAt;
    std::int64_t currentBytes = 0;     // the recipe's size now
    std::int64_t daysAfterCleanup = 0; // as the evaluator counts them
    std::optional<OSUpdateRecord> correlatedUpdate;

    const Uuid& id() const { return watch.id; }

    bool operator==(const RegrowthFinding&) const = default;
};

} // namespace korvane
