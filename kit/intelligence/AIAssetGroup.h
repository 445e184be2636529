#pragma once

#include "recipes/AIAssetGroupInfo.h"
#include "records/MeasurementStatus.h"
#include "vocabulary/Confidence.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// One folder of the system's protected asset store, named after the known
// group it matches. Identified by `folderName`.
struct AIAssetGroup {
    std::string folderName;  // the folder's last path component
    std::string displayName; // shown name, told apart from equal ones
    AIAssetGroupInfo::Family family = AIAssetGroupInfo::Family::other;
    std::string detail;
    std::optional<std::int64_t> bytes; // allocated size; absent when not measured
    MeasurementStatus status = MeasurementStatus::notMeasurable;
    Confidence confidence = Confidence::low; // medium for a known group, else low

    bool operator==(const AIAssetGroup&) const = default;
};

} // namespace korvane
