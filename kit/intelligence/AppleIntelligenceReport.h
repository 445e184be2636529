#pragma once

#include "intelligence/AIAssetGroup.h"
#include "intelligence/AIAvailability.h"
#include "intelligence/AIRestriction.h"
#include "intelligence/AIStorageBreakdown.h"
#include "intelligence/SiriState.h"
#include "records/BudgetRule.h"
#include "records/RegrowthFinding.h"
#include "records/SystemInfo.h"
#include "support/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What the Apple Intelligence page, the clean-up flow and the diagnostic
// report read: the system's facts and what the last scan measured. Made anew
// by AppleIntelligenceInspector::report() after each scan; never stored.
struct AppleIntelligenceReport {
    // Whether this machine supports Apple Intelligence; the reasons are
    // localised sentences.
    struct SupportState {
        enum class Kind { supported, unsupported, undetermined };
        Kind kind = Kind::supported;
        std::string reason; // unsupported and undetermined

        bool operator==(const SupportState&) const = default;
    };

    Date generatedAt;
    SystemInfo system;
    AIAvailability availability;
    SiriState siri = SiriState::unknown;
    std::vector<AIAssetGroup> assetGroups;
    bool modelsPresent = false;
    std::optional<std::int64_t> modelBytes;  // absent when a model group is unmeasured
    bool sizeRequiresFullDiskAccess = false; // some asset group was accessDenied
    std::vector<AIRestriction> restrictions;
    std::optional<std::int64_t> change7d;
    std::optional<Date> lastGrew;
    bool disabledButAssetsPresent = false;
    std::optional<BudgetRule> relatedBudget;
    std::optional<RegrowthFinding> regrowth;
    SupportState supportState;
    std::optional<bool> fileVaultEnabled;
    std::optional<std::string> dataVolumeName;
    AIStorageBreakdown breakdown;

    AISwitchState switchState() const { return availability.switchState(); }
    bool isUnsupported() const { return supportState.kind == SupportState::Kind::unsupported; }
    // From macOS 27 on, Siri and the features have separate choices.
    bool hasSeparateSiriChoices() const { return system.majorVersion >= 27; }

    bool operator==(const AppleIntelligenceReport&) const = default;
};

} // namespace korvane
