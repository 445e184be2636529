#include "cleanup/FindingPresentation.h"

#include "cleanup/CleanupPlanner.h"
#include "model/DerivedState.h"
#include "support/CapitalizedText.h"
#include "support/DateText.h"
#include "support/ListText.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "vocabulary/StorageCategory.h"

namespace korvane::app::FindingPresentation {

namespace {

bool isMeasured(MeasurementStatus status)
{
    return status == MeasurementStatus::measured || status == MeasurementStatus::partial;
}

std::string featuresText(const std::vector<std::string>& features)
{
    return ListText::conjunction(features, TextLocale::current());
}

std::string dateText(Date date)
{
    return DateText::mediumDateShortTime(date, TextLocale::current());
}

} // namespace

PrimaryActions primaryActions(const StorageFinding& finding, const std::optional<PlanItem>& item,
                              bool showsRecoveryGuide)
{
    const ClassificationRule& rule = finding.rule;
    const CleanupMechanism mechanism = rule.cleanup.mechanism;
    if (rule.id == appleIntelligenceRecipeID)
        return PrimaryActions::openAppleIntelligence;
    if (mechanism == CleanupMechanism::none)
        return PrimaryActions::nothing;
    if (mechanism == CleanupMechanism::guided) {
        if (!rule.cleanup.guide)
            return PrimaryActions::nothing;
        if (*rule.cleanup.guide == recoveryGuideID && !showsRecoveryGuide)
            return PrimaryActions::guideOff;
        return PrimaryActions::openGuide;
    }
    if (!item || !finding.safety.automaticCleanupAllowed)
        return PrimaryActions::nothing;
    const CleanupAction& action = item->action;
    if (action.rule.cleanup.choosesItems && action.mechanism == CleanupMechanism::trash)
        return action.targets.empty() ? PrimaryActions::chooseBackups
                                      : PrimaryActions::chooseBackupsAndReview;
    return PrimaryActions::toggleAndReview;
}

std::string toggleTitle(bool selected)
{
    return selected ? localized("In Clean Up", "Finding page: the item is in the clean-up")
                    : localized("Add to Clean Up", "Finding page: adds the item to the clean-up");
}

std::string toggleHelp(bool selected)
{
    return selected ? localized("Remove from your cleanup", "Finding page: help of the button")
                    : localized("Include in your cleanup", "Finding page: help of the button");
}

std::string guideOffNote()
{
    return localized("macOS manages these files. An advanced removal guide can be switched on in "
                     "Settings › Advanced.",
                     "Finding page: instead of the guide button while the guide is off");
}

std::string headerSubtitle(const StorageFinding& finding)
{
    return localized("%@  ·  %@", "Finding page: the owner and the category",
                     {finding.owner.name, title(finding.category)});
}

Facts facts(const StorageFinding& finding, const std::optional<CleanupAction>& planned,
            const std::function<std::string(Date)>& relative)
{
    Facts result;
    if (isMeasured(finding.status)) {
        result.spaceUsed = planned ? ByteFormat::estimate(planned->estimatedBytes)
                                   : ByteFormat::string(finding.allocatedBytes());
    } else {
        result.spaceIsMeasured = false;
        result.spaceUsed = finding.status == MeasurementStatus::accessDenied
                               ? localized("Needs access", "Finding page: size not readable")
                               : std::string("\u2014");
    }
    if (planned) {
        switch (planned->consequences.reversibility) {
        case Reversibility::movesToTrash:
            result.ifRemoved = localized("Moves to Trash", "Finding page: if removed");
            break;
        case Reversibility::redownloadable:
            result.ifRemoved = localized("Can re-download", "Finding page: if removed");
            break;
        case Reversibility::permanent:
            result.ifRemoved = localized("Permanent", "Finding page: if removed");
            break;
        case Reversibility::manual:
            result.ifRemoved = localized("You follow a guide", "Finding page: if removed");
            break;
        }
    } else if (finding.safety.level == SafetyLevel::protected_) {
        result.ifRemoved = localized("Can't be removed", "Finding page: if removed");
    } else if (finding.safety.reversible) {
        result.ifRemoved = localized("Reversible", "Finding page: if removed");
    } else {
        result.ifRemoved = localized("Not reversible", "Finding page: if removed");
    }
    const auto last = finding.lastActivity();
    result.lastActivity = last && relative
                              ? capitalizedFirst(relative(*last))
                              : localized("Unknown", "Finding page: no last activity known");
    return result;
}

std::vector<Answer> decisionSummary(const StorageFinding& finding,
                                    const std::optional<PlanItem>& item, bool selected)
{
    const ClassificationRule& rule = finding.rule;
    const SafetyAssessment& safety = finding.safety;
    std::vector<Answer> answers;
    answers.push_back({localized("What is this?", "Finding page: question"), rule.summary});

    std::string canRemove;
    switch (rule.cleanup.mechanism) {
    case CleanupMechanism::trash:
        canRemove = safety.automaticCleanupAllowed
                        ? localized("Yes. Korvane can move the reviewed files to Trash.",
                                    "Finding page: answer")
                        : localized("Only after you inspect the item; Korvane will not remove it "
                                    "automatically.",
                                    "Finding page: answer");
        break;
    case CleanupMechanism::simctlDeleteUnavailable:
    case CleanupMechanism::simctlRuntimeDelete:
        canRemove = localized("Yes, using Xcode's own removal tool after explicit confirmation.",
                              "Finding page: answer");
        break;
    case CleanupMechanism::guided:
        canRemove = localized("Possibly, by following the reviewed manual steps. Korvane will "
                              "not perform them for you.",
                              "Finding page: answer");
        break;
    case CleanupMechanism::none:
        canRemove =
            localized("No supported removal is available in Korvane.", "Finding page: answer");
        break;
    }
    answers.push_back({localized("Can I remove it?", "Finding page: question"), canRemove});

    const auto& features = rule.consequences.features;
    answers.push_back({localized("What may stop working?", "Finding page: question"),
                       features.empty() ? localized("Nothing identified.", "Finding page: answer")
                                        : featuresText(features)});

    const bool mayReturn =
        (item && item->action.consequences.mayReturn) || rule.prevention.returnsAfterUpdate;
    answers.push_back(
        {localized("Could it return?", "Finding page: question"),
         mayReturn
             ? localized("Yes. An app or macOS may recreate or download it again.",
                         "Finding page: answer")
             : localized("It is not expected to return automatically.", "Finding page: answer")});

    std::string recommends;
    if (safety.requiresRecovery)
        recommends = localized("Use the removal guide only if you need the space; this requires "
                               "macOS Recovery.",
                               "Finding page: answer");
    else if (rule.cleanup.mechanism == CleanupMechanism::guided)
        recommends = localized(
            "Review the steps and decide whether the affected feature is worth the space.",
            "Finding page: answer");
    else if (safety.automaticCleanupAllowed && item && selected)
        recommends = localized("It's in Clean Up. Review every affected item before confirming.",
                               "Finding page: answer when the item is chosen in Clean Up");
    else if (safety.automaticCleanupAllowed && item)
        recommends =
            localized("Add it to Clean Up, then review every affected item before confirming.",
                      "Finding page: answer");
    else if (safety.automaticCleanupAllowed && isMeasured(finding.status) &&
             finding.allocatedBytes() < DerivedState::planMinimumBytes)
        recommends = localized("Clean Up lists items from %@. This one is smaller, so there's "
                               "nothing to do for now.",
                               "Finding page: answer for an item too small for Clean Up; the "
                               "smallest size Clean Up lists",
                               {ByteFormat::string(DerivedState::planMinimumBytes)});
    else if (safety.level == SafetyLevel::protected_)
        recommends =
            localized("Leave it in place. macOS manages this location.", "Finding page: answer");
    else
        recommends = localized("Inspect the details before deciding.", "Finding page: answer");
    answers.push_back({localized("Korvane recommends", "Finding page: question"), recommends});
    return answers;
}

OwnerTag ownerTag(const StorageFinding& finding)
{
    if (finding.rule.attribution == AttributionKind::inferred)
        return OwnerTag::inferred;
    if (finding.attributionConfidence != Confidence::high)
        return OwnerTag::identified;
    return OwnerTag::none;
}

std::vector<Fact> technicalFacts(const StorageFinding& finding, const std::string& rulesetVersion)
{
    std::vector<Fact> rows;
    const RuleHistory& history = finding.history;
    rows.push_back({localized("First appeared", "Finding page: technical detail"),
                    history.firstSeen ? dateText(*history.firstSeen)
                                      : localized("Before Korvane's history began",
                                                  "Finding page: no first-seen date"),
                    std::nullopt});
    rows.push_back({localized("Last grew", "Finding page: technical detail"),
                    history.lastGrew ? dateText(*history.lastGrew)
                                     : localized("No growth recorded", "Finding page: never grew"),
                    std::nullopt});
    if (history.growth7d)
        rows.push_back({localized("Change in 7 days", "Finding page: technical detail"),
                        ByteFormat::signed_(*history.growth7d), std::nullopt});
    const SizeMeasurement& size = finding.measurement;
    if (isMeasured(finding.status))
        rows.push_back({localized("Size on disk", "Finding page: technical detail"),
                        ByteFormat::string(size.allocatedBytes),
                        localized("Space the files actually occupy. Sparse files and APFS clones "
                                  "can make this differ from the reported size (%@).",
                                  "Finding page: explains the size on disk",
                                  {ByteFormat::string(size.logicalBytes)})});
    if (size.cloneCandidateBytes >= 1)
        rows.push_back({localized("Shared with copies", "Finding page: technical detail"),
                        localized("Up to %@", "A size that is at most this much",
                                  {ByteFormat::string(size.cloneCandidateBytes)}),
                        std::nullopt});
    if (size.unreadableCount >= 1)
        rows.push_back({localized("Unreadable items", "Finding page: technical detail"),
                        std::to_string(size.unreadableCount), std::nullopt});
    rows.push_back({localized("Internal recipe", "Finding page: technical detail"),
                    finding.rule.id + " v" + std::to_string(finding.rule.version),
                    localized("Ruleset %@.", "The version of Korvane's rules", {rulesetVersion})});
    return rows;
}

std::optional<CleanupAction> resolvedAction(const StorageFinding& finding,
                                            const std::optional<PlanItem>& item,
                                            const PathContext& context, Date now)
{
    if (item)
        return item->action;
    CleanupPlanner planner;
    planner.minimumBytes = 50'000'000;
    planner.context = context;
    planner.maximumRecommendations = 8;
    return planner.makeAction(finding, now);
}

std::vector<Fact> removeFacts(const StorageFinding& finding,
                              const std::optional<CleanupAction>& resolved, bool showsRecoveryGuide)
{
    const ClassificationRule& rule = finding.rule;
    const SafetyAssessment& safety = finding.safety;
    std::vector<Fact> rows;
    rows.push_back({localized("Stops working", "Finding page: removal fact"),
                    rule.consequences.features.empty()
                        ? localized("Nothing", "Nothing stops working if the item is removed")
                        : featuresText(rule.consequences.features),
                    std::nullopt});
    std::string redownload;
    if (rule.redownload.required)
        redownload = rule.redownload.note
                         ? *rule.redownload.note
                         : localized("May be needed", "Finding page: a download may be needed");
    else
        redownload = localized("Not needed", "Finding page: no download needed");
    rows.push_back(
        {localized("Re-download", "Finding page: removal fact"), redownload, std::nullopt});
    rows.push_back(
        {localized("In use", "Finding page: removal fact"), safety.inUse.text(), std::nullopt});
    rows.push_back({localized("Risk", "Finding page: removal fact"),
                    safety.reasons.empty() ? title(safety.level) : safety.reasons.front(),
                    definition(safety.level)});
    if (resolved && isMeasured(finding.status))
        rows.push_back({localized("Estimate", "The estimated size removing it frees"),
                        ByteFormat::estimate(resolved->estimatedBytes), std::nullopt});
    std::string recovery;
    if (!safety.requiresRecovery)
        recovery = localized("No", "Finding page: macOS Recovery not needed");
    else if (rule.cleanup.guide.value_or("") == recoveryGuideID && !showsRecoveryGuide)
        recovery = localized("Yes", "Finding page: macOS Recovery needed");
    else
        recovery = localized("Yes — see the guide", "Finding page: macOS Recovery needed");
    rows.push_back(
        {localized("Needs macOS Recovery", "Finding page: removal fact"), recovery, std::nullopt});
    rows.push_back({localized("Administrator access", "Finding page: removal fact"),
                    localized("Not needed for this cleanup", "Finding page: no admin needed"),
                    std::nullopt});
    return rows;
}

std::optional<std::string> removeFooter(const StorageFinding& finding, bool hasPlanItem,
                                        bool hasResolvedAction)
{
    const ClassificationRule& rule = finding.rule;
    const CleanupMechanism mechanism = rule.cleanup.mechanism;
    if (rule.id == appleIntelligenceRecipeID)
        return localized("Remove these from the Apple Intelligence page, which first checks that "
                         "Apple Intelligence is off. Otherwise macOS rebuilds them straight away.",
                         "Finding page: removal footer");
    if (mechanism == CleanupMechanism::guided)
        return localized("Korvane explains each step; you perform it.",
                         "Finding page: removal footer");
    if (mechanism == CleanupMechanism::none)
        return finding.safety.level == SafetyLevel::protected_
                   ? localized("macOS manages this. Korvane shows it so you know where space "
                               "goes.",
                               "Finding page: removal footer")
                   : localized("Korvane has no supported way to remove this.",
                               "Finding page: removal footer");
    if (hasPlanItem && finding.safety.automaticCleanupAllowed)
        return std::nullopt;
    if (!hasResolvedAction)
        return localized("Nothing here meets the recipe's conditions for removal right now, for "
                         "example because it was used recently.",
                         "Finding page: removal footer");
    return localized("Korvane won't remove this automatically.", "Finding page: removal footer");
}

std::optional<DryRun> dryRun(const CleanupAction& action, const PathContext& context)
{
    if (action.mechanism == CleanupMechanism::guided || action.targets.empty())
        return std::nullopt;
    DryRun run;
    run.label = localizedPlural("Dry run: %lld item would be affected",
                                "Dry run: %lld items would be affected",
                                static_cast<std::int64_t>(action.targets.size()),
                                "Finding page: the items a clean-up would touch");
    for (const FindingItem& target : action.targets) {
        if (run.lines.size() == dryRunLineLimit)
            break;
        run.lines.push_back({target.id(),
                             action.isPermanent() ? target.label : context.abbreviate(target.url),
                             target.allocatedBytes});
    }
    return run;
}

std::optional<SystemSettingsLink> openableSettingsLink(const SettingsLink& link)
{
    if (!link.url)
        return std::nullopt;
    return systemSettingsLink(*link.url);
}

std::string returnsAfterUpdatesValue(bool returns)
{
    return returns ? localized("It may", "Finding page: the data returns after updates")
                   : localized("Not usually", "Finding page: the data returns after updates");
}

} // namespace korvane::app::FindingPresentation
