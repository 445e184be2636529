/*
 * Builds the map value and the period changes it carries. PeriodChanges::make picks the snapshots
 * a period covers, lets the engine accumulate them and adds the System Data changes over the same
 * snapshots and start. The constructor then takes the baseline from those changes and merges the
 * engine's recipe places once, for the other operations to read. forPeriod chains the two steps,
 * and the title lookups fall back to built-in texts.
 */
#include "map/DiskMap.h"

#include "timeline/SystemDataChanges.h"
#include "timeline/TimeRange.h"
#include "timeline/TimelineOrder.h"

#include <algorithm>
#include <iterator>

namespace korvane {

std::optional<DiskMap::PeriodChanges>
DiskMap::PeriodChanges::make(MapPeriod period, const StorageSnapshot& latest,
                             std::span<const StorageSnapshot> history, const TimelineEngine& engine,
                             Date now)
{
    const auto isEarlier = [&latest](const StorageSnapshot& snapshot) {
        return snapshot.date < latest.date;
    };
    std::vector<StorageSnapshot> snapshots;
    Date start;
    if (period == MapPeriod::thisWeek) {
        if (std::ranges::none_of(history, isEarlier)) {
            return std::nullopt;
        }
        // The whole history is kept, not just the last week, so the engine also sees snapshots
        // from before the start. `latest` is not added here, as the history is expected to hold
        // it.
        snapshots.assign(history.begin(), history.end());
        sortByDate(snapshots);
        start = startDate(TimeRange::week, now).value();
    } else {
        // Copying only strictly earlier snapshots and appending `latest` after sorting keeps it
        // last and present once, even if the history contains it. With scans on days 1, 4 and 9
        // and day 9 the latest, the start is day 4.
        std::ranges::copy_if(history, std::back_inserter(snapshots), isEarlier);
        if (snapshots.empty()) {
            return std::nullopt;
        }
        sortByDate(snapshots);
        // The period starts at the scan before the latest.
        start = snapshots.back().date;
        snapshots.push_back(latest);
    }
    auto accumulated = engine.accumulate(snapshots, start, false);
    // A base as recent as `latest` would leave no period to measure.
    if (!accumulated.base || !(accumulated.base->date < latest.date)) {
        return std::nullopt;
    }
    const auto systemData = SystemDataChanges::make(snapshots, start, engine);

    PeriodChanges changes;
    changes.base = std::move(*accumulated.base);
    changes.rules = std::move(accumulated.ruleDeltas);
    changes.used = accumulated.usedDelta;
    changes.systemData = systemData.shownBytes.value_or(systemData.namedBytes);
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
    // Reads the member, since the `engine` parameter has already been moved from.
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
    // Must run before the return, which moves `latest`, `history` and `engine` away.
    auto changes = PeriodChanges::make(period, latest, history, engine, latest.date);
    return DiskMap(std::move(latest), std::move(history), std::move(engine), std::move(groupTitle),
                   std::move(ruleTitle), std::move(changes));
}

std::string DiskMap::groupTitle(DisplayGroup group) const
{
    // Calling an empty std::function throws, hence the test first.
    return m_groupTitle ? m_groupTitle(group) : title(group);
}

std::string DiskMap::ruleTitle(const std::string& ruleID) const
{
    return m_ruleTitle ? m_ruleTitle(ruleID) : ruleID;
}

} // namespace korvane
