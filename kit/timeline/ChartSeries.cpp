#include "timeline/ChartSeries.h"

#include "support/CheckedNumber.h"
#include "timeline/StorageBreakdown.h"
#include "timeline/SystemDataBreakdown.h"
#include "timeline/TimelineEngine.h"
#include "timeline/internal/SortedSnapshots.h"

#include <algorithm>
#include <cmath>
#include <ranges>
#include <set>

namespace korvane {

std::vector<SeriesPoint> series(const TimelineEngine& engine,
                                std::span<const StorageSnapshot> snapshots, TimeRange range,
                                Date now, std::int64_t maxPoints)
{
    const internal::SortedSnapshots sortedSnapshots(snapshots);
    auto kept = sortedSnapshots.view();
    if (const auto start = startDate(range, now)) {
        const auto first = std::ranges::find_if(
            kept, [&](const StorageSnapshot& snapshot) { return snapshot.date >= *start; });
        kept = kept.subspan(static_cast<std::size_t>(first - kept.begin()));
    }
    if (kept.empty()) {
        return {};
    }

    std::vector<const StorageSnapshot*> sample;
    const std::size_t n = kept.size();
    if (maxPoints >= 1 && std::cmp_greater_equal(maxPoints, n)) {
        for (const StorageSnapshot& snapshot : kept) {
            sample.push_back(&snapshot);
        }
    } else if (maxPoints >= 1) {
        // Each position is computed from its ordinal rather than by repeated
        // addition, so rounding errors do not add up over long histories.
        const double stride = static_cast<double>(n) / static_cast<double>(maxPoints);
        for (std::size_t k = 0;; ++k) {
            const double position = static_cast<double>(k) * stride;
            if (!(position < static_cast<double>(n))) {
                break;
            }
            sample.push_back(&kept[static_cast<std::size_t>(position)]);
        }
    }
    // Compared by position rather than by stored id: snapshots not saved yet
    // all have id 0 and would otherwise hide the newest one.
    if (sample.empty() || sample.back() != &kept.back()) {
        sample.push_back(&kept.back());
    }

    // App data as System Data's breakdown of each snapshot works it out
    // over the history before it, so that a point's System Data is the
    // figure every page shows for that snapshot.
    const std::map<Date, std::int64_t> appData =
        SystemDataBreakdown::appDataSizes(sortedSnapshots.view(), engine);
    std::vector<SeriesPoint> points;
    points.reserve(sample.size());
    for (const StorageSnapshot* snapshot : sample) {
        const auto size = appData.find(snapshot->date);
        points.push_back(point(engine, *snapshot,
                               size == appData.end() ? std::nullopt : std::optional(size->second)));
    }
    return points;
}

SeriesPoint point(const TimelineEngine& engine, const StorageSnapshot& snapshot,
                  std::optional<std::int64_t> appData)
{
    SeriesPoint result;
    result.date = snapshot.date;
    // The groups shown apart from System Data as Home and the map divide
    // them (with the containers the Linux places measured); System Data's
    // own recipes beside them.
    result.groupBytes = StorageBreakdown::of(snapshot).groups;
    std::int64_t measured = saturatingSum(std::views::values(result.groupBytes));
    for (const auto& [id, measurement] : snapshot.measurements) {
        if (isShownApartFromSystemData(measurement.category)) {
            continue;
        }
        std::int64_t& group = result.groupBytes[displayGroup(measurement.category)];
        group = saturatingAdd(group, measurement.allocatedBytes);
        measured = saturatingAdd(measured, measurement.allocatedBytes);
    }
    result.usedBytes = snapshot.usedBytes();
    std::int64_t& unclassified = result.groupBytes[DisplayGroup::unclassified];
    unclassified = std::max<std::int64_t>(0, saturatingSubtract(result.usedBytes, measured));

    const auto systemData = result.groupBytes.find(DisplayGroup::systemData);
    result.systemDataBytes = systemData == result.groupBytes.end() ? 0 : systemData->second;
    if (snapshot.system) {
        // System Data as every page shows it, never cut to what the
        // remainder holds: taken out of the remainder as far as it goes,
        // the rest is what the figures exceed the used space by.
        const std::int64_t known =
            SystemDataBreakdown::parts(snapshot, appData, engine).shownTotal();
        const std::int64_t extra =
            std::max<std::int64_t>(0, saturatingSubtract(known, result.systemDataBytes));
        const std::int64_t taken = std::min(extra, unclassified);
        result.systemDataBytes = saturatingAdd(result.systemDataBytes, extra);
        result.groupBytes[DisplayGroup::systemData] = result.systemDataBytes;
        unclassified -= taken; // taken lies in 0...unclassified
        result.countsAllOfSystemData = true;
    }

    const std::set<std::string> skipped(snapshot.coverage.skippedForAccess.begin(),
                                        snapshot.coverage.skippedForAccess.end());
    for (const auto& [id, measurement] : snapshot.measurements) {
        if (measurement.isCarriedForward && measurement.allocatedBytes > 0 &&
            skipped.contains(id)) {
            ++result.notCheckedCount;
            result.notCheckedBytes =
                saturatingAdd(result.notCheckedBytes, measurement.allocatedBytes);
        }
    }
    if (snapshot.folders) {
        result.folderBytes = pinnedFolderBytes(engine, *snapshot.folders);
    }
    return result;
}

std::map<std::string, std::int64_t> pinnedFolderBytes(const TimelineEngine& engine,
                                                      const FolderSizes& folders)
{
    std::map<std::string, std::int64_t> result;
    for (const std::string& path : engine.pinnedFolders) {
        const auto found = folders.bytes.find(path);
        if (found == folders.bytes.end()) {
            continue;
        }
        const std::string top = FolderSizes::top(path);
        if (std::ranges::find(folders.unreadable, top) == folders.unreadable.end()) {
            result.emplace(path, found->second);
        }
    }
    return result;
}

} // namespace korvane
