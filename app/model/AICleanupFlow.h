#pragma once

// The Apple Intelligence clean-up on screen: its stage, the breakdown measured
// for it, and whether the user confirmed turning Apple Intelligence off.

#include "cleanup/CleanupProgress.h"
#include "intelligence/AICleanupResult.h"
#include "intelligence/AIStorageBreakdown.h"
#include "records/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::app {

struct AICleanupFlow {
    struct Stage {
        enum class Phase { preparing, measuring, confirm, removing, verifying, finished, failed };

        Phase phase = Phase::preparing;
        std::optional<CleanupProgress> progress; // removing, none before the first report
        std::optional<AICleanupResult> result;   // finished
        std::string message;                     // failed

        bool operator==(const Stage&) const = default;
    };

    Uuid id;
    Stage stage;
    std::optional<AIStorageBreakdown> breakdown;
    bool confirmedOff = false;

    // The removable entries of the breakdown whose size is known, in order;
    // empty without a breakdown.
    std::vector<AIStorageEntry> measuredEntries() const;
    // Their sizes added up (saturating).
    std::int64_t totalBytes() const;

    bool operator==(const AICleanupFlow&) const = default;
};

} // namespace korvane::app
