#include "timeline/SystemDataHistory.h"

#include "support/CheckedNumber.h"
#include "timeline/TimelineEngine.h"
#include "timeline/internal/SortedSnapshots.h"

#include <algorithm>

namespace korvane {

using PartID = SystemDataBreakdown::PartID;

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

SystemDataHistory::SystemDataHistory(std::span<const StorageSnapshot> snapshots,
                                     const TimelineEngine& engine)
    : m_sorted(std::make_unique<internal::SortedSnapshots>(snapshots))
    , m_engine(engine)
    , m_breakdowns(snapshots.size())
    , m_steps(snapshots.size())
{
}

SystemDataHistory::~SystemDataHistory() = default;

std::span<const StorageSnapshot> SystemDataHistory::sorted() const
{
    return m_sorted->view();
}

const std::map<Date, std::int64_t>& SystemDataHistory::appDataSizes()
{
    if (!m_appDataSizes) {
        m_appDataSizes = SystemDataBreakdown::appDataSizes(sorted(), m_engine);
    }
    return *m_appDataSizes;
}

const SystemDataBreakdown& SystemDataHistory::breakdown(std::size_t index)
{
    std::optional<SystemDataBreakdown>& kept = m_breakdowns.at(index);
    if (!kept) {
        const StorageSnapshot& snapshot = sorted()[index];
        const auto& sizes = appDataSizes();
        const auto size = sizes.find(snapshot.date);
        kept = SystemDataBreakdown::parts(
            snapshot, size == sizes.end() ? std::nullopt : std::optional(size->second), m_engine);
    }
    return *kept;
}

const SystemDataHistory::Step& SystemDataHistory::step(std::size_t index)
{
    std::optional<Step>& kept = m_steps.at(index);
    if (kept) {
        return *kept;
    }
    const StorageSnapshot& older = sorted()[index - 1];
    const StorageSnapshot& newer = sorted()[index];
    const SystemDataBreakdown& before = breakdown(index - 1);
    const SystemDataBreakdown& after = breakdown(index);
    std::map<PartID, std::int64_t> stepByPart;
    const auto addStep = [&](PartID id, std::int64_t bytes) {
        std::int64_t& sum = stepByPart[id];
        sum = saturatingAdd(sum, bytes);
    };

    for (const auto& [ruleID, change] : m_engine.delta(older, newer).ruleDeltas) {
        const auto measurement = newer.measurements.find(ruleID);
        if (measurement == newer.measurements.end()) {
            continue;
        }
        if (const auto part = SystemDataBreakdown::partOf(measurement->second);
            part && takesRecipeDeltas(*part)) {
            addStep(*part, change);
        }
    }

    const auto* olderAppData = before.part(PartID::appData);
    const auto* newerAppData = after.part(PartID::appData);
    if (olderAppData && newerAppData && olderAppData->bytes && newerAppData->bytes &&
        !olderAppData->couldntCheck && !newerAppData->couldntCheck &&
        olderAppData->ruleIDs == newerAppData->ruleIDs) {
        addStep(PartID::appData, saturatingSubtract(*newerAppData->bytes, *olderAppData->bytes));
    }

    Step made;
    if (older.system && newer.system) {
        const SystemFacts& was = *older.system;
        const SystemFacts& is = *newer.system;
        for (const auto& [id, bytes] : SystemDataBreakdown::reportedChanges(was, is)) {
            addStep(id, bytes);
        }
        // Where the snapshots' own space is measured, the change is known,
        // not worked out from purgeable space; a reading that sizes each
        // tool apart has no backup snapshots' part to work it out for.
        if (was.localSnapshots && is.localSnapshots && !is.localSnapshots->timeshift &&
            !is.localSnapshots->snapper &&
            !(was.localSnapshots->exactBackupSnapshotBytes() &&
              is.localSnapshots->exactBackupSnapshotBytes()) &&
            was.localSnapshots->timeMachineSnapshotDates !=
                is.localSnapshots->timeMachineSnapshotDates) {
            made.backupSnapshots = saturatingSubtract(newer.volume.purgeableEstimate(),
                                                      older.volume.purgeableEstimate());
        }
    }
    made.byPart.assign(stepByPart.begin(), stepByPart.end());
    kept = std::move(made);
    return *kept;
}

SystemDataChanges SystemDataHistory::changes(Date since)
{
    SystemDataChanges result;
    const std::span<const StorageSnapshot> snapshots = sorted();
    if (snapshots.empty()) {
        return result;
    }
    // The newest snapshot at or before `since`; the oldest when every one is newer.
    const auto later = std::upper_bound(
        snapshots.begin(), snapshots.end(), since,
        [](Date date, const StorageSnapshot& snapshot) { return date < snapshot.date; });
    const std::size_t start =
        later == snapshots.begin() ? 0 : static_cast<std::size_t>(later - snapshots.begin()) - 1;

    const SystemDataBreakdown* previous = &breakdown(start);
    const SystemDataBreakdown* base = nullptr;
    if (previous->total && !hasPartialTrash(snapshots[start])) {
        base = previous;
    }
    std::optional<std::int64_t> totalChange;
    std::optional<std::int64_t> shownChange;
    std::int64_t snapshotSum = 0; // purgeable growth with new backup snapshots since the base

    for (std::size_t i = start + 1; i < snapshots.size(); ++i) {
        const StorageSnapshot& newer = snapshots[i];
        const Step& made = step(i);
        const SystemDataBreakdown& current = breakdown(i);

        if (made.backupSnapshots) {
            result.record(PartID::timeMachineSnapshots, *made.backupSnapshots, newer.date, true);
        }
        for (const auto& [id, bytes] : made.byPart) {
            result.record(id, bytes, newer.date, false);
        }
        snapshotSum = saturatingAdd(snapshotSum, made.backupSnapshots.value_or(0));

        // Totals are compared only between snapshots whose total is usable; a
        // snapshot in between is skipped and its backup snapshot change still
        // counts towards the next comparison.
        if (current.total && !hasPartialTrash(newer)) {
            if (base) {
                totalChange = saturatingAdd(totalChange.value_or(0),
                                            saturatingSubtract(*current.total, *base->total));
                shownChange =
                    saturatingAdd(shownChange.value_or(0),
                                  saturatingSubtract(current.shownTotal(), base->shownTotal()));
                if (!base->partsExceedTotal && !current.partsExceedTotal) {
                    const std::int64_t unexplained =
                        saturatingSubtract(saturatingSubtract(*current.total, current.namedBytes()),
                                           saturatingSubtract(*base->total, base->namedBytes()));
                    const std::int64_t explainedBySnapshots =
                        snapshotSum < 1 || unexplained < 1 ? 0 : std::min(unexplained, snapshotSum);
                    result.record(PartID::notExplained, unexplained - explainedBySnapshots,
                                  newer.date, false);
                }
            }
            base = &current;
            snapshotSum = 0;
        }
        previous = &current;
    }

    const bool newestUsable =
        previous->total && !previous->partsExceedTotal && !hasPartialTrash(snapshots.back());
    if (newestUsable) {
        result.totalBytes = totalChange;
        result.shownBytes = shownChange;
    }
    for (const auto& [id, part] : result.parts) {
        if (!part.isLikely && id != PartID::notExplained) {
            result.namedBytes = saturatingAdd(result.namedBytes, part.netBytes);
        }
    }
    result.since = snapshots[start].date;
    return result;
}

std::map<PartID, std::vector<SystemDataPoint>> SystemDataHistory::series(TimeRange range, Date now)
{
    const std::span<const StorageSnapshot> snapshots = sorted();
    std::size_t first = 0;
    if (const std::optional<Date> cutoff = startDate(range, now)) {
        first = static_cast<std::size_t>(
            std::lower_bound(
                snapshots.begin(), snapshots.end(), *cutoff,
                [](const StorageSnapshot& snapshot, Date date) { return snapshot.date < date; }) -
            snapshots.begin());
    }

    std::map<PartID, std::vector<SystemDataPoint>> points;
    for (std::size_t i = first; i < snapshots.size(); ++i) {
        const StorageSnapshot& snapshot = snapshots[i];
        const SystemDataBreakdown& parts = breakdown(i);
        for (const auto* list : {&parts.inside, &parts.separately}) {
            for (const SystemDataBreakdown::Part& part : *list) {
                if (!part.bytes || (part.id == PartID::swapAndSleep && !snapshot.system)) {
                    continue;
                }
                points[part.id].push_back(
                    SystemDataPoint{snapshot.date, *part.bytes, part.couldntCheck});
            }
        }
    }
    return points;
}

} // namespace korvane
