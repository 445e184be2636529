#include "timeline/FreeSpaceDrop.h"

#include "support/CheckedNumber.h"
#include "timeline/SystemDataBreakdown.h"
#include "timeline/TimelineEngine.h"
#include "timeline/internal/ByteMath.h"
#include "timeline/internal/SortedSnapshots.h"

#include <algorithm>
#include <vector>

namespace korvane {

std::int64_t FreeSpaceDrop::threshold(std::int64_t capacity)
{
    return std::max(minimumBytes,
                    internal::roundedBytes(static_cast<double>(capacity) * capacityShare));
}

namespace {

// Dates of `newer` that `older` does not list.
bool hasNewDate(const std::vector<Date>& older, const std::vector<Date>& newer)
{
    return std::ranges::any_of(
        newer, [&](Date date) { return std::ranges::find(older, date) == older.end(); });
}

} // namespace

std::optional<FreeSpaceDrop> FreeSpaceDrop::explain(std::span<const StorageSnapshot> snapshots,
                                                    const TimelineEngine& engine)
{
    if (snapshots.empty()) {
        return std::nullopt;
    }
    const internal::SortedSnapshots sortedSnapshots(snapshots);
    const std::span<const StorageSnapshot> sorted = sortedSnapshots.view();
    const StorageSnapshot& latest = sorted.back();

    const StorageSnapshot* base = nullptr;
    for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
        const StorageSnapshot& candidate = sorted[i];
        if (!(latest.date.secondsSince(candidate.date) <= window)) {
            continue;
        }
        // The most free space wins; of equal ones the oldest.
        if (!base || candidate.volume.availableBytes > base->volume.availableBytes) {
            base = &candidate;
        }
    }
    if (!base) {
        return std::nullopt;
    }
    const std::int64_t lost =
        saturatingSubtract(base->volume.availableBytes, latest.volume.availableBytes);
    if (lost < threshold(latest.volume.totalBytes)) {
        return std::nullopt;
    }

    std::vector<Cause> candidates;
    const auto consider = [&](std::string title, std::int64_t bytes, bool isLikely) {
        if (bytes < engine.groupEventThreshold) {
            return;
        }
        const bool isMostOfIt = static_cast<double>(bytes) >= 0.5 * static_cast<double>(lost);
        candidates.push_back(Cause{std::move(title), bytes, isLikely, isMostOfIt});
    };

    const SnapshotDelta delta = engine.delta(*base, latest);
    for (const auto& [ruleID, change] : delta.ruleDeltas) {
        if (change > 0) {
            const auto rule = engine.rules.find(ruleID);
            consider(rule == engine.rules.end() ? ruleID : rule->second.title, change, false);
        }
    }
    if (const auto attribution = engine.folderAttribution(*base, latest, delta.ruleDeltas, true)) {
        for (const auto* list : {&attribution->named, &attribution->library}) {
            for (const FolderChange& change : *list) {
                if (change.bytes > 0) {
                    consider(FolderSizes::displayName(change.path, change.labels), change.bytes,
                             false);
                }
            }
        }
    }
    if (base->system && latest.system) {
        const SystemFacts& before = *base->system;
        const SystemFacts& after = *latest.system;
        for (const auto& [id, bytes] : SystemDataBreakdown::reportedChanges(before, after)) {
            consider(title(id), bytes, false);
        }
        if (before.localSnapshots && after.localSnapshots &&
            hasNewDate(before.localSnapshots->timeMachineSnapshotDates,
                       after.localSnapshots->timeMachineSnapshotDates)) {
            // New local backups pin space the system counts as purgeable.
            consider(title(SystemDataBreakdown::PartID::timeMachineSnapshots),
                     saturatingSubtract(latest.volume.purgeableEstimate(),
                                        base->volume.purgeableEstimate()),
                     true);
        }
    }

    FreeSpaceDrop drop{lost, base->date, latest.date, std::nullopt};
    for (Cause& candidate : candidates) {
        if (!drop.cause || candidate.bytes > drop.cause->bytes) {
            drop.cause = std::move(candidate);
        }
    }
    return drop;
}

} // namespace korvane
