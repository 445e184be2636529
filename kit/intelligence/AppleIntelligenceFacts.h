#pragma once

#include "intelligence/AIAvailability.h"
#include "intelligence/AIRestriction.h"
#include "intelligence/SiriState.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What the application learned from the system before it asks for a report.
struct AppleIntelligenceFacts {
    AIAvailability availability;
    SiriState siri = SiriState::unknown;
    std::vector<AIRestriction> restrictions; // in SystemPreferenceReader's order
    std::optional<bool> isAppleSilicon;      // absent when unknown
    std::optional<bool> fileVaultEnabled;    // absent when unknown
    std::optional<std::string> dataVolumeName;

    bool operator==(const AppleIntelligenceFacts&) const = default;
};

} // namespace korvane
