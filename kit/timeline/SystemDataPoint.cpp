#include "timeline/SystemDataPoint.h"

#include "timeline/SystemDataBreakdown.h"
#include "timeline/TimelineEngine.h"
#include "timeline/internal/SortedSnapshots.h"

namespace korvane {

std::map<SystemDataBreakdown::PartID, std::vector<SystemDataPoint>>
SystemDataBreakdown::series(std::span<const StorageSnapshot> snapshots, TimeRange range, Date now,
                            const TimelineEngine& engine)
{
    const internal::SortedSnapshots sortedSnapshots(snapshots);
    const std::span<const StorageSnapshot> sorted = sortedSnapshots.view();
    const auto sizes = appDataSizes(sorted, engine);
    const std::optional<Date> cutoff = startDate(range, now);

    std::map<PartID, std::vector<SystemDataPoint>> points;
    for (const StorageSnapshot& snapshot : sorted) {
        if (cutoff && snapshot.date < *cutoff) {
            continue;
        }
        const auto size = sizes.find(snapshot.date);
        const SystemDataBreakdown breakdown = parts(
            snapshot, size == sizes.end() ? std::nullopt : std::optional(size->second), engine);
        for (const auto* list : {&breakdown.inside, &breakdown.separately}) {
            for (const Part& part : *list) {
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
