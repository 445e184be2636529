#pragma once

// What the largest-files finder found: the files below the folders searched
// that take the most space on disk, largest first. Plain values, never stored.

#include "support/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// One large file. Identified by its path.
struct LargestFileItem {
    std::string url; // the file's path
    std::int64_t logicalBytes = 0;
    std::int64_t allocatedBytes = 0; // what it is ranked by
    std::optional<Date> modified;    // content modification, when known
    bool mayShareFileContent = false;

    const std::string& id() const { return url; }

    bool operator==(const LargestFileItem&) const = default;
};

struct LargestFilesResult {
    std::vector<std::string> roots; // the folders searched, normalised
    std::vector<LargestFileItem> files;
    std::int64_t filesScanned = 0; // regular files checked; no folder
    std::int64_t hardLinksSkipped = 0;
    std::int64_t unreadableCount = 0;

    bool operator==(const LargestFilesResult&) const = default;
};

} // namespace korvane
