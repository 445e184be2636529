#pragma once

// The System Data figures of one history of snapshots, each worked out once
// when first asked for: the app-data sizes along the whole history, the
// breakdown of each snapshot and what each step between consecutive snapshots
// adds to the parts. From these it answers the changes since any date and the
// chart points over any range, walking only the snapshots inside the period
// (found by binary search on the dates). A caller that keeps one history while
// its snapshots stay the same pays for each snapshot once, however many
// periods and pages it asks for.
//
// SystemDataChanges::make and SystemDataBreakdown::series are this class over
// a history made for one question. One thread at a time.

#include "records/StorageSnapshot.h"
#include "support/Date.h"
#include "timeline/SystemDataBreakdown.h"
#include "timeline/SystemDataChanges.h"
#include "timeline/SystemDataPoint.h"
#include "timeline/TimeRange.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace korvane {

struct TimelineEngine;

namespace internal {
class SortedSnapshots;
}

class SystemDataHistory {
public:
    // Over `snapshots` in any order (sorted by date; an unsorted list is
    // copied). Refers to the caller's snapshots and engine: both must outlive
    // this object and stay unchanged while it lives.
    SystemDataHistory(std::span<const StorageSnapshot> snapshots, const TimelineEngine& engine);
    ~SystemDataHistory();

    SystemDataHistory(const SystemDataHistory&) = delete;
    SystemDataHistory& operator=(const SystemDataHistory&) = delete;

    // The snapshots, oldest first.
    std::span<const StorageSnapshot> sorted() const;

    // The breakdown of sorted()[index], its app-data size taken from the walk
    // over the whole history (of snapshots sharing a date, the later decides).
    const SystemDataBreakdown& breakdown(std::size_t index);

    // SystemDataChanges::make over these snapshots.
    SystemDataChanges changes(Date since);

    // SystemDataBreakdown::series over these snapshots.
    std::map<SystemDataBreakdown::PartID, std::vector<SystemDataPoint>> series(TimeRange range,
                                                                               Date now);

private:
    // What the step from sorted()[index - 1] to sorted()[index] adds.
    struct Step {
        // The summed change of each part, ascending by part.
        std::vector<std::pair<SystemDataBreakdown::PartID, std::int64_t>> byPart;
        // The change of the purgeable space when the list of backup snapshots
        // changed; none when it did not or either side does not know it.
        std::optional<std::int64_t> backupSnapshots;
    };

    const Step& step(std::size_t index);
    const std::map<Date, std::int64_t>& appDataSizes();

    std::unique_ptr<internal::SortedSnapshots> m_sorted;
    const TimelineEngine& m_engine;
    std::optional<std::map<Date, std::int64_t>> m_appDataSizes;
    std::vector<std::optional<SystemDataBreakdown>> m_breakdowns; // by index, never resized
    std::vector<std::optional<Step>> m_steps;                     // by index of the newer one
};

} // namespace korvane
