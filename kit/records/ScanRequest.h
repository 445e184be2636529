#pragma once

#include "recipes/ClassificationRule.h"
#include "records/FolderSizes.h"
#include "records/GameFacts.h"
#include "records/TaskPriority.h"
#include "support/Date.h"
#include "vocabulary/AccessTier.h"
#include "vocabulary/ScanKind.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane {

// What the application asks the scanning service to measure. A plain value
// copied freely; it is never stored.
struct ScanRequest {
    // The last known measurement of the Trash.
    struct PreviousTrash {
        std::int64_t bytes = 0; // what the Trash held then
        Date measuredAt;
        bool isPartial = false; // some Trash locations were unreadable then

        bool operator==(const PreviousTrash&) const = default;
    };

    ScanKind kind = ScanKind::quick;
    std::set<AccessTier> enabledTiers;     // the places the scan may read
    std::vector<ClassificationRule> rules; // in the order the scan takes them
    // Allocated bytes the newest stored snapshot recorded per recipe id;
    // empty without a stored snapshot.
    std::map<std::string, std::int64_t> previousAllocations;
    bool measuresFolders = false;               // also measure the home folder's parts
    std::optional<FolderSizes> previousFolders; // of the newest snapshot that has any
    std::vector<std::string> pinnedFolders;     // measured with the folders
    TaskPriority priority = TaskPriority::utility;
    std::optional<PreviousTrash> previousTrash; // set by the caller after building
    std::optional<GameFacts> previousGames;     // set by the caller after building
};

} // namespace korvane
