/*
 * Folds signed per-part steps into a net sum, a step list and a biggest step, while
 * SystemDataHistory does the comparing of snapshots.
 */
#include "timeline/SystemDataChanges.h"

#include "support/CheckedNumber.h"
#include "timeline/SystemDataHistory.h"

namespace korvane {

using PartID = SystemDataBreakdown::PartID;

const SystemDataChanges::PartChange* SystemDataChanges::change(PartID id) const
{
    const auto found = parts.find(id);
    return found == parts.end() ? nullptr : &found->second;
}

void SystemDataChanges::record(PartID id, std::int64_t bytes, Date date, bool isLikely)
{
    // An existing entry is left untouched, so the first call for a part decides isLikely.
    auto [entry, inserted] = parts.try_emplace(id, PartChange{.id = id, .isLikely = isLikely});
    PartChange& part = entry->second;
    part.netBytes = saturatingAdd(part.netBytes, bytes);
    if (bytes == 0) {
        return;
    }
    // Appended in call order, so steps must be recorded oldest first.
    part.steps.push_back(Step{bytes, date});
    // Strictly greater keeps the earlier of equals: +5 then -5 leaves +5, with netBytes 0.
    if (!part.biggestStep || magnitude(bytes) > magnitude(part.biggestStep->bytes)) {
        part.biggestStep = Step{bytes, date};
    }
}

SystemDataChanges SystemDataChanges::make(std::span<const StorageSnapshot> snapshots, Date since,
                                          const TimelineEngine& engine)
{
    return SystemDataHistory(snapshots, engine).changes(since);
}

} // namespace korvane
