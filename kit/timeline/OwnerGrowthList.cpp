#include "timeline/OwnerGrowthList.h"

#include "support/CheckedNumber.h"
#include "timeline/TimeRange.h"
#include "timeline/TimelineEngine.h"
#include "timeline/TimelineOrder.h"
#include "timeline/internal/FolderPath.h"
#include "timeline/internal/SortedSnapshots.h"

#include <algorithm>
#include <map>
#include <set>

namespace korvane {

namespace {

struct Aggregate {
    std::string name;
    std::int64_t growth7d = 0;
    std::int64_t growth30d = 0;
    std::int64_t current = 0;
    std::set<StorageCategory> categories;
    std::set<std::string> ruleIDs;
    Confidence confidence = Confidence::high;
};

OwnerGrowth makeOwnerGrowth(const std::string& ownerID, Aggregate aggregate)
{
    OwnerGrowth growth;
    growth.ownerID = ownerID;
    growth.name = std::move(aggregate.name);
    growth.growth7d = aggregate.growth7d;
    growth.growth30d = aggregate.growth30d;
    growth.currentBytes = aggregate.current;
    growth.categories.assign(aggregate.categories.begin(), aggregate.categories.end());
    sortByTitle(growth.categories);
    growth.ruleIDs.assign(aggregate.ruleIDs.begin(), aggregate.ruleIDs.end());
    growth.confidence = aggregate.confidence;
    return growth;
}

} // namespace

std::vector<OwnerGrowth> ownerGrowth(const TimelineEngine& engine,
                                     std::span<const StorageSnapshot> snapshots, Date now)
{
    const internal::SortedSnapshots sortedSnapshots(snapshots);
    const auto sorted = sortedSnapshots.view();
    if (sorted.size() < 2) {
        return {};
    }
    const auto weekly =
        engine.accumulate(sorted, startDate(TimeRange::week, now).value(), false).ruleDeltas;
    const auto monthly =
        engine.accumulate(sorted, startDate(TimeRange::month, now).value(), false).ruleDeltas;

    // Keyed by owner id, so owners equal in both growths end up by id.
    std::map<std::string, Aggregate> aggregates;
    for (const auto& [id, measurement] : sorted.back().measurements) {
        const auto rule = engine.rules.find(id);
        const ClassificationRule* known = rule == engine.rules.end() ? nullptr : &rule->second;
        const std::string& ownerID = known ? known->owner.id : measurement.ownerID.str();
        if (ownerID == "unknown") {
            continue;
        }
        auto [slot, inserted] = aggregates.try_emplace(ownerID);
        Aggregate& aggregate = slot->second;
        if (inserted) {
            aggregate.name = known ? known->owner.name : measurement.ownerName.str();
        }
        aggregate.current = saturatingAdd(aggregate.current, measurement.allocatedBytes);
        aggregate.growth7d = saturatingAdd(aggregate.growth7d, internal::sizeOf(weekly, id));
        aggregate.growth30d = saturatingAdd(aggregate.growth30d, internal::sizeOf(monthly, id));
        aggregate.categories.insert(measurement.category);
        aggregate.ruleIDs.insert(id);
        aggregate.confidence =
            known ? std::min(aggregate.confidence, known->confidence) : Confidence::low;
    }

    std::vector<OwnerGrowth> result;
    for (auto& [ownerID, aggregate] : aggregates) {
        if (aggregate.growth7d != 0 || aggregate.growth30d != 0) {
            result.push_back(makeOwnerGrowth(ownerID, std::move(aggregate)));
        }
    }
    sortByOwnerGrowth(result);
    return result;
}

} // namespace korvane
