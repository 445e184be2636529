#include "timeline/RuleHistories.h"

#include "timeline/TimeRange.h"
#include "timeline/TimelineEngine.h"
#include "timeline/internal/SortedSnapshots.h"

namespace korvane {

namespace {

constexpr std::int64_t largeRecipe = 5'000'000'000;
constexpr std::int64_t smallRecipeGrowth = 50'000'000;

} // namespace

bool isSignificantGrowth(std::int64_t before, std::int64_t change)
{
    return before < largeRecipe ? change > smallRecipeGrowth : change > before / 100;
}

std::map<std::string, RuleHistory>
ruleHistories(const TimelineEngine& engine, std::span<const StorageSnapshot> snapshots, Date now)
{
    std::map<std::string, RuleHistory> histories;
    const internal::SortedSnapshots sortedSnapshots(snapshots);
    const auto sorted = sortedSnapshots.view();
    if (sorted.empty()) {
        return histories;
    }

    for (const StorageSnapshot& snapshot : sorted) {
        for (const auto& [id, measurement] : snapshot.measurements) {
            if (measurement.isCarriedForward || measurement.allocatedBytes <= 0) {
                continue;
            }
            RuleHistory& history = histories[id];
            if (!history.firstSeen) {
                history.firstSeen = snapshot.date;
            }
        }
    }

    for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
        const StorageSnapshot& older = sorted[i];
        const StorageSnapshot& newer = sorted[i + 1];
        for (const auto& [id, change] : engine.delta(older, newer).ruleDeltas) {
            const auto previous = older.measurements.find(id);
            const std::int64_t before =
                previous == older.measurements.end() ? 0 : previous->second.allocatedBytes;
            if (isSignificantGrowth(before, change)) {
                histories[id].lastGrew = newer.date;
            }
        }
    }

    const auto weekly =
        engine.accumulate(sorted, startDate(TimeRange::week, now).value(), false).ruleDeltas;
    const auto monthly =
        engine.accumulate(sorted, startDate(TimeRange::month, now).value(), false).ruleDeltas;
    for (const auto& [id, change] : weekly) {
        histories[id]; // the week's recipes get a history even without the fields above
    }
    for (auto& [id, history] : histories) {
        if (const auto found = weekly.find(id); found != weekly.end()) {
            history.growth7d = found->second;
        }
        if (const auto found = monthly.find(id); found != monthly.end()) {
            history.growth30d = found->second;
        }
    }
    return histories;
}

} // namespace korvane
