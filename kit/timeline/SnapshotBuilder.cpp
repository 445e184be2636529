#include "timeline/SnapshotBuilder.h"

namespace korvane {

namespace {

// Probes whose results are figures of the whole disk, not sizes of a recipe.
bool isStoredAsRecipeSize(ProbeKind probe)
{
    return probe != ProbeKind::localSnapshots && probe != ProbeKind::purgeable &&
           probe != ProbeKind::unclassifiedRemainder;
}

RuleMeasurement measured(const RuleScanResult& result, const std::string& home)
{
    const ClassificationRule& rule = result.rule;
    const bool isPresent = result.status != MeasurementStatus::notPresent;
    RuleMeasurement measurement;
    measurement.ruleID = rule.id;
    measurement.category = rule.category;
    measurement.ownerID = rule.owner.id;
    measurement.ownerName = rule.owner.name;
    measurement.logicalBytes = isPresent ? result.measurement.logicalBytes : 0;
    measurement.allocatedBytes = isPresent ? result.measurement.allocatedBytes : 0;
    measurement.itemCount = isPresent ? static_cast<std::int64_t>(result.items.size()) : 0;
    measurement.isCarriedForward = false;
    // What a recipe found inside its place may name the user's own things;
    // only recipes that declare their subjects public keep them.
    if (rule.subjectsArePublic) {
        measurement.subjects.assign(result.subjects.begin(), result.subjects.end());
    }
    const auto& cloudOnly = result.measurement.cloudOnlyBytes;
    if (isPresent && cloudOnly && *cloudOnly > 0) {
        measurement.cloudOnlyBytes = cloudOnly;
    }
    // Where the bytes lie, so that each home folder gives up exactly what
    // the recipe found inside it.
    if (!home.empty()) {
        measurement.foundIn = isPresent ? ItemPlaces::of(result.items, home) : ItemPlaces();
    }
    return measurement;
}

std::optional<RuleMeasurement> carriedForward(const ScanResult& scan, const RuleScanResult& result,
                                              const StorageSnapshot* previous, double span)
{
    if (!previous) {
        return std::nullopt;
    }
    const auto earlier = previous->measurements.find(result.rule.id);
    if (earlier == previous->measurements.end()) {
        return std::nullopt;
    }
    const bool missingAccess = result.status == MeasurementStatus::accessDenied ||
                               result.status == MeasurementStatus::skippedForAccess;
    // Without access the old size is the best there is, however old; a size
    // not measured for cost or failure ages out.
    if (!missingAccess && !(scan.finishedAt.secondsSince(previous->date) < span)) {
        return std::nullopt;
    }
    RuleMeasurement measurement = earlier->second;
    measurement.isCarriedForward = true;
    return measurement;
}

} // namespace

std::optional<StorageSnapshot> SnapshotBuilder::snapshot(const ScanResult& scan,
                                                         const StorageSnapshot* previous,
                                                         double carryForwardSpan)
{
    if (!scan.volume) {
        return std::nullopt;
    }
    StorageSnapshot snapshot;
    snapshot.id = 0;
    snapshot.date = scan.finishedAt;
    snapshot.kind = scan.kind;
    snapshot.volume = *scan.volume;
    snapshot.osVersion = scan.system.osVersion;
    snapshot.osBuild = scan.system.osBuild;
    snapshot.coverage = scan.coverage();

    for (const RuleScanResult& result : scan.ruleResults) {
        if (!isStoredAsRecipeSize(result.rule.probe)) {
            continue;
        }
        switch (result.status) {
        case MeasurementStatus::measured:
        case MeasurementStatus::partial:
        case MeasurementStatus::notPresent:
            snapshot.measurements.insert_or_assign(result.rule.id, measured(result, scan.home));
            break;
        case MeasurementStatus::accessDenied:
        case MeasurementStatus::skippedForAccess:
        case MeasurementStatus::skippedForCost:
        case MeasurementStatus::notMeasurable:
        case MeasurementStatus::failed:
            if (auto carried = carriedForward(scan, result, previous, carryForwardSpan)) {
                snapshot.measurements.insert_or_assign(result.rule.id, std::move(*carried));
            }
            break;
        }
    }

    snapshot.folders = scan.folders;
    snapshot.system = SystemFacts::fromScan(scan, previous ? previous->system : std::nullopt);
    return snapshot;
}

} // namespace korvane
