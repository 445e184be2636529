#include "timeline/Regrowth.h"

#include "support/CheckedNumber.h"
#include "timeline/internal/SortedSnapshots.h"

#include <cmath>
#include <map>
#include <string>
#include <tuple>

namespace korvane {

namespace {

constexpr std::int64_t usualTolerance = 500'000'000;
constexpr std::int64_t largeRemoval = 2'000'000'000;
constexpr double sameDayWindow = 86'400;
constexpr double day = 86'400;

// The measured (not carried-forward) size of `ruleID` in `snapshot`.
std::optional<std::int64_t> measuredSize(const StorageSnapshot& snapshot, const std::string& ruleID)
{
    const auto found = snapshot.measurements.find(ruleID);
    if (found == snapshot.measurements.end() || found->second.isCarriedForward) {
        return std::nullopt;
    }
    return found->second.allocatedBytes;
}

std::int64_t baselineOf(const RegrowthWatch& watch, std::span<const StorageSnapshot> snapshots)
{
    for (const StorageSnapshot& snapshot : snapshots) {
        if (snapshot.date <= watch.cleanupDate) {
            continue;
        }
        if (const auto size = measuredSize(snapshot, watch.ruleID)) {
            if (snapshot.date.secondsSince(watch.cleanupDate) <= sameDayWindow) {
                return *size;
            }
            break; // the first measurement after the clean-up came too late
        }
    }
    for (auto it = snapshots.rbegin(); it != snapshots.rend(); ++it) {
        if (it->date > watch.cleanupDate) {
            continue;
        }
        if (const auto size = measuredSize(*it, watch.ruleID)) {
            return std::max<std::int64_t>(0, saturatingSubtract(*size, watch.removedBytes));
        }
    }
    return 0;
}

} // namespace

std::int64_t regrowthTolerance(std::int64_t removedBytes)
{
    return removedBytes >= largeRemoval ? removedBytes / 4 : usualTolerance;
}

std::vector<RegrowthWatch> activeWatches(std::span<const RegrowthWatch> watches)
{
    std::map<std::string, const RegrowthWatch*> newest;
    for (const RegrowthWatch& watch : watches) {
        auto [slot, inserted] = newest.try_emplace(watch.ruleID, &watch);
        if (!inserted && std::tie(watch.cleanupDate, watch.createdAt) >
                             std::tie(slot->second->cleanupDate, slot->second->createdAt)) {
            slot->second = &watch;
        }
    }
    std::vector<RegrowthWatch> result;
    for (const RegrowthWatch& watch : watches) {
        // Compared by identity of the kept element, so two watches that share
        // an id (a damaged history) cannot both count.
        if (newest.at(watch.ruleID) == &watch && watch.state == RegrowthWatch::State::watching) {
            result.push_back(watch);
        }
    }
    return result;
}

std::optional<RegrowthFinding> regrowthFinding(const RegrowthWatch& watch,
                                               std::span<const StorageSnapshot> snapshots,
                                               std::span<const OSUpdateRecord> updates)
{
    if (watch.state != RegrowthWatch::State::watching) {
        return std::nullopt;
    }
    const std::int64_t tolerance = regrowthTolerance(watch.removedBytes);
    const std::int64_t baseline = baselineOf(watch, snapshots);

    const StorageSnapshot* returned = nullptr;
    std::int64_t returnedSize = 0;
    for (const StorageSnapshot& snapshot : snapshots) {
        if (snapshot.date <= watch.cleanupDate) {
            continue;
        }
        if (const auto size = measuredSize(snapshot, watch.ruleID);
            size && saturatingSubtract(*size, baseline) >= tolerance) {
            returned = &snapshot;
            returnedSize = *size;
            break;
        }
    }
    if (!returned) {
        return std::nullopt;
    }

    RegrowthFinding finding;
    finding.watch = watch;
    finding.detectedAt = returned->date;
    finding.currentBytes = returnedSize;
    if (const auto now = snapshots.back().measurements.find(watch.ruleID);
        now != snapshots.back().measurements.end()) {
        finding.currentBytes = now->second.allocatedBytes;
    }
    for (const OSUpdateRecord& update : updates) {
        if (update.date > watch.cleanupDate && update.date <= returned->date &&
            (!finding.correlatedUpdate || update.date > finding.correlatedUpdate->date)) {
            finding.correlatedUpdate = update;
        }
    }
    const double days = std::trunc(returned->date.secondsSince(watch.cleanupDate) / day);
    finding.daysAfterCleanup = std::max<std::int64_t>(0, clampedInteger<std::int64_t>(days));
    return finding;
}

std::vector<RegrowthFinding> regrowth(std::span<const RegrowthWatch> watches,
                                      std::span<const StorageSnapshot> snapshots,
                                      std::span<const OSUpdateRecord> updates)
{
    const internal::SortedSnapshots sorted(snapshots);
    std::vector<RegrowthFinding> findings;
    for (const RegrowthWatch& watch : activeWatches(watches)) {
        if (auto finding = regrowthFinding(watch, sorted.view(), updates)) {
            findings.push_back(std::move(*finding));
        }
    }
    return findings;
}

} // namespace korvane
