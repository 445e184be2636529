#include "timeline/SystemDataChanges.h"

#include "support/CheckedNumber.h"
#include "timeline/TimelineEngine.h"
#include "timeline/internal/SortedSnapshots.h"

#include <algorithm>

namespace korvane {

using PartID = SystemDataBreakdown::PartID;

const SystemDataChanges::PartChange* SystemDataChanges::change(PartID id) const
{
    const auto found = parts.find(id);
    return found == parts.end() ? nullptr : &found->second;
}

void SystemDataChanges::record(PartID id, std::int64_t bytes, Date date, bool isLikely)
{
    auto [entry, inserted] = parts.try_emplace(id, PartChange{.id = id, .isLikely = isLikely});
    PartChange& part = entry->second;
    part.netBytes = saturatingAdd(part.netBytes, bytes);
    if (bytes == 0) {
        return;
    }
    part.steps.push_back(Step{bytes, date});
    if (!part.biggestStep || magnitude(bytes) > magnitude(part.biggestStep->bytes)) {
        part.biggestStep = Step{bytes, date};
    }
}

namespace {

bool hasPartialTrash(const StorageSnapshot& snapshot)
{
    return snapshot.system && snapshot.system->trashIsPartial.value_or(false);
}

// The parts whose changes come from elsewhere than the recipes' deltas: the
// ones counted apart from System Data, and app data, compared as a whole.
bool takesRecipeDeltas(PartID id)
{
    return id != PartID::appleIntelligence && id != PartID::deviceBackups &&
           id != PartID::messagesAndMail && id != PartID::appData;
}

} // namespace

SystemDataChanges SystemDataChanges::make(std::span<const StorageSnapshot> snapshots, Date since,
                                          const TimelineEngine& engine)
{
    SystemDataChanges changes;
    if (snapshots.empty()) {
        return changes;
    }
    const internal::SortedSnapshots sortedSnapshots(snapshots);
    const std::span<const StorageSnapshot> sorted = sortedSnapshots.view();
    std::size_t start = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (sorted[i].date <= since) {
            start = i;
        }
    }
    const auto sizes = SystemDataBreakdown::appDataSizes(sorted, engine);
    const auto breakdownOf = [&](const StorageSnapshot& snapshot) {
        const auto size = sizes.find(snapshot.date);
        return SystemDataBreakdown::parts(
            snapshot, size == sizes.end() ? std::nullopt : std::optional(size->second), engine);
    };

    SystemDataBreakdown previous = breakdownOf(sorted[start]);
    std::optional<SystemDataBreakdown> base;
    if (previous.total && !hasPartialTrash(sorted[start])) {
        base = previous;
    }
    std::optional<std::int64_t> totalChange;
    std::int64_t snapshotSum = 0; // purgeable growth with new backup snapshots since the base

    for (std::size_t i = start + 1; i < sorted.size(); ++i) {
        const StorageSnapshot& older = sorted[i - 1];
        const StorageSnapshot& newer = sorted[i];
        SystemDataBreakdown current = breakdownOf(newer);
        std::map<PartID, std::int64_t> stepByPart;
        const auto addStep = [&](PartID id, std::int64_t bytes) {
            std::int64_t& sum = stepByPart[id];
            sum = saturatingAdd(sum, bytes);
        };

        for (const auto& [ruleID, change] : engine.delta(older, newer).ruleDeltas) {
            const auto measurement = newer.measurements.find(ruleID);
            if (measurement == newer.measurements.end()) {
                continue;
            }
            if (const auto part = SystemDataBreakdown::partOf(measurement->second);
                part && takesRecipeDeltas(*part)) {
                addStep(*part, change);
            }
        }

        const auto* olderAppData = previous.part(PartID::appData);
        const auto* newerAppData = current.part(PartID::appData);
        if (olderAppData && newerAppData && olderAppData->bytes && newerAppData->bytes &&
            !olderAppData->couldntCheck && !newerAppData->couldntCheck &&
            olderAppData->ruleIDs == newerAppData->ruleIDs) {
            addStep(PartID::appData,
                    saturatingSubtract(*newerAppData->bytes, *olderAppData->bytes));
        }

        std::int64_t snapshotChange = 0;
        if (older.system && newer.system) {
            const SystemFacts& before = *older.system;
            const SystemFacts& after = *newer.system;
            for (const auto& [id, bytes] : SystemDataBreakdown::reportedChanges(before, after)) {
                addStep(id, bytes);
            }
            if (before.localSnapshots && after.localSnapshots &&
                before.localSnapshots->timeMachineSnapshotDates !=
                    after.localSnapshots->timeMachineSnapshotDates) {
                snapshotChange = saturatingSubtract(newer.volume.purgeableEstimate(),
                                                    older.volume.purgeableEstimate());
                changes.record(PartID::timeMachineSnapshots, snapshotChange, newer.date, true);
            }
        }
        for (const auto& [id, bytes] : stepByPart) {
            changes.record(id, bytes, newer.date, false);
        }
        snapshotSum = saturatingAdd(snapshotSum, snapshotChange);

        // Totals are compared only between snapshots whose total is usable; a
        // snapshot in between is skipped and its backup snapshot change still
        // counts towards the next comparison.
        if (current.total && !hasPartialTrash(newer)) {
            if (base) {
                totalChange = saturatingAdd(totalChange.value_or(0),
                                            saturatingSubtract(*current.total, *base->total));
                if (!base->partsExceedTotal && !current.partsExceedTotal) {
                    const std::int64_t unexplained =
                        saturatingSubtract(saturatingSubtract(*current.total, current.namedBytes()),
                                           saturatingSubtract(*base->total, base->namedBytes()));
                    const std::int64_t explainedBySnapshots =
                        snapshotSum < 1 || unexplained < 1 ? 0 : std::min(unexplained, snapshotSum);
                    changes.record(PartID::notExplained, unexplained - explainedBySnapshots,
                                   newer.date, false);
                }
            }
            base = current;
            snapshotSum = 0;
        }
        previous = std::move(current);
    }

    const bool newestUsable =
        previous.total && !previous.partsExceedTotal && !hasPartialTrash(sorted.back());
    if (newestUsable) {
        changes.totalBytes = totalChange;
    }
    for (const auto& [id, part] : changes.parts) {
        if (!part.isLikely && id != PartID::notExplained) {
            changes.namedBytes = saturatingAdd(changes.namedBytes, part.netBytes);
        }
    }
    changes.since = sorted[start].date;
    return changes;
}

} // namespace korvane
