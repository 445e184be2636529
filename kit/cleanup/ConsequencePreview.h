#pragma once

#include "cleanup/Reversibility.h"
#include "records/InUseStatus.h"
#include "vocabulary/Confidence.h"
#include "vocabulary/PersonalData.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What a clean-up action costs the user, as the planner tells it before
// anything runs.
struct ConsequencePreview {
    std::int64_t expectedRecoverableBytes = 0;
    Confidence estimateConfidence = Confidence::low;
    std::vector<std::string> estimateNotes; // sentences that qualify the estimate
    PersonalData personalData = PersonalData::unknown;
    std::vector<std::string> featuresAffected;     // as the recipe names them
    std::vector<std::string> applicationsAffected; // as the recipe names them
    bool redownloadRequired = false;
    std::optional<std::int64_t> redownloadBytes; // when known
    Reversibility reversibility = Reversibility::permanent;
    InUseStatus inUse;
    bool rebootRequired = false;
    bool mayReturn = false;
    std::string narrative; // what removal recovers and what follows
    std::int64_t affectedPathCount = 0;

    bool operator==(const ConsequencePreview&) const = default;
};

} // namespace korvane
