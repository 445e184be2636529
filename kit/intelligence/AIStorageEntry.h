#pragma once

#include "intelligence/AIStorageKind.h"
#include "records/MeasurementStatus.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// One line of the Apple Intelligence storage breakdown: a cache folder or an
// asset group. Identified by `id`: "cache:<folder name>" or "asset:<folder name>".
struct AIStorageEntry {
    std::string id;
    std::string title;
    std::string detail;
    AIStorageKind kind = AIStorageKind::protected_;
    std::optional<std::int64_t> bytes; // allocated size; absent when not measured
    MeasurementStatus status = MeasurementStatus::notMeasurable;
    std::vector<std::string> locations; // absolute paths; the breakdown gives one

    bool operator==(const AIStorageEntry&) const = default;
};

} // namespace korvane
