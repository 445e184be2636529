#pragma once

// The tally of one run of records that moved items to the Trash.

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::app {

struct TrashRunOutcome {
    std::string id;                     // the first counted record's id
    std::vector<std::string> recordIDs; // the counted records, in run order
    std::int64_t movedBytes = 0;        // stillThere + gone + unchecked
    std::int64_t stillThereBytes = 0;
    std::int64_t goneBytes = 0;
    std::int64_t uncheckedBytes = 0;
    bool isAcknowledged = false; // every record id is acknowledged

    bool operator==(const TrashRunOutcome&) const = default;
};

} // namespace korvane::app
