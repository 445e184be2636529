#pragma once

#include "records/InUseStatus.h"
#include "vocabulary/Confidence.h"
#include "vocabulary/PersonalData.h"
#include "vocabulary/SafetyLevel.h"

#include <string>
#include <vector>

namespace korvane {

// How risky removing one finding is, and whether the engine may remove it by
// itself. The safety engine fills every field; classification may lower it.
struct SafetyAssessment {
    SafetyLevel level = SafetyLevel::unknown;
    Confidence confidence = Confidence::low;
    PersonalData personalData = PersonalData::unknown;
    bool regenerable = false;      // the owner recreates the data when needed
    bool reversible = false;       // the removal can be undone
    bool movesToTrash = false;     // the removal goes through the Trash
    bool requiresAdmin = false;    // needs administrator rights
    bool requiresRecovery = false; // needs the recovery system
    // The engine may remove it by itself; validation before execution refuses
    // actions whose assessment lacks it.
    bool automaticCleanupAllowed = false;
    InUseStatus inUse;
    std::vector<std::string> reasons; // sentences that explain the level

    bool operator==(const SafetyAssessment&) const = default;
};

} // namespace korvane
