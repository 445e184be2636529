#pragma once

// What the engine knows about one recipe's data after a scan was classified:
// the recipe, who owns the data, how much it takes, its items, how safe it is
// to remove, how it grew and, for data an uninstalled application may have
// left behind, the verdict on that. Made by the ClassificationEngine from
// each scan; never stored.

#include "recipes/ClassificationRule.h"
#include "recipes/StorageOwner.h"
#include "records/FindingItem.h"
#include "records/MeasurementStatus.h"
#include "records/RuleHistory.h"
#include "records/SafetyAssessment.h"
#include "records/SizeMeasurement.h"
#include "safety/OrphanAssessment.h"
#include "support/Date.h"
#include "vocabulary/Confidence.h"
#include "vocabulary/StorageCategory.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

struct StorageFinding {
    // The recipe's id for a recipe's own finding; "orphan:" and the item's
    // path for data split off as abandoned.
    std::string id;
    ClassificationRule rule; // the planner and the executor read the recipe here
    std::string title;
    StorageOwner owner;
    StorageCategory category = StorageCategory::unclassified;
    MeasurementStatus status = MeasurementStatus::measured;
    SizeMeasurement measurement;    // of the whole finding
    std::vector<FindingItem> items; // in the order the scan gave them
    std::vector<std::string> subjects;
    std::optional<std::string> note; // the scan's remark
    SafetyAssessment safety;
    RuleHistory history;
    std::optional<OrphanAssessment> orphan;             // only on abandoned-data findings
    Confidence attributionConfidence = Confidence::low; // that the data is `owner`'s
    std::vector<std::string> confidenceNotes;

    bool hasOrphanAssessment() const { return orphan.has_value(); }
    std::int64_t allocatedBytes() const { return measurement.allocatedBytes; }
    std::int64_t logicalBytes() const { return measurement.logicalBytes; }
    std::optional<std::string> firstItemURL() const;

    // The latest of the items' activity dates (lastUsed, else modified);
    // without any, the measurement's newest modification, which may be absent.
    std::optional<Date> lastActivity() const;
    // Whole days from lastActivity to `now`, cut toward zero and never below
    // 0; absent without a last activity.
    std::optional<std::int64_t> ageDays(Date now) const;

    bool operator==(const StorageFinding&) const = default;
};

} // namespace korvane
