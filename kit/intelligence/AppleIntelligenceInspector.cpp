#include "intelligence/AppleIntelligenceInspector.h"

#include "paths/PathText.h"
#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "support/NaturalOrder.h"
#include "text/Wildcard.h"

#include <algorithm>

namespace korvane {

namespace {

using Family = AIAssetGroupInfo::Family;
using SupportKind = AppleIntelligenceReport::SupportState::Kind;

std::string replacingAll(std::string text, std::string_view from, std::string_view to)
{
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

AppleIntelligenceReport::SupportState supportState(const AppleIntelligenceFacts& facts,
                                                   const SystemInfo& system)
{
    if (facts.isAppleSilicon == false) {
        return {SupportKind::unsupported,
                localized("Apple Intelligence requires a Mac with Apple silicon.", "")};
    }
    if (facts.availability.kind == AIAvailability::Kind::deviceNotEligible) {
        return {
            SupportKind::unsupported,
            localized("macOS reports that this Mac isn't eligible for Apple Intelligence.", "")};
    }
    if (system.majorVersion < 15 || (system.majorVersion == 15 && system.minorVersion < 1)) {
        return {SupportKind::unsupported,
                localized("Apple Intelligence requires macOS Sequoia 15.1 or later.", "")};
    }
    switch (facts.availability.kind) {
    case AIAvailability::Kind::available:
    case AIAvailability::Kind::notEnabled:
    case AIAvailability::Kind::modelNotReady:
        return {SupportKind::supported, {}};
    default:
        break;
    }
    return {SupportKind::undetermined,
            localized("This Mac has Apple silicon and a supported macOS version. Eligibility also "
                      "depends on region and language settings, which macOS %@ doesn't expose to "
                      "apps.",
                      "The placeholder is the macOS version, e.g. 15.2", {system.osVersion})};
}

bool watchesModels(const BudgetRule& budget)
{
    if (const auto* rule = std::get_if<BudgetRule::Target::Rule>(&budget.target.value)) {
        return rule->id == AppleIntelligenceInspector::modelsRecipeID;
    }
    if (const auto* category = std::get_if<BudgetRule::Target::Category>(&budget.target.value)) {
        return category->category == StorageCategory::appleIntelligence;
    }
    return false;
}

} // namespace

AIAssetGroup AppleIntelligenceInspector::makeGroup(const FindingItem& item,
                                                   const RuleScanResult& result) const
{
    AIAssetGroup group;
    group.status = item.status;
    if (hasSize(item.status)) {
        group.bytes = item.allocatedBytes;
    }
    if (std::ranges::find(localModelRecipeIDs, result.rule.id) != localModelRecipeIDs.end()) {
        // A store of an app's own models, outside the system's asset folder:
        // its path tells two stores of one app apart.
        group.folderName = item.url;
        group.location = item.url;
        group.displayName = result.rule.title;
        group.family = Family::appleIntelligence;
        group.detail = result.rule.summary;
        group.confidence = Confidence::high;
        return group;
    }
    group.folderName = std::string(lastPathComponent(item.url));
    const auto known = std::ranges::find_if(groupInfo, [&](const AIAssetGroupInfo& info) {
        return Wildcard::matches(group.folderName, info.pattern);
    });
    if (known != groupInfo.end()) {
        group.displayName = known->displayName;
        group.family = known->family;
        group.detail = known->detail;
        group.confidence = Confidence::medium;
    } else {
        group.displayName =
            replacingAll(replacingAll(group.folderName, "com_apple_MobileAsset_", ""), "_", " ");
        group.family = result.rule.id == modelsRecipeID ? Family::appleIntelligence : Family::other;
        group.detail = localized("Apple doesn't document this asset group.", "");
        group.confidence = Confidence::low;
    }
    return group;
}

std::vector<AIAssetGroup> AppleIntelligenceInspector::assetGroups(const ScanResult* scan) const
{
    std::vector<AIAssetGroup> groups;
    if (!scan) {
        return groups;
    }
    for (const std::string_view id : assetRecipeIDs) {
        const RuleScanResult* result = scan->result(id);
        if (!result) {
            continue;
        }
        for (const FindingItem& item : result->items) {
            groups.push_back(makeGroup(item, *result));
        }
    }

    std::map<std::string, int> counts;
    for (const AIAssetGroup& group : groups) {
        ++counts[group.displayName];
    }
    for (AIAssetGroup& group : groups) {
        if (counts[group.displayName] < 2) {
            continue;
        }
        const std::vector<std::string> pieces = [&] {
            std::vector<std::string> result;
            std::size_t start = 0;
            const std::string& name = group.folderName;
            while (start <= name.size()) {
                const std::size_t end = std::min(name.find('_', start), name.size());
                if (end > start) {
                    result.push_back(name.substr(start, end - start));
                }
                start = end + 1;
            }
            return result;
        }();
        if (!pieces.empty()) {
            group.displayName = localized(
                "%@ (%@)",
                "Asset group name followed by the part of its folder name that tells it apart",
                {group.displayName, pieces.back()});
        }
    }

    const NaturalOrder order(TextLocale::current());
    std::ranges::stable_sort(groups, [&](const AIAssetGroup& a, const AIAssetGroup& b) {
        return order.compare(a.displayName, b.displayName) < 0;
    });
    return groups;
}

AppleIntelligenceReport AppleIntelligenceInspector::report(const ReportInputs& inputs) const
{
    AppleIntelligenceReport report;
    report.generatedAt = inputs.generatedAt;
    report.system = inputs.system;
    report.availability = inputs.facts.availability;
    report.siri = inputs.facts.siri;
    report.restrictions = inputs.facts.restrictions;
    report.fileVaultEnabled = inputs.facts.fileVaultEnabled;
    report.dataVolumeName = inputs.facts.dataVolumeName;
    report.assetGroups = assetGroups(inputs.scan);

    bool anyModel = false;
    bool allSized = true;
    std::int64_t modelBytes = 0;
    for (const AIAssetGroup& group : report.assetGroups) {
        if (group.family != Family::appleIntelligence) {
            continue;
        }
        anyModel = true;
        if (!group.bytes) {
            allSized = false;
        } else {
            modelBytes = saturatingAdd(modelBytes, *group.bytes);
        }
    }
    if (anyModel && !allSized) {
        report.modelsPresent = true;
    } else if (anyModel) {
        report.modelBytes = modelBytes;
        report.modelsPresent = modelBytes > 0;
    }

    report.supportState = supportState(inputs.facts, inputs.system);
    if (const auto budget = std::ranges::find_if(inputs.budgets, watchesModels);
        budget != inputs.budgets.end()) {
        report.relatedBudget = *budget;
    }
    report.sizeRequiresFullDiskAccess =
        std::ranges::any_of(report.assetGroups, [](const AIAssetGroup& group) {
            return group.status == MeasurementStatus::accessDenied;
        });
    if (const auto history = inputs.histories.find(std::string(modelsRecipeID));
        history != inputs.histories.end()) {
        report.change7d = history->second.growth7d;
        report.lastGrew = history->second.lastGrew;
    }
    if (const auto finding = std::ranges::find_if(
            inputs.regrowth,
            [](const RegrowthFinding& finding) { return finding.watch.ruleID == modelsRecipeID; });
        finding != inputs.regrowth.end()) {
        report.regrowth = *finding;
    }
    report.disabledButAssetsPresent =
        report.availability.kind == AIAvailability::Kind::notEnabled && report.modelsPresent;
    report.breakdown = AIStorageBreakdown::build(inputs.scan, report.assetGroups, inputs.context);
    return report;
}

} // namespace korvane
