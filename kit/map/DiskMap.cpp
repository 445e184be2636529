#include "map/DiskMap.h"

#include "timeline/SystemDataChanges.h"

#include <algorithm>

namespace korvane {

namespace {

constexpr double weekSeconds = 604'800;

std::vector<StorageSnapshot> oldestFirst(std::vector<StorageSnapshot> snapshots)
{
    std::stable_sort(
        snapshots.begin(), snapshots.end(),
        [](const StorageSnapshot& a, const StorageSnapshot& b) { return a.date < b.date; });
    return snapshots;
}

} // namespace

std::optional<DiskMap::PeriodChanges>
DiskMap::PeriodChanges::make(MapPeriod period, const StorageSnapshot& latest,
                             std::span<const StorageSnapshot> history, const TimelineEngine& engine,
                             Date now)
{
    const auto candidate = baseSnapshot(period, latest, history);
    if (!candidate) {
        return std::nullopt;
    }
    std::vector<StorageSnapshot> snapshots;
    Date start;
    if (period == MapPeriod::thisWeek) {
        snapshots = oldestFirst({history.begin(), history.end()});
        start = now.addingSeconds(-weekSeconds);
    } else {
        for (const StorageSnapshot& snapshot : history) {
            if (snapshot.date < latest.date) {
                snapshots.push_back(snapshot);
            }
        }
        snapshots = oldestFirst(std::move(snapshots));
        snapshots.push_back(latest);
        start = candidate->date;
    }
    auto accumulated = engine.accumulate(snapshots, start, false);
    if (!accumulated.base || !(accumulated.base->date < latest.date)) {
        return std::nullopt;
    }
    const auto systemData = SystemDataChanges::make(snapshots, start, engine);

    PeriodChanges changes;
    changes.base = std::move(*accumulated.base);
    changes.rules = std::move(accumulated.ruleDeltas);
    changes.used = accumulated.usedDelta;
    changes.systemData = systemData.totalBytes.value_or(systemData.namedBytes);
    for (const auto& [id, part] : systemData.parts) {
        changes.systemDataParts[std::string(rawValue(id))] = part.netBytes;
    }
    return changes;
}

DiskMap::DiskMap(StorageSnapshot latest, std::vector<StorageSnapshot> history,
                 TimelineEngine engine, GroupTitle groupTitle, RuleTitle ruleTitle,
                 std::optional<PeriodChanges> changes, std::map<Date, std::int64_t> systemDataShown,
                 std::map<Date, SystemDataBreakdown> systemDataBreakdowns,
                 std::map<std::string, std::vector<FindingItem>> ruleItems,
                 std::optional<std::vector<MapApplication>> applications)
    : m_latest(std::move(latest))
    , m_history(std::move(history))
    , m_engine(std::move(engine))
    , m_groupTitle(std::move(groupTitle))
    , m_ruleTitle(std::move(ruleTitle))
    , m_changes(std::move(changes))
    , m_systemDataShown(std::move(systemDataShown))
    , m_systemDataBreakdowns(std::move(systemDataBreakdowns))
    , m_ruleItems(std::move(ruleItems))
    , m_applications(std::move(applications))
{
    if (m_changes) {
        m_baseline = m_changes->base;
    }
    m_recipePlaces = m_engine.ruleTopFolders.locations;
    for (const auto& [id, places] : m_engine.ruleTopFolders.views) {
        auto& merged = m_recipePlaces[id];
        merged.insert(merged.end(), places.begin(), places.end());
    }
}

DiskMap DiskMap::forPeriod(StorageSnapshot latest, std::vector<StorageSnapshot> history,
                           MapPeriod period, TimelineEngine engine, GroupTitle groupTitle,
                           RuleTitle ruleTitle)
{
    auto changes = PeriodChanges::make(period, latest, history, engine, latest.date);
    return DiskMap(std::move(latest), std::move(history), std::move(engine), std::move(groupTitle),
                   std::move(ruleTitle), std::move(changes));
}

std::string DiskMap::groupTitle(DisplayGroup group) const
{
    return m_groupTitle ? m_groupTitle(group) : title(group);
}

std::string DiskMap::ruleTitle(const std::string& ruleID) const
{
    return m_ruleTitle ? m_ruleTitle(ruleID) : ruleID;
}

} // namespace korvane
