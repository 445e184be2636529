#pragma once

#include "recipes/AIAssetGroupInfo.h"
#include "records/MeasurementStatus.h"
#include "vocabulary/Confidence.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// One folder of the system's protected asset store, named after the known
// group it matches, or one store of an app's local AI models. Identified by
// `folderName`.
struct AIAssetGroup {
    // The folder's last path component; a local model store's whole path.
    std::string folderName;
    std::string displayName; // shown name, told apart from equal ones
    AIAssetGroupInfo::Family family = AIAssetGroupInfo::Family::other;
    std::string detail;
    std::optional<std::int64_t> bytes; // allocated size; absent when not measured
    MeasurementStatus status = MeasurementStatus::notMeasurable;
    Confidence confidence = Confidence::low; // medium for a known group, else low
    // Where a local model store lies, as the scan found it; empty for a
    // group of the asset store, which lies at its folder name in it.
    std::string location;

    bool operator==(const AIAssetGroup&) const = default;
};

} // namespace korvane
