#pragma once

// Turns what a scan measured of Apple Intelligence into named asset groups,
// the storage breakdown and the report. Pure: reads nothing from the disk.

#include "intelligence/AIAssetGroup.h"
#include "intelligence/AppleIntelligenceFacts.h"
#include "intelligence/AppleIntelligenceReport.h"
#include "paths/PathContext.h"
#include "recipes/AIAssetGroupInfo.h"
#include "records/BudgetRule.h"
#include "records/RegrowthFinding.h"
#include "records/RuleHistory.h"
#include "records/ScanResult.h"

#include <array>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct AppleIntelligenceInspector {
    static constexpr std::string_view modelsRecipeID = "apple-intelligence.models";
    // The model stores of this computer's own AI apps (Ollama, LM Studio,
    // the browser): the on-device models where the system has none of its
    // own.
    static constexpr std::array<std::string_view, 3> localModelRecipeIDs{
        "ollama.models", "lmstudio.models", "browser.on-device-model"};
    // Every recipe whose found folders become asset groups: the system's
    // asset recipes, then the local model stores.
    static constexpr std::array<std::string_view, 6> assetRecipeIDs{
        "apple-intelligence.models", "apple-intelligence.siri-assets", "apple.translation-assets",
        "ollama.models",             "lmstudio.models",                "browser.on-device-model"};

    // The known groups, in the recipe set's order (the first match wins).
    std::vector<AIAssetGroupInfo> groupInfo;

    // One group per item of the first result of each asset recipe, in recipe
    // order, whatever its status. Equal display names are told apart by the
    // last "_" piece of their folder names, "Name (piece)", every member of
    // the set included. Sorted by display name in the natural order of the
    // current locale (stable). No scan: none.
    std::vector<AIAssetGroup> assetGroups(const ScanResult* scan) const;

    // The group of one found folder: named by the first known group whose
    // pattern matches the folder name (medium confidence), else after the
    // folder name with "com_apple_MobileAsset_" dropped and "_" as spaces,
    // of the appleIntelligence family when found by the models recipe and
    // other otherwise (low confidence). A folder of a local model store is
    // named by its recipe's title and summary, of the appleIntelligence
    // family (high confidence), and known by its whole path, which is also
    // its location.
    AIAssetGroup makeGroup(const FindingItem& item, const RuleScanResult& result) const;

    struct ReportInputs {
        const ScanResult* scan = nullptr;
        AppleIntelligenceFacts facts;
        std::map<std::string, RuleHistory> histories; // by recipe id
        std::vector<BudgetRule> budgets;
        std::vector<RegrowthFinding> regrowth;
        SystemInfo system;
        Date generatedAt;
        PathContext context; // spells the asset folders' locations
    };

    // The report of `inputs`; never fails. Unsupported when the processor is
    // known not to be Apple silicon, the system says the machine is not
    // eligible, or the system is older than 15.1 (in that order); supported
    // when the availability is known; undetermined otherwise.
    AppleIntelligenceReport report(const ReportInputs& inputs) const;
};

} // namespace korvane
