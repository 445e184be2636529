#include "cleanup/CleanupSheetPresentation.h"

#include "cleanup/PlanPresentation.h"
#include "model/CleanupFlow.h"
#include "paths/PathText.h"
#include "records/DeviceBackupChoice.h"
#include "support/CheckedNumber.h"
#include "support/ListText.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"

#include <algorithm>
#include <set>

namespace korvane::app::CleanupSheetPresentation {

std::string reviewSubtitle(const CleanupFlow& flow, bool isDemo)
{
    std::string subtitle;
    if (!flow.automaticItems().empty() && !flow.guidedItems().empty()) {
        subtitle = localized("Plus about %@ you can recover yourself with a guide.",
                             "Review Cleanup: the space of the guided items; the placeholder is "
                             "a size",
                             {ByteFormat::string(flow.guidedBytes())});
        subtitle += ' ';
    }
    subtitle += isDemo ? localized("Demo Mode: nothing on this Mac will change.",
                                   "Review Cleanup subtitle in Demo Mode")
                       : localized("Check what will happen. Nothing is removed until you confirm.",
                                   "Review Cleanup subtitle");
    return subtitle;
}

std::vector<std::string> affectedApplications(const std::vector<PlanItem>& automaticItems)
{
    std::set<std::string> names;
    for (const auto& item : automaticItems)
        if (const auto* running = item.finding.safety.inUse.runningAppNames();
            running && !running->empty())
            names.insert(running->front());
    return {names.begin(), names.end()};
}

std::string affectedApplicationsMessage(const std::vector<std::string>& names)
{
    return localized("Quit %@ before continuing so files are not in use.",
                     "The placeholder is a list of app names",
                     {ListText::conjunction(names, TextLocale::current())});
}

std::int64_t recoverableBytes(const std::vector<PlanItem>& items)
{
    std::int64_t total = 0;
    for (const auto& item : items)
        total = saturatingAdd(total, item.action.consequences.expectedRecoverableBytes);
    return total;
}

std::int64_t targetCount(const std::vector<PlanItem>& items)
{
    std::int64_t count = 0;
    for (const auto& item : items)
        count += static_cast<std::int64_t>(item.action.targets.size());
    return count;
}

bool hasPermanentAction(const std::vector<PlanItem>& items)
{
    return std::ranges::any_of(items,
                               [](const PlanItem& item) { return item.action.isPermanent(); });
}

std::string itemsText(std::int64_t count)
{
    return localizedPlural("%lld item", "%lld items", count,
                           "Review Cleanup: how many selected items go; the word the confirm "
                           "button uses (\u201cMove 1 Item to Trash\u201d)");
}

std::string locationsText(std::int64_t count)
{
    return localizedPlural("in %lld location", "in %lld locations", count,
                           "Review Cleanup: under the count of items, how many places on disk "
                           "they are in");
}

std::string destinationText(bool hasPermanentTools)
{
    return hasPermanentTools
               ? localized("Trash + permanent tools",
                           "Review Cleanup: most items go to the Trash, some are removed for good "
                           "by a tool")
               : localized("Trash", "Review Cleanup: where the items go");
}

std::string summaryNote(bool hasPermanentTools)
{
    return hasPermanentTools
               ? localized("Most selected files will be moved to Trash. Any permanent tool action "
                           "is labelled separately and requires another acknowledgement.",
                           "Review Cleanup note when a permanent tool action is selected")
               : localized("Items move to the Trash, where you can put them back. Space comes "
                           "back when you empty the Trash.",
                           "Review Cleanup note");
}

std::string whatHappens(const PlanItem& item)
{
    const auto& rule = item.action.rule;
    if (!item.action.isPermanent() && !item.hasOrphanAssessment() && !rule.cleanup.choosesItems &&
        !rule.whenRemoved.empty())
        return rule.whenRemoved;
    return item.action.consequences.narrative;
}

std::string targetPlace(const PlanItem& item, const FindingItem& target, const PathContext& paths)
{
    return item.action.isPermanent() ? target.label : paths.abbreviate(target.url);
}

std::vector<ReviewedBackup> reviewedBackups(const PlanItem& item)
{
    const CleanupAction& action = item.action;
    std::vector<ReviewedBackup> backups;
    if (!action.rule.cleanup.choosesItems || action.mechanism != CleanupMechanism::trash)
        return backups;
    const std::set<std::string> newest =
        DeviceBackupChoice::newestBackupKeys(action.offeredTargets);
    std::vector<FindingItem> ticked = action.targets;
    std::ranges::stable_sort(ticked, &PlanPresentation::backupOrder);
    for (const FindingItem& backup : ticked) {
        ReviewedBackup reviewed{backup.id(), PlanPresentation::backupLine(backup),
                                backup.allocatedBytes, std::nullopt};
        if (newest.contains(backup.id()))
            reviewed.newestWarning = PlanPresentation::newestBackupWarning(backup);
        backups.push_back(std::move(reviewed));
    }
    return backups;
}

bool asksPermanentAcknowledgement(const CleanupFlow& flow)
{
    return !flow.automaticItems().empty() && flow.hasPermanentItems();
}

bool confirmEnabled(const CleanupFlow& flow)
{
    if (flow.automaticItems().empty())
        return false;
    return !flow.hasPermanentItems() || flow.acknowledgedPermanent;
}

double runningFraction(const std::optional<CleanupProgress>& progress)
{
    if (!progress || progress->totalItems <= 0)
        return 0;
    return std::clamp(progress->fraction(), 0.0, 1.0);
}

std::string runningTitle(const std::optional<CleanupProgress>& progress)
{
    if (progress)
        return progress->actionTitle;
    return localized("Starting\u2026", "Cleanup progress before the first item");
}

int runningHeight(std::optional<int> reviewHeight)
{
    return reviewHeight ? *reviewHeight : 320;
}

std::string runningNote(bool stopping)
{
    if (stopping)
        return localized("Stopping after the items under way. The others stay where they are.",
                         "Cleanup progress note after the user pressed Cancel");
    return localized("Each item is validated again immediately before it moves.",
                     "Cleanup progress note");
}

std::string runningCancelTitle(bool stopping)
{
    if (stopping)
        return localized("Stopping\u2026", "The running clean-up's Cancel button once pressed");
    return localized("Cancel", "Stops a running clean-up after the current item");
}

bool sharesSpaceWithCopies(const std::vector<PlanItem>& items)
{
    return std::ranges::any_of(
        items, [](const PlanItem& item) { return item.finding.measurement.sharesSpaceWithCopies(); });
}

std::int64_t headlineBytes(const FinishedSummary& summary)
{
    if (summary.movedToTrash >= 1)
        return summary.movedToTrash;
    if (summary.deletedPermanently >= 1)
        return summary.deletedPermanently;
    return 0;
}

std::string headline(const FinishedSummary& summary, const std::string& sizeText,
                     bool trashBytesEstimated)
{
    constexpr std::string_view comment = "Cleanup result headline; the size counts up";
    if (summary.movedToTrash >= 1)
        return trashBytesEstimated ? localized("Moved about %@ to the Trash", comment, {sizeText})
                                   : localized("Moved %@ to the Trash", comment, {sizeText});
    if (summary.deletedPermanently >= 1)
        return localized("Deleted %@ permanently", comment, {sizeText});
    return localized("Nothing was moved", "Cleanup result headline when nothing moved");
}

std::optional<std::string> permanentLine(const FinishedSummary& summary)
{
    if (summary.deletedPermanently < 1)
        return std::nullopt;
    if (summary.movedToTrash < 1)
        return localized("Xcode's own tool deleted these simulators. They can't be put back; "
                         "Xcode can download them again.",
                         "Cleanup result when only simulators were deleted");
    return localized("Also deleted %@ of simulators permanently with Xcode's own tool. They "
                     "can't be put back; Xcode can download them again.",
                     "Cleanup result: the size of the simulators deleted besides the Trash",
                     {ByteFormat::string(summary.deletedPermanently)});
}

const CleanupReceipt& shownReceipt(const CleanupReceipt& fromOutcome,
                                   const std::vector<CleanupReceipt>& modelReceipts)
{
    const auto found = std::ranges::find_if(
        modelReceipts, [&](const CleanupReceipt& entry) { return entry.id == fromOutcome.id; });
    return found != modelReceipts.end() ? *found : fromOutcome;
}

std::string morePathsText(std::int64_t count)
{
    return localized("and %lld more", "Cleanup details: paths not listed", {count});
}

WatchPart watchPart(bool didSomething, bool isStartingToWatch, bool hasWatchableReceipts,
                    bool flowWatchingForReturn, bool notificationServiceAnswers)
{
    if (!didSomething)
        return WatchPart::none;
    if (isStartingToWatch)
        return WatchPart::starting;
    if (hasWatchableReceipts && notificationServiceAnswers)
        return WatchPart::offer;
    if (flowWatchingForReturn)
        return WatchPart::watching;
    return WatchPart::none;
}

std::string watchingText(bool notificationsGranted)
{
    return notificationsGranted
               ? localized("Korvane will tell you if it comes back.",
                           "Cleanup finished: the watch for the data's return is on")
               : localized("Korvane is watching for it. To be told, allow notifications in "
                           "System Settings.",
                           "Cleanup finished: the watch is on, notifications are not allowed");
}

} // namespace korvane::app::CleanupSheetPresentation
