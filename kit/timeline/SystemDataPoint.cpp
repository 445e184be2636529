#include "timeline/SystemDataPoint.h"

#include "timeline/SystemDataHistory.h"

namespace korvane {

std::map<SystemDataBreakdown::PartID, std::vector<SystemDataPoint>>
SystemDataBreakdown::series(std::span<const StorageSnapshot> snapshots, TimeRange range, Date now,
                            const TimelineEngine& engine)
{
    return SystemDataHistory(snapshots, engine).series(range, now);
}

} // namespace korvane
