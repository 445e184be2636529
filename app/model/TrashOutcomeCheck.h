#pragma once

// One recomputation of the Trash outcome from the runs of records, whether
// each Trash path is still there, the free space and the remembered state.
// Pure: the model gathers the inputs and stores the results.
//
// Records older than 30 days are not counted; memory entries leave one day
// after that. A first refresh (memory not seeded) settles silently every
// record that had already left the Trash, so old results are never announced;
// a record seen with items in the Trash is watched, and when it has fully
// left, the line announces it once until it is acknowledged.

#include "model/TrashLine.h"
#include "model/TrashOutcomeMemory.h"
#include "model/TrashRun.h"
#include "model/TrashRunOutcome.h"
#include "operations/TrashItemPresence.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane::app {

struct TrashOutcomeCheck {
    static constexpr double recordWindowSeconds = 2'592'000; // 30 days
    static constexpr double memoryWindowSeconds = 2'678'400; // 31 days

    std::vector<TrashRunOutcome> runs;
    std::optional<TrashLine> line;
    // The records behind a freshly reached leftTheTrash line; empty otherwise.
    std::map<std::string, Date> resultRecords;
    TrashOutcomeMemory memory; // pruned, updated and seeded

    // A path missing from `presence` (or an empty map) counts as unknown,
    // never as gone. Byte sums saturate.
    static TrashOutcomeCheck refresh(const std::vector<TrashRun>& runs,
                                     const std::map<std::string, TrashItemPresence>& presence,
                                     const std::optional<FreeSpaceReading>& freeSpace,
                                     TrashOutcomeMemory memory, bool needsFullDiskAccess, Date now);

    bool operator==(const TrashOutcomeCheck&) const = default;
};

} // namespace korvane::app
