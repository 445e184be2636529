#include "games/GamePeriodChange.h"

#include "support/CheckedNumber.h"
#include "timeline/GameChange.h"
#include "timeline/TimelineOrder.h"

namespace korvane {

std::map<std::string, GamePeriodChange> gamePeriodChanges(std::vector<StorageSnapshot> snapshots,
                                                          Date start)
{
    std::map<std::string, GamePeriodChange> changes;
    sortByDate(snapshots);
    if (snapshots.size() < 2) {
        return changes;
    }
    std::size_t base = 0;
    for (std::size_t i = 0; i < snapshots.size(); ++i) {
        if (snapshots[i].date.secondsSince1970 <= start.secondsSince1970) {
            base = i;
        }
    }
    for (std::size_t i = base; i + 1 < snapshots.size(); ++i) {
        for (const GameChange& change : gameChanges(snapshots[i], snapshots[i + 1])) {
            GamePeriodChange& period = changes[change.entry.item.id];
            period.netBytes = saturatingAdd(period.netBytes, change.bytes);
            const SystemDataChanges::Step step{change.bytes, change.date};
            period.steps.push_back(step);
            if ((!period.biggestStep && change.bytes != 0) ||
                (period.biggestStep &&
                 magnitude(change.bytes) > magnitude(period.biggestStep->bytes))) {
                period.biggestStep = step;
                period.likelyUpdate = change.likelyUpdate;
            }
            period.installed = period.installed || change.kind == GameChange::Kind::installed;
        }
    }
    return changes;
}

std::map<std::string, std::vector<SystemDataPoint>>
gameSizeSeries(std::vector<StorageSnapshot> snapshots, TimeRange range, Date now)
{
    std::map<std::string, std::vector<SystemDataPoint>> series;
    const std::optional<Date> start = startDate(range, now);
    sortByDate(snapshots);
    for (const StorageSnapshot& snapshot : snapshots) {
        if ((start && snapshot.date.secondsSince1970 < start->secondsSince1970) ||
            !snapshot.system || !snapshot.system->games) {
            continue;
        }
        for (const GameFacts::Entry& entry : snapshot.system->games->entries) {
            if (entry.bytes) {
                series[entry.item.id].push_back({snapshot.date, *entry.bytes, entry.couldntCheck});
            }
        }
    }
    return series;
}

} // namespace korvane
