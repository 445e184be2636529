#pragma once

// The texts and choices of the clean-up sheet's stages, computed from the
// model's clean-up flow and records alone (no widgets), so that they are
// tested as tables.

#include "cleanup/CleanupOutcome.h"
#include "cleanup/CleanupProgress.h"
#include "cleanup/PlanItem.h"
#include "history/CleanupRecords.h"
#include "paths/PathContext.h"
#include "records/CleanupReceipt.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::app {

struct CleanupFlow;

namespace CleanupSheetPresentation {

// --- Review ---------------------------------------------------------------

// "Plus about 2 GB you can recover yourself with a guide." when the flow has
// both kinds of items, then the sentence on what confirming means (another
// one in Demo Mode).
std::string reviewSubtitle(const CleanupFlow& flow, bool isDemo);

// The first running application of each automatic item whose finding is in
// use, each name once, in plain ascending order.
std::vector<std::string> affectedApplications(const std::vector<PlanItem>& automaticItems);
// "Quit Mail and Notes before continuing so files are not in use."
std::string affectedApplicationsMessage(const std::vector<std::string>& names);

// The summary card's figures.
std::int64_t recoverableBytes(const std::vector<PlanItem>& items); // saturating
std::int64_t targetCount(const std::vector<PlanItem>& items);
bool hasPermanentAction(const std::vector<PlanItem>& items);
// "1 item", "3 items": the selected items, counted and named as the confirm
// button counts them ("Move 1 Item to Trash").
std::string itemsText(std::int64_t count);
// "in 15001 locations": the places on disk those items are in.
std::string locationsText(std::int64_t count);
std::string destinationText(bool hasPermanentTools);
std::string summaryNote(bool hasPermanentTools);

// What removing one automatic item does: the recipe's own sentence when it
// speaks for every item (not permanent, no orphan assessment, no choice of
// items, not empty), else the consequences' narrative.
std::string whatHappens(const PlanItem& item);
// The place of a target in Technical Details: the label for the simulator
// tools, else the path with the home folder written as "~".
std::string targetPlace(const PlanItem& item, const FindingItem& target, const PathContext& paths);
// At most this many targets are listed in Technical Details.
inline constexpr std::size_t listedTargetLimit = 200;

// The device backups the review lists under an item whose recipe lets the
// user choose its items and that moves them to the Trash: its targets in
// backup order, each with its line and, when it is the newest backup of its
// device among everything the item offered (ticked or not), the warning.
// Empty for any other item. The review is the last step before a backup goes.
struct ReviewedBackup {
    std::string id; // the backup's FindingItem id
    std::string line;
    std::int64_t allocatedBytes = 0;
    std::optional<std::string> newestWarning;
    bool operator==(const ReviewedBackup&) const = default;
};
std::vector<ReviewedBackup> reviewedBackups(const PlanItem& item);

// Whether Confirm may be pressed for the flow as drawn.
bool confirmEnabled(const CleanupFlow& flow);
// Whether the footer asks for the permanent acknowledgement.
bool asksPermanentAcknowledgement(const CleanupFlow& flow);

// --- Running --------------------------------------------------------------

// completed / total in 0…1 (0 before the first report or without items).
double runningFraction(const std::optional<CleanupProgress>& progress);
std::string runningTitle(const std::optional<CleanupProgress>& progress);
// The running stage's height: the review's last height, else 320.
int runningHeight(std::optional<int> reviewHeight);
// The line under the title: that each item is validated again, or, once the
// user asked to stop, that the items under way finish and the rest stay.
std::string runningNote(bool stopping);
// The running stage's Cancel button: "Cancel", then "Stopping…" (disabled).
std::string runningCancelTitle(bool stopping);

// --- Done -----------------------------------------------------------------

// The headline of a finished clean-up (its summary is the history's
// FinishedSummary): "Moved 1.2 GB to the Trash" ("Moved about 1.2 GB …" when
// a size moved is only the scan's), "Deleted 3 GB permanently" or "Nothing
// was moved"; `sizeText` is the size as currently shown (it counts up).
std::string headline(const FinishedSummary& summary, const std::string& sizeText,
                     bool trashBytesEstimated = false);
// The bytes the headline counts to (0 when it names none).
std::int64_t headlineBytes(const FinishedSummary& summary);

// Whether a finding of `items` shares much of its space with copies
// (SizeMeasurement::sharesSpaceWithCopies): the space its removal gives back
// is then less than its size, and no figure of the sheet promises it.
bool sharesSpaceWithCopies(const std::vector<PlanItem>& items);
// The line on simulators deleted permanently, when there were any.
std::optional<std::string> permanentLine(const FinishedSummary& summary);

// The receipt shown for one of the outcome's receipts: the model's newer copy
// with the same id when it has one.
const CleanupReceipt& shownReceipt(const CleanupReceipt& fromOutcome,
                                   const std::vector<CleanupReceipt>& modelReceipts);
// The receipt details list this many paths, then "and N more".
inline constexpr std::size_t listedPathLimit = 50;
std::string morePathsText(std::int64_t count);

// The "Notify Me If It Comes Back" part of the done stage. Where no
// notification service answers, nothing can tell the user: no offer, and a
// watch that runs still says it watches.
enum class WatchPart { none, offer, starting, watching };
WatchPart watchPart(bool didSomething, bool isStartingToWatch, bool hasWatchableReceipts,
                    bool flowWatchingForReturn, bool notificationServiceAnswers);
std::string watchingText(bool notificationsGranted);

} // namespace CleanupSheetPresentation
} // namespace korvane::app
