#pragma once

// What a manual recovery changed: the startup volume's available bytes and
// the measured model assets before and after, and when it was compared.

#include "support/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::app {

struct RecoveryComparison {
    std::int64_t availableBefore = 0;
    std::int64_t availableAfter = 0;
    std::optional<std::int64_t> assetBytesBefore;
    std::optional<std::int64_t> assetBytesAfter;
    std::vector<std::string> groupsBefore;
    std::vector<std::string> groupsAfter;
    Date date;

    bool operator==(const RecoveryComparison&) const = default;
};

} // namespace korvane::app
