#pragma once

#include "intelligence/AIAssetGroup.h"
#include "intelligence/AIAvailability.h"
#include "records/SystemInfo.h"
#include "support/Date.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The facts the Apple Intelligence recovery guide is built from.
struct RecoveryGuideContext {
    SystemInfo system;
    bool isAppleSilicon = true;
    std::optional<bool> fileVaultEnabled; // absent when unknown
    std::string dataVolumeName;           // never empty
    std::vector<AIAssetGroup> assetGroups;
    AIAvailability availability;
    Date generatedAt;

    static constexpr std::string_view defaultDataVolumeName = "Macintosh HD - Data";

    // Every value as given, except a data volume name that is absent or
    // empty, which becomes defaultDataVolumeName.
    static RecoveryGuideContext make(SystemInfo system, bool isAppleSilicon,
                                     std::optional<bool> fileVaultEnabled,
                                     std::optional<std::string> dataVolumeName,
                                     std::vector<AIAssetGroup> assetGroups,
                                     AIAvailability availability, Date generatedAt);

    bool operator==(const RecoveryGuideContext&) const = default;
};

} // namespace korvane
