/*
 * Turns the Apple Intelligence report, the storage breakdown and the clean-up state into the
 * texts, symbols and choices that widgets show. The functions work from their arguments, plus the
 * allow-list for folder names, and keep nothing between calls, so their order doesn't matter. The
 * storage texts depend on two questions: does a kind have entries, and do they all have a size.
 * Notice and stage functions return nothing when there is nothing to show. Identifiers are fixed
 * strings outside localization, so they don't change with the language.
 */
#include "intelligence/AIPresentation.h"

#include "intelligence/AppleIntelligenceCleanupPolicy.h"
#include "intelligence/SiriState.h"
#include "paths/PathText.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"

#include <algorithm>
#include <limits>

namespace korvane::app::AIPresentation {

namespace {

using Kind = AIStorageKind;
using AvailabilityKind = AIAvailability::Kind;

// Adds two byte counts and stops at the limits of the type, because signed overflow is undefined
// behaviour. An addition can overflow only when both values have the same sign, so the sign of b
// alone tells which limit was passed: the maximum plus 1 stays the maximum.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    return sum;
}

// Tells whether a kind occurs at all. A byte total can't answer that, since a kind can have
// entries while none of them has a size.
bool hasEntries(const AIStorageBreakdown& breakdown, Kind kind)
{
    return std::ranges::any_of(breakdown.entries,
                               [kind](const AIStorageEntry& entry) { return entry.kind == kind; });
}

std::string appleIntelligenceSettingsSentence()
{
    return localized("Apple Intelligence must be turned off in System Settings before its data can "
                     "be removed. Apps can't change this setting, so Korvane opens it for you.",
                     "Apple Intelligence page: notice while it is on");
}

} // namespace

std::string sizeTotalText(std::span<const AIStorageEntry> entries)
{
    if (entries.empty())
        return "\u2014";
    std::int64_t sum = 0;
    // Stays true only while each entry has a size. Sizes of 300, none and 200 give a sum of 500
    // with complete false, so the formatter learns that 500 is not the whole amount.
    bool complete = true;
    for (const auto& entry : entries) {
        if (entry.bytes)
            sum = saturatingAdd(sum, *entry.bytes);
        else
            complete = false;
    }
    return ByteFormat::total(sum, complete);
}

std::string usesText(const AIStorageBreakdown& breakdown)
{
    // Protected entries don't count here: a breakdown that holds nothing else still reads as none
    // found, since the figure covers only the other two kinds.
    if (!hasEntries(breakdown, Kind::removable) && !hasEntries(breakdown, Kind::systemManaged))
        return localized("None found", "Apple Intelligence: no models or caches were found");
    const bool complete =
        !breakdown.hasUnmeasured(Kind::removable) && !breakdown.hasUnmeasured(Kind::systemManaged);
    return ByteFormat::total(breakdown.removableAndManagedBytes(), complete);
}

std::string usesCaption(const AIStorageBreakdown& breakdown, PermissionStatus fullDiskAccess,
                        bool hasLatestScan)
{
    // Without the permission, the caption names it as the remedy; with it granted, the gap is put
    // down to macOS. Any status other than granted counts as not having access.
    if (breakdown.hasUnmeasured(Kind::systemManaged))
        return fullDiskAccess != PermissionStatus::granted
                   ? localized("Some model sizes need Full Disk Access to measure.",
                               "Apple Intelligence card caption")
                   : localized("macOS protects some model folders, so their sizes are unknown.",
                               "Apple Intelligence card caption");
    if (hasEntries(breakdown, Kind::systemManaged))
        return localized("macOS manages the %@ of models.",
                         "The placeholder is a size, e.g. \"macOS manages the 7.2 GB of models.\"",
                         {ByteFormat::string(breakdown.bytes(Kind::systemManaged))});
    if (hasEntries(breakdown, Kind::removable))
        return localized("Only caches were found, no models.", "Apple Intelligence card caption");
    // Reached only with neither models nor caches. A latest scan, or a breakdown that holds just
    // protected entries, is enough to say that none were found; with neither of these, the text
    // says it is still measuring.
    if (hasLatestScan || !breakdown.entries.empty())
        return localized("No Apple Intelligence models or caches were found.",
                         "Apple Intelligence card caption");
    return localized("Measuring\u2026", "Apple Intelligence card caption before a measurement");
}

std::string removableCaption(const AIStorageBreakdown& breakdown)
{
    return breakdown.bytes(Kind::removable) > 0
               ? localized("Caches Korvane can move to the Trash.",
                           "Apple Intelligence card caption")
               : localized("There are no caches to remove.", "Apple Intelligence card caption");
}

// Gate for the remove button, its title and its help, so that the three agree. An entry that is
// empty or unmeasured doesn't open it: sizes of 0 and none give false, and adding one of 1 byte
// gives true.
bool canRemoveCaches(const AIStorageBreakdown& breakdown)
{
    return std::ranges::any_of(breakdown.entries, [](const AIStorageEntry& entry) {
        return entry.kind == Kind::removable && entry.bytes && *entry.bytes > 0;
    });
}

std::string removeButtonTitle(const AIStorageBreakdown& breakdown)
{
    if (!canRemoveCaches(breakdown))
        return localized("Remove Caches\u2026", "Apple Intelligence card button");
    return localized("Remove Caches (%@)\u2026", "The placeholder is a size",
                     {ByteFormat::string(breakdown.bytes(Kind::removable))});
}

std::string removeButtonHelp(const AIStorageBreakdown& breakdown)
{
    return canRemoveCaches(breakdown)
               ? localized("Review what will be moved to the Trash before anything changes.",
                           "Apple Intelligence card button help")
               : localized("There are no Apple Intelligence caches to remove right now. The models "
                           "are managed by macOS.",
                           "Apple Intelligence card button help");
}

SwitchTag switchTag(const AppleIntelligenceReport& report)
{
    if (report.isUnsupported())
        return {localized("Not supported", "Apple Intelligence status tag"), "xmark.circle", false};
    switch (report.availability.kind) {
    case AvailabilityKind::available:
    // A model that isn't ready still counts as on: the tag shows the setting, not whether the
    // feature can be used yet.
    case AvailabilityKind::modelNotReady:
        return {localized("On", "Apple Intelligence status tag: switched on"), "circle.fill", true};
    case AvailabilityKind::notEnabled:
        return {localized("Off", "Apple Intelligence status tag: switched off"), "circle", false};
    case AvailabilityKind::deviceNotEligible:
        return {localized("Not available", "Apple Intelligence status tag"), "xmark.circle",
                false};
    // Both kinds leave the switch and share the return below, which claims neither on nor off.
    // With no default case, a compiler that warns about unhandled enumerators can point here when
    // a kind is added.
    case AvailabilityKind::unknown:
    case AvailabilityKind::requiresNewerMacOS:
        break;
    }
    return {localized("Setting unknown", "Apple Intelligence status tag"), "questionmark.circle",
            false};
}

std::optional<Notice> unsupportedNotice(const AppleIntelligenceReport& report)
{
    if (!report.isUnsupported())
        return std::nullopt;
    // The report's own reason leads; the sentence about leftover assets is joined with a space
    // only when asset groups were found.
    std::string message = report.supportState.reason;
    if (!report.assetGroups.empty())
        message += " " + localized("Some related Siri and language assets may still be present.",
                                   "Apple Intelligence page: unsupported notice");
    return Notice{NoticeStyle::information,
                  localized("This Mac doesn't support Apple Intelligence",
                            "Apple Intelligence page: unsupported notice"),
                  message, std::nullopt, "ai.unsupported"};
}

// Nothing comes back in exactly the case where unsupportedNotice has a notice, so the two never
// show together. The forms for a setting that is on and for one that can't be read share an
// identifier and an action title; they differ in title and message.
std::optional<Notice> switchNotice(const AppleIntelligenceReport& report)
{
    if (report.isUnsupported())
        return std::nullopt;
    const std::string open =
        localized("Open System Settings", "Button that opens the Apple Intelligence settings");
    switch (report.availability.kind) {
    case AvailabilityKind::available:
    case AvailabilityKind::modelNotReady:
        return Notice{NoticeStyle::information,
                      localized("Apple Intelligence is on", "Apple Intelligence page notice"),
                      appleIntelligenceSettingsSentence(), open, "ai.switchNotice"};
    case AvailabilityKind::unknown:
    case AvailabilityKind::requiresNewerMacOS:
        return Notice{NoticeStyle::information,
                      localized("Korvane can't read this setting on macOS %@",
                                "The placeholder is a macOS version, e.g. 27.1",
                                {report.system.osVersion}),
                      localized("Check in System Settings whether Apple Intelligence is on. You'll "
                                "be asked to confirm it's off before anything is removed.",
                                "Apple Intelligence page notice"),
                      open, "ai.switchNotice"};
    case AvailabilityKind::notEnabled:
    case AvailabilityKind::deviceNotEligible:
        break;
    }
    return std::nullopt;
}

// The report's flag decides whether there is a notice; the permission only selects its form. With
// access already on there is no action, since no permission is left to grant. Without it, the
// action offers the access page.
std::optional<Notice> accessNotice(const AppleIntelligenceReport& report, bool fullDiskAccess)
{
    if (!report.sizeRequiresFullDiskAccess)
        return std::nullopt;
    if (fullDiskAccess)
        return Notice{NoticeStyle::information,
                      localized("Some sizes are protected by macOS", "Apple Intelligence page notice"),
                      localized("Full Disk Access is on. Korvane leaves the remaining sizes unknown "
                                "instead of guessing.",
                                "Apple Intelligence page notice"),
                      std::nullopt, "ai.protectedByMacOS"};
    return Notice{NoticeStyle::information,
                  localized("Some model sizes could not be measured",
                            "Apple Intelligence page notice"),
                  localized("Full Disk Access can reveal more sizes. It's optional, and removing "
                            "caches doesn't need it.",
                            "Apple Intelligence page notice"),
                  localized("Review Access", "Button that opens the privacy and access page"),
                  "ai.needsFullDiskAccess"};
}

// A regrowth finding takes precedence over models that merely remain while the setting is off. If
// both hold, one notice covers them: the size that is back comes first, then the sentence about
// the setting being off.
std::optional<Notice> returnedModelsNotice(const AppleIntelligenceReport& report,
                                           const std::string& eventTitle)
{
    if (report.regrowth) {
        const std::string back =
            localized("%@ is back on this Mac.",
                      "Apple Intelligence models came back after a cleanup; the placeholder is a "
                      "size",
                      {ByteFormat::string(report.regrowth->currentBytes)});
        const std::string more =
            report.disabledButAssetsPresent
                ? localized("Apple Intelligence is off, but macOS keeps the models and may download "
                            "them again after an update.",
                            "Apple Intelligence page: models came back")
                : localized("macOS may download models again after an update.",
                            "Apple Intelligence page: models came back");
        // The identifier follows the setting, not the finding: with Apple Intelligence off it
        // equals that of the notice below, which is used without a finding. Only this form has an
        // action, so the identifier alone doesn't tell whether Ignore is offered.
        return Notice{NoticeStyle::attention, eventTitle, back + " " + more,
                      localized("Ignore", "Button that dismisses the warning that Apple "
                                          "Intelligence models came back"),
                      report.disabledButAssetsPresent ? "ai.disabledButPresent" : "ai.regrowth"};
    }
    if (report.disabledButAssetsPresent)
        return Notice{NoticeStyle::attention,
                      localized("Apple Intelligence is off, but its models are still on this Mac",
                                "Apple Intelligence page notice"),
                      localized("macOS manages them and may download them again, so Korvane "
                                "measures them each time you open this page.",
                                "Apple Intelligence page notice"),
                      std::nullopt, "ai.disabledButPresent"};
    return std::nullopt;
}

// Picks one of three openings: no models, not fully measured, or an exact size. A size is quoted
// only when no model entry lacks one, so a partial sum is never given as the total. The closing
// sentence is the same for all three.
std::string modelsSummary(const AIStorageBreakdown& breakdown)
{
    std::string first;
    if (!hasEntries(breakdown, Kind::systemManaged))
        first = localized("No Apple Intelligence models were found.",
                          "Apple Intelligence page: downloaded models");
    else if (breakdown.hasUnmeasured(Kind::systemManaged))
        first = localized("Their size couldn't be fully measured.",
                          "Apple Intelligence page: downloaded models");
    else
        first = localized("They use %@.", "Apple Intelligence models; the placeholder is a size",
                          {ByteFormat::string(breakdown.bytes(Kind::systemManaged))});
    return first + " " +
           localized("macOS may download them again after an update or when a feature needs them.",
                     "Apple Intelligence page: downloaded models");
}

KindSection kindSection(AIStorageKind kind)
{
    switch (kind) {
    case Kind::removable:
        return {title(kind), detailText(kind),
                localized("Can be moved to the Trash", "Apple Intelligence details: status"),
                "trash", true, "aiDetails.removable"};
    case Kind::systemManaged:
        return {title(kind), detailText(kind),
                localized("Can't remove \u00B7 managed by macOS",
                          "Apple Intelligence details: status"),
                "gearshape", false, "aiDetails.systemManaged"};
    case Kind::protected_:
        break;
    }
    return {title(kind), detailText(kind),
            localized("Can't remove \u00B7 used by macOS features",
                      "Apple Intelligence details: status"),
            "lock.shield", false, "aiDetails.protected"};
}

std::string change7dText(const std::optional<std::int64_t>& change)
{
    // No value and a change of 0 are different: the first means there is no comparison yet, the
    // second is formatted like any other change.
    if (!change)
        return localized("Not enough history", "Apple Intelligence: no 7-day change yet");
    return ByteFormat::signed_(*change);
}

std::string siriText(SiriState state)
{
    switch (state) {
    case SiriState::enabled:
        return localized("On", "Siri status");
    case SiriState::disabled:
        return localized("Off", "Siri status");
    case SiriState::unknown:
        break;
    }
    return localized("Unknown", "Siri status");
}

std::vector<std::string> restrictionLines(const AppleIntelligenceReport& report)
{
    if (report.restrictions.empty())
        return {localized("None from a configuration profile",
                          "Apple Intelligence: no restrictions")};
    std::vector<std::string> lines;
    for (const auto& restriction : report.restrictions)
        lines.push_back(restriction.isRestricted
                            ? localized("%@: restricted",
                                        "Apple Intelligence: a feature a configuration profile "
                                        "restricts",
                                        {restriction.title})
                            : localized("%@: allowed",
                                        "Apple Intelligence: a feature a configuration profile "
                                        "allows",
                                        {restriction.title}));
    return lines;
}

std::string storageAlertText(const AppleIntelligenceReport& report)
{
    if (!report.relatedBudget)
        return localized("None", "No storage alert is set up");
    return report.relatedBudget->name + ": " + report.relatedBudget->ruleDescription();
}

std::string emptyModelFoldersText(bool hasLatestScan)
{
    return hasLatestScan ? localized("No Apple Intelligence or Siri asset folders were found.",
                                     "Apple Intelligence technical details")
                         : localized("Run a scan to look for Apple Intelligence assets.",
                                     "Apple Intelligence technical details");
}

// Removing is the one stage with a progress value and without a cancel title, so a move that has
// begun isn't offered for interruption. The stages before it offer Cancel; the one after it offers
// only to skip the last measurement, as the move is over by then.
std::optional<WorkingStage> workingStage(const AICleanupFlow::Stage& stage)
{
    using Phase = AICleanupFlow::Stage::Phase;
    const std::string cancel = localized("Cancel", "Button");
    switch (stage.phase) {
    case Phase::preparing:
        return WorkingStage{localized("Measuring Apple Intelligence storage\u2026",
                                      "Apple Intelligence clean-up stage"),
                            localized("So the list shows exactly what is on this Mac now.",
                                      "Apple Intelligence clean-up stage"),
                            std::nullopt, cancel};
    case Phase::measuring:
        return WorkingStage{localized("Checking again before anything moves\u2026",
                                      "Apple Intelligence clean-up stage"),
                            localized("Korvane measures the caches immediately before moving them.",
                                      "Apple Intelligence clean-up stage"),
                            std::nullopt, cancel};
    case Phase::removing: {
        double progress = 0;
        // A missing or empty count keeps progress at 0, which avoids a division by zero and still
        // yields a value, so the stage doesn't fall back to spinning. With 3 of 4 items done the
        // result is 0.75; the clamp holds a count beyond the total at 1.
        if (stage.progress && stage.progress->totalItems > 0)
            progress = std::clamp(static_cast<double>(stage.progress->completedItems) /
                                      static_cast<double>(stage.progress->totalItems),
                                  0.0, 1.0);
        return WorkingStage{localized("Moving caches to the Trash\u2026",
                                      "Apple Intelligence clean-up stage"),
                            localized("Each folder is checked again immediately before it moves.",
                                      "Apple Intelligence clean-up stage"),
                            progress, std::nullopt};
    }
    case Phase::verifying:
        return WorkingStage{
            localized("Measuring what changed\u2026", "Apple Intelligence clean-up stage"),
            localized("Korvane scans again rather than trusting estimates.",
                      "Apple Intelligence clean-up stage"),
            std::nullopt,
            localized("Skip Measurement", "Apple Intelligence clean-up: skip the last scan")};
    // These are the same three phases for which allowsDismissal returns true, so a stage has
    // either a working screen or permission to close. A new phase has to be placed in both
    // functions.
    case Phase::confirm:
    case Phase::finished:
    case Phase::failed:
        break;
    }
    return std::nullopt;
}

bool allowsDismissal(AICleanupFlow::Stage::Phase phase)
{
    using Phase = AICleanupFlow::Stage::Phase;
    return phase == Phase::confirm || phase == Phase::finished || phase == Phase::failed;
}

std::string confirmButtonTitle(std::size_t measuredEntries)
{
    if (measuredEntries == 0)
        return localized("Move to Trash", "Remove Apple Intelligence Caches: the confirm button");
    return localizedPlural("Move %lld Item to Trash", "Move %lld Items to Trash",
                           static_cast<std::int64_t>(measuredEntries),
                           "Remove Apple Intelligence Caches: the confirm button");
}

std::optional<std::string> blockerMessage(std::span<const AICleanupBlocker> blockers)
{
    // The order of the blockers decides between these two kinds, and other kinds are passed over
    // even if they come earlier. For stillEnabled followed by nothingToRemove, the message is that
    // of nothingToRemove.
    for (const auto& blocker : blockers)
        if (blocker.kind == AICleanupBlocker::Kind::unsupportedMac ||
            blocker.kind == AICleanupBlocker::Kind::nothingToRemove)
            return blocker.message();
    return std::nullopt;
}

std::string leftAsItIsTitle(const std::optional<AIStorageBreakdown>& breakdown, AIStorageKind kind,
                            const std::string& name)
{
    if (!breakdown || !hasEntries(*breakdown, kind))
        return name;
    const std::int64_t bytes = breakdown->bytes(kind);
    if (breakdown->hasUnmeasured(kind)) {
        // With an unmeasured entry the sum is only a lower bound. A bound of 0 says nothing, so it
        // is dropped, while 3 GB measured beside one unknown folder reads as at least 3 GB. A
        // fully measured kind of 0 bytes does reach the exact form below.
        if (bytes < 1)
            return name;
        return localized("%@ \u00B7 at least %@", "A kind of storage and its least size",
                         {name, ByteFormat::string(bytes)});
    }
    return localized("%@ \u00B7 %@", "A kind of storage and its size",
                     {name, ByteFormat::string(bytes)});
}

// Blockers are asked before the facts, and unsupportedMac before stillEnabled, so the order
// settles cases where several apply. The cannotCheck form is chosen only if neither blocker is
// present and the availability in the facts leaves the setting open.
SwitchStepForm switchStepForm(std::span<const AICleanupBlocker> blockers,
                              const std::optional<AppleIntelligenceFacts>& facts)
{
    const auto has = [&](AICleanupBlocker::Kind kind) {
        return std::ranges::any_of(blockers,
                                   [kind](const AICleanupBlocker& b) { return b.kind == kind; });
    };
    if (has(AICleanupBlocker::Kind::unsupportedMac))
        return SwitchStepForm::unsupported;
    if (has(AICleanupBlocker::Kind::stillEnabled))
        return SwitchStepForm::stillEnabled;
    if (facts && (facts->availability.kind == AvailabilityKind::requiresNewerMacOS ||
                  facts->availability.kind == AvailabilityKind::unknown))
        return SwitchStepForm::cannotCheck;
    return SwitchStepForm::off;
}

Headline resultHeadline(AICleanupResult::Completion completion)
{
    using Completion = AICleanupResult::Completion;
    switch (completion) {
    case Completion::complete:
        return {localized("Apple Intelligence caches moved to the Trash",
                          "Apple Intelligence clean-up result"),
                "checkmark.circle", Headline::Tint::green};
    case Completion::partial:
        return {localized("Some caches couldn't be removed", "Apple Intelligence clean-up result"),
                "exclamationmark.circle", Headline::Tint::amber};
    case Completion::nothingMoved:
        break;
    }
    return {localized("Nothing was removed", "Apple Intelligence clean-up result"), "info.circle",
            Headline::Tint::secondary};
}

// With 500 bytes moved and 120 recreated the result is 380; with 600 recreated the difference of
// -100 becomes 0.
std::int64_t removedBytes(const AICleanupResult& result)
{
    std::int64_t difference = 0;
    // The subtraction can leave the type's range only when the two values have opposite signs. If
    // the moved bytes are the larger, the true result lies above the maximum and is capped there;
    // otherwise it is far below zero and ends as 0, like other negative results.
    if (__builtin_sub_overflow(result.movedBytes, result.recreatedBytes, &difference))
        return result.movedBytes > result.recreatedBytes ? std::numeric_limits<std::int64_t>::max()
                                                         : 0;
    return difference < 1 ? 0 : difference;
}

std::string failedFolderName(const std::string& path)
{
    // The lookup uses the last component alone, so two paths that end in the same name get the
    // same title, wherever they lie. A name outside the allow-list is shown as it is.
    const std::string name(lastPathComponent(path));
    const auto& allowed = AppleIntelligenceCleanupPolicy::allowedCaches();
    if (auto found = allowed.find(name); found != allowed.end())
        return found->second.title;
    return name;
}

// The title's form is picked by localizedPlural from the number, while the message contains no
// number and is picked here: a count of 1 gives the singular sentence, and 0 or 5 the plural one.
std::pair<std::string, std::string> alreadyGoneTexts(std::size_t count)
{
    const auto n = static_cast<std::int64_t>(count);
    return {localizedPlural("%lld cache folder was already gone",
                            "%lld cache folders were already gone", n,
                            "How many cache folders macOS had removed before the clean-up"),
            count == 1 ? localized("macOS cleared it before Korvane reached it. Nothing was needed.",
                                   "Said about one cache folder that was already gone")
                       : localized("macOS cleared them before Korvane reached them. Nothing was "
                                   "needed.",
                                   "Said about several cache folders that were already gone")};
}

} // namespace korvane::app::AIPresentation
