// What the planner says about a finding and an action: exclusion reasons,
// action titles, consequence previews and their narrative sentence.

#include "cleanup/CleanupPlanner.h"
#include "safety/OrphanCandidate.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "text/SentenceText.h"

namespace korvane {

namespace {


Reversibility reversibilityOf(const ClassificationRule& rule)
{
    switch (rule.cleanup.mechanism) {
    case CleanupMechanism::trash:
        return Reversibility::movesToTrash;
    case CleanupMechanism::simctlDeleteUnavailable:
    case CleanupMechanism::simctlRuntimeDelete:
        return rule.regenerable || rule.redownload.required ? Reversibility::redownloadable
                                                            : Reversibility::permanent;
    case CleanupMechanism::guided:
        return Reversibility::manual;
    case CleanupMechanism::none:
        break;
    }
    return Reversibility::permanent;
}

} // namespace

std::optional<std::string> CleanupPlanner::exclusionReason(const StorageFinding& finding)
{
    if (finding.safety.level == SafetyLevel::protected_) {
        return localized("Managed by macOS and not removable from the running system.", "");
    }
    if (finding.safety.level == SafetyLevel::unknown) {
        if (finding.rule.probe == ProbeKind::unclassifiedRemainder) {
            return localized(
                "Korvane hasn't attributed this space, so it can't suggest removing any of it.",
                "");
        }
        return localized("Korvane doesn't have enough evidence to recommend removing this.", "");
    }
    if (finding.status == MeasurementStatus::accessDenied) {
        return localized("Korvane can see this but needs Full Disk Access to measure it.", "");
    }
    if (finding.rule.cleanup.mechanism == CleanupMechanism::none) {
        return localized("There is no supported way to remove this.", "");
    }
    return std::nullopt;
}

std::string CleanupPlanner::linkedFolderReason(const std::string& folder)
{
    return localized("%@ is a symbolic link, which Korvane never follows, so it can't remove what "
                     "is inside it.",
                     "Why a finding is not offered; the placeholder is a folder such as ~/.cache",
                     {folder});
}

std::string CleanupPlanner::actionTitle(const StorageFinding& finding,
                                        std::span<const FindingItem> targets)
{
    if (finding.orphan) {
        return OrphanCandidate::cleanupTitle(finding.rule.itemNoun, finding.orphan->ownerName);
    }
    if (finding.rule.cleanup.mechanism == CleanupMechanism::simctlRuntimeDelete &&
        targets.size() == 1) {
        const std::string& label = targets.front().label;
        return localized("Remove unused %@ simulator runtime",
                         "Cleanup title; the placeholder is a runtime, e.g. iOS 18.2",
                         {label.substr(0, label.find(" ("))});
    }
    return finding.rule.resolvedActionTitle();
}

std::string CleanupPlanner::narrative(std::span<const FindingItem> targets,
                                      const StorageFinding& finding, std::string_view sizeText)
{
    const auto count = static_cast<std::int64_t>(targets.size());
    const std::string size(sizeText);
    const ClassificationRule& rule = finding.rule;
    if (finding.orphan) {
        return OrphanCandidate::recoverySentence(rule.itemNoun, size);
    }
    switch (rule.cleanup.mechanism) {
    case CleanupMechanism::simctlDeleteUnavailable:
        return localized("Removing %lld unavailable simulators should recover approximately %@.",
                         "", {count, size});
    case CleanupMechanism::simctlRuntimeDelete:
        if (count == 1) {
            return localized("Removing the %@ simulator runtime should recover approximately %@.",
                             "The placeholders are a runtime (e.g. iOS 18.2) and a size",
                             {targets.front().label, size});
        }
        return localized("Removing %lld simulator runtimes should recover approximately %@.", "",
                         {count, size});
    case CleanupMechanism::trash:
        if (rule.cleanup.choosesItems) {
            return OrphanCandidate::countedRecoverySentence(rule.itemNoun, count, size);
        }
        break;
    case CleanupMechanism::guided:
    case CleanupMechanism::none:
        break;
    }
    return localized("Removing %@ should recover approximately %@.",
                     "The placeholders are what is removed (e.g. application caches) and a size",
                     {lowercasedForSentence(finding.title), size});
}

ConsequencePreview CleanupPlanner::consequences(const StorageFinding& finding,
                                                std::span<const FindingItem> targets,
                                                std::int64_t estimate)
{
    const ClassificationRule& rule = finding.rule;
    const bool clones = finding.measurement.sharesSpaceWithCopies();

    ConsequencePreview preview;
    preview.expectedRecoverableBytes = estimate;
    preview.estimateConfidence =
        clones ? lowered(finding.safety.confidence) : finding.safety.confidence;
    if (clones) {
        preview.estimateNotes.push_back(localized(
            "Some files may share storage with copies elsewhere (APFS clones), so less space may "
            "be released.",
            ""));
    }
    if (rule.cleanup.mechanism == CleanupMechanism::trash) {
        preview.estimateNotes.push_back(
            localized("Space is released when the Trash is emptied.", ""));
    }
    if (finding.status == MeasurementStatus::partial) {
        preview.estimateNotes.push_back(
            localized("Some files couldn't be read, so the estimate may be low.", ""));
    }
    preview.personalData = rule.personalData;
    preview.featuresAffected = rule.consequences.features;
    preview.applicationsAffected = rule.consequences.apps;
    preview.redownloadRequired = rule.redownload.required;
    if (rule.redownload.required) {
        preview.redownloadBytes = rule.redownload.estimatedBytes().value_or(estimate);
    }
    preview.reversibility = reversibilityOf(rule);
    preview.inUse = finding.safety.inUse;
    preview.rebootRequired = rule.consequences.rebootRequired;
    preview.mayReturn = rule.consequences.mayReturn;
    preview.narrative = narrative(targets, finding, ByteFormat::string(estimate));
    if (!rule.whenRemoved.empty()) {
        preview.narrative += " " + rule.whenRemoved;
    }
    preview.affectedPathCount = static_cast<std::int64_t>(targets.size());
    return preview;
}

} // namespace korvane
