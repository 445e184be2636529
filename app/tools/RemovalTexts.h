#pragma once

// The words of the removal sheets and of the Explore scan status: what the
// review, running and done stages say for a method and an outcome, and the
// progress lines of a tool scan and of an uninstall. Pure functions of their
// arguments (and the shown language); QtCore only.

#include "model/StorageToolsModel.h"
#include "records/AppUninstallProgress.h"
#include "records/RemovalMethod.h"
#include "records/StorageToolProgress.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::app {

// Progress lines ---------------------------------------------------------------

// The stage of a running uninstall: "Checking every selected path…" until
// the first report, "Moving item 3 of 7 to Trash…" (the item being worked
// on, never past the total), ...
std::string uninstallProgressText(const std::optional<AppUninstallProgress>& progress);
// A tool scan's line: its label before the first file, then "350 files
// checked", then "350 files checked · 2.5 MB compared".
std::string scanProgressText(const StorageToolProgress& progress);
// The scan status's two lines: "Scanning Duplicates…" or the paused
// announcement; the progress line, or "1200 files checked so far" while
// paused after some files.
std::string scanStatusTitle(const StorageToolScanOperation& scan);
std::string scanStatusDetail(const StorageToolScanOperation& scan);

// Drives -----------------------------------------------------------------------

// The names of the other drives the paths lie on (`volumes`: the top folders
// of the volumes mounted besides the home's file system, from the mount
// table), each once, in first-seen order; a path that is a drive's top
// folder itself names none.
std::vector<std::string> trashVolumeNames(const std::vector<std::string>& paths,
                                          const std::vector<std::string>& volumes);
// Why the space of files on those drives comes back only when that drive's
// Trash is emptied; none without drives.
std::optional<std::string> otherDriveTrashNote(const std::vector<std::string>& driveNames);

// Both sheets --------------------------------------------------------------------

std::string removalMethodNote(); // under the picker with the Trash method
std::string permanentWarningTitle();
std::string permanentWarningMessage();
std::string confirmationPlaceholder();

// The largest-file sheet --------------------------------------------------------------

std::string largestReviewCountText(std::int64_t files, std::int64_t bytes);
std::string largestSectionTitle(RemovalMethod method);
std::string largestConfirmTitle(RemovalMethod method);
std::string largestRunningTitle(RemovalMethod method);
// The done stage's title and detail: the record's status title when it
// succeeded, else "Some files were not removed"; the refusal's message when
// there is one, else the record's summary.
std::string largestDoneTitle(const LargestFileRemovalTransaction& transaction);
std::string largestDoneDetail(const LargestFileRemovalTransaction& transaction);
bool largestDoneSucceeded(const LargestFileRemovalTransaction& transaction);

// The duplicate sheet ----------------------------------------------------------------

std::string duplicateReviewSummary(std::int64_t copies, std::int64_t bytes, RemovalMethod method);
// "Set 3" for the set's place among the scan's sets, "Set" when not found.
std::string duplicateSetName(const std::string& groupID,
                             const std::optional<DuplicateScanResult>& scan);
std::string duplicateSetSubtitle(std::int64_t selected, std::int64_t copies);
// "Kept", "To the Trash" or "Deleted".
std::string duplicateCopyFate(bool ticked, RemovalMethod method);
std::string duplicateConfirmTitle(std::int64_t copies, RemovalMethod method);
std::string duplicateRunningText(RemovalMethod method);

// What the done stage of a duplicate removal reports.
struct DuplicateRemovalSummary {
    std::int64_t removed = 0;
    std::vector<DuplicateRemovalItemResult> failed; // tried and not removed
    std::vector<std::string> refusals;              // one per refused set
    std::optional<OperationFailure> persistenceFailure; // the first
    bool complete = true; // every set refused nothing and removed every copy

    bool operator==(const DuplicateRemovalSummary&) const = default;
};
DuplicateRemovalSummary
summarizeDuplicateRemoval(const std::vector<DuplicateRemovalTransaction>& transactions);
std::string duplicateDoneTitle(const DuplicateRemovalSummary& summary, RemovalMethod method);
std::string duplicateDoneDetail(const DuplicateRemovalSummary& summary, RemovalMethod method);
std::string duplicatePersistenceMessage(const OperationFailure& failure);

} // namespace korvane::app
