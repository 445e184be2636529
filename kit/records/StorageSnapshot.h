#pragma once

#include "records/FolderSizes.h"
#include "records/RuleMeasurement.h"
#include "records/RuleMeasurements.h"
#include "records/ScanCoverage.h"
#include "records/SystemFacts.h"
#include "records/VolumeStats.h"
#include "support/Date.h"
#include "support/Json.h"
#include "vocabulary/DisplayGroup.h"
#include "vocabulary/ScanKind.h"
#include "vocabulary/StorageCategory.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvane {

// One stored measurement of the startup disk: what a scan found, reduced to
// what the history keeps.
struct StorageSnapshot {
    std::int64_t id = 0; // the history's row number; 0 until saved
    Date date;           // when the measured scan took place
    ScanKind kind = ScanKind::quick;
    VolumeStats volume;
    std::string osVersion;
    std::string osBuild;
    ScanCoverage coverage;
    // One entry per recipe, keyed by its id (equal to the entry's ruleID; a
    // loaded history's key shares its text with it).
    RuleMeasurements measurements;
    std::optional<FolderSizes> folders;
    std::optional<SystemFacts> system;

    // The sums below add allocatedBytes over the measurements, saturating at
    // the 64-bit limit; an empty snapshot gives 0.

    // volume.totalBytes - volume.availableBytes, 0 when not positive.
    std::int64_t usedBytes() const;
    // The bytes the measured figures count more than once because files
    // share their extents with copies (FolderSizes::sharedCountedAgain), 0
    // when unknown: the used space holds them once, so every breakdown of
    // where the space goes compares its figures with usedBytes() plus these,
    // and says that copies share space where they count.
    std::int64_t sharedCountedAgain() const;
    // Measurements whose category maps to `group`.
    std::int64_t bytes(DisplayGroup group) const;
    // Measurements of exactly `category`.
    std::int64_t bytes(StorageCategory category) const;
    // Measurements whose ownerID equals `ownerID` exactly.
    std::int64_t bytes(std::string_view ownerID) const;
    // The allocatedBytes stored under `ruleID`; absent when there is no such
    // entry (an entry of 0 bytes gives 0).
    std::optional<std::int64_t> allocated(std::string_view ruleID) const;
    // Measurements whose category counts as System Data (every category whose
    // display group is neither personal nor unclassified).
    std::int64_t systemDataEstimate() const;

    bool operator==(const StorageSnapshot&) const = default;
};

// Gives each snapshot whose volume reading has no reserved figure (a reading
// kept before the figure was) the figure, and whom it is kept for, of the
// next later reading of the same file system (same name and size) that has
// one: the blocks kept for
// root are set when a file system is made and stay while its size does, so
// the older readings' used space then leaves them out as the later ones'
// does, and a chart of it shows no drop where the figure began. Readings
// with no later one to go by stay as they are. Any order; sorts nothing.
void carryReservedFiguresBack(std::span<StorageSnapshot> snapshots);

// Keys are the field names; "folders" and "system" are omitted when absent
// and optional when read; every other key is required.
template <> struct JsonCodec<StorageSnapshot> {
    static Json encode(const StorageSnapshot& value);
    static StorageSnapshot decode(const JsonDecoder& decoder);
};

} // namespace korvane
