#pragma once

// What a running storage-tool scan reports: what it is doing now, how many
// entries it has looked at and how many bytes it has read. Which entries
// count is each scan's own (the duplicate and largest-files scanners count
// every entry of their walk, folders included).

#include <cstdint>
#include <string>

namespace korvane {

struct StorageToolProgress {
    std::string label; // ready to show
    std::int64_t filesScanned = 0;
    std::int64_t bytesExamined = 0;

    bool operator==(const StorageToolProgress&) const = default;
};

} // namespace korvane
