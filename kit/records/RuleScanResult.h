#pragma once

#include "recipes/ClassificationRule.h"
#include "records/FindingItem.h"
#include "records/MeasurementStatus.h"
#include "records/SizeMeasurement.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What a scan found for one recipe. Lives only in memory.
struct RuleScanResult {
    ClassificationRule rule;
    MeasurementStatus status = MeasurementStatus::notMeasurable;
    SizeMeasurement measurement;
    std::vector<FindingItem> items; // the recipe's measured items
    // The labels of the found items when the recipe's subjects are public,
    // else empty; they travel into the finding and the stored snapshot.
    std::vector<std::string> subjects;
    std::optional<std::string> note; // the scanner's remark, such as why it was not measured

    // The result's identity: its recipe's id.
    const std::string& id() const { return rule.id; }
};

} // namespace korvane
