#include "records/StorageSnapshot.h"

#include "support/CheckedNumber.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace korvane {

namespace {

template <class Predicate>
std::int64_t sumAllocated(const RuleMeasurements& measurements, Predicate include)
{
    std::int64_t total = 0;
    for (const auto& [ruleID, measurement] : measurements) {
        if (include(measurement)) {
            total = saturatingAdd(total, measurement.allocatedBytes);
        }
    }
    return total;
}

} // namespace

std::int64_t StorageSnapshot::usedBytes() const
{
    return volume.usedBytes();
}

std::int64_t StorageSnapshot::sharedCountedAgain() const
{
    return folders ? std::max<std::int64_t>(0, folders->sharedCountedAgain.value_or(0)) : 0;
}

void carryReservedFiguresBack(std::span<StorageSnapshot> snapshots)
{
    std::vector<StorageSnapshot*> byDate;
    for (StorageSnapshot& snapshot : snapshots) {
        byDate.push_back(&snapshot);
    }
    std::ranges::stable_sort(byDate, {}, [](const StorageSnapshot* s) { return s->date; });
    // Walking back from the newest: the nearest later figure of each file system.
    std::map<std::pair<std::string, std::int64_t>, std::pair<std::int64_t, bool>> later;
    for (auto it = byDate.rbegin(); it != byDate.rend(); ++it) {
        VolumeStats& volume = (*it)->volume;
        const auto fileSystem = std::pair(volume.name, volume.totalBytes);
        if (volume.reservedBytes) {
            later[fileSystem] = {*volume.reservedBytes, volume.reservedForRoot};
        } else if (const auto found = later.find(fileSystem); found != later.end()) {
            volume.reservedBytes = found->second.first;
            volume.reservedForRoot = found->second.second;
        }
    }
}

std::int64_t StorageSnapshot::bytes(DisplayGroup group) const
{
    return sumAllocated(measurements,
                        [&](const auto& m) { return displayGroup(m.category) == group; });
}

std::int64_t StorageSnapshot::bytes(StorageCategory category) const
{
    return sumAllocated(measurements, [&](const auto& m) { return m.category == category; });
}

std::int64_t StorageSnapshot::bytes(std::string_view ownerID) const
{
    return sumAllocated(measurements, [&](const auto& m) { return m.ownerID == ownerID; });
}

std::optional<std::int64_t> StorageSnapshot::allocated(std::string_view ruleID) const
{
    const auto it = measurements.find(ruleID);
    if (it == measurements.end()) {
        return std::nullopt;
    }
    return it->second.allocatedBytes;
}

std::int64_t StorageSnapshot::systemDataEstimate() const
{
    return sumAllocated(measurements, [](const auto& m) { return countsAsSystemData(m.category); });
}

Json JsonCodec<StorageSnapshot>::encode(const StorageSnapshot& value)
{
    Json json = {
        {"id", value.id},
        {"date", toJson(value.date)},
        {"kind", toJson(value.kind)},
        {"volume", toJson(value.volume)},
        {"osVersion", toJson(value.osVersion)},
        {"osBuild", toJson(value.osBuild)},
        {"coverage", toJson(value.coverage)},
        {"measurements", toJson(value.measurements)},
    };
    setOptional(json, "folders", value.folders);
    setOptional(json, "system", value.system);
    return json;
}

StorageSnapshot JsonCodec<StorageSnapshot>::decode(const JsonDecoder& decoder)
{
    return StorageSnapshot{
        decoder.required<std::int64_t>("id"),
        decoder.required<Date>("date"),
        decoder.required<ScanKind>("kind"),
        decoder.required<VolumeStats>("volume"),
        decoder.required<std::string>("osVersion"),
        decoder.required<std::string>("osBuild"),
        decoder.required<ScanCoverage>("coverage"),
        decoder.required<RuleMeasurements>("measurements"),
        decoder.optional<FolderSizes>("folders"),
        decoder.optional<SystemFacts>("system"),
    };
}

} // namespace korvane
