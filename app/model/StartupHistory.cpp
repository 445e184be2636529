#include "model/StartupHistory.h"

#include <algorithm>
#include <set>

namespace korvane::app::StartupHistory {

std::vector<StorageSnapshot> joined(std::vector<StorageSnapshot> read,
                                    const std::vector<StorageSnapshot>& held,
                                    std::optional<std::int64_t> shownID)
{
    // Stored ids only grow, so every snapshot of this run has a greater id
    // than the one shown before the read.
    std::vector<const StorageSnapshot*> ofThisRun;
    std::set<std::int64_t> ids;
    for (const StorageSnapshot& snapshot : held) {
        if (!shownID || snapshot.id > *shownID) {
            ofThisRun.push_back(&snapshot);
            ids.insert(snapshot.id);
        }
    }
    if (ofThisRun.empty()) {
        return read;
    }
    std::erase_if(read, [&](const StorageSnapshot& snapshot) { return ids.contains(snapshot.id); });
    for (const StorageSnapshot* snapshot : ofThisRun) {
        read.push_back(*snapshot);
    }
    return read;
}

} // namespace korvane::app::StartupHistory
