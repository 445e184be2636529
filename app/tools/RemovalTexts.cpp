#include "tools/RemovalTexts.h"

#include "model/LocationName.h"
#include "records/OperationRecordTexts.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "tools/ExploreTexts.h"
#include "tools/StorageFileSupport.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <algorithm>

namespace korvane::app {

// Progress lines ---------------------------------------------------------------

std::string uninstallProgressText(const std::optional<AppUninstallProgress>& progress)
{
    using Stage = AppUninstallProgress::Stage;
    if (!progress || progress->stage == Stage::preparing) {
        return localized("Checking every selected path…", "");
    }
    const std::int64_t item = std::min(progress->completed + 1, progress->total);
    switch (progress->stage) {
    case Stage::authorizing:
        return localized("Checking administrator access…", "");
    case Stage::rollingBack:
        return localized("Something failed. Putting moved items back…", "");
    case Stage::moving:
        return localized("Moving item %lld of %lld to Trash…", "", {item, progress->total});
    case Stage::deleting:
        return localized("Permanently deleting item %lld of %lld…", "", {item, progress->total});
    case Stage::preparing:
        break;
    }
    return localized("Checking every selected path…", "");
}

std::string scanProgressText(const StorageToolProgress& progress)
{
    if (progress.filesScanned <= 0) {
        return progress.label;
    }
    if (progress.bytesExamined <= 0) {
        return localizedPlural("%lld file checked", "%lld files checked", progress.filesScanned,
                               "Scan progress: files checked");
    }
    return localizedPlural("%lld file checked · %@ compared", "%lld files checked · %@ compared",
                           progress.filesScanned,
                           "Duplicate scan progress: files checked, then how much file content "
                           "was compared",
                           {ByteFormat::string(progress.bytesExamined)});
}

std::string scanStatusTitle(const StorageToolScanOperation& scan)
{
    if (scan.isPaused) {
        return scan.pausedAnnouncement();
    }
    return localized("Scanning %@…",
                     "While an Explore scan runs; the tab name, e.g. Scanning Duplicates…",
                     {storageToolTitle(scan.tool)});
}

std::string scanStatusDetail(const StorageToolScanOperation& scan)
{
    if (scan.isPaused && scan.progress.filesScanned > 0) {
        return localizedPlural("%lld file checked so far", "%lld files checked so far",
                               scan.progress.filesScanned, "Explore scan status while paused");
    }
    return scanProgressText(scan.progress);
}

// Drives -----------------------------------------------------------------------

std::vector<std::string> trashVolumeNames(const std::vector<std::string>& paths,
                                          const std::vector<std::string>& volumes)
{
    std::vector<std::string> names;
    for (const std::string& path : paths) {
        const std::optional<std::string> volume = volumeHolding(path, volumes);
        // A file on the drive, not the drive itself.
        if (!volume || StorageFileSupport::standardizedPath(path) == *volume) {
            continue;
        }
        const std::string name = pathName(*volume);
        if (std::ranges::find(names, name) == names.end()) {
            names.push_back(name);
        }
    }
    return names;
}

std::optional<std::string> otherDriveTrashNote(const std::vector<std::string>& driveNames)
{
    if (driveNames.empty()) {
        return std::nullopt;
    }
    QStringList quoted;
    for (const std::string& name : driveNames) {
        quoted << QStringLiteral("\u201C%1\u201D").arg(QString::fromStdString(name));
    }
    const std::string list = QLocale().createSeparatedList(quoted).toStdString();
    if (driveNames.size() == 1) {
        return localized("Files on %@ go to that drive's own Trash. The space on it only comes "
                         "back when that Trash is emptied: choose Empty Trash in Finder while the "
                         "drive is connected.",
                         "Removal review: one other drive", {list});
    }
    return localized("Files on %@ go to each drive's own Trash. The space on them only comes back "
                     "when those Trashes are emptied: choose Empty Trash in Finder while the "
                     "drives are connected.",
                     "Removal review: several other drives", {list});
}

// Both sheets --------------------------------------------------------------------

std::string removalMethodNote()
{
    return localized("Space comes back when you empty the Trash. Until then you can put items back.",
                     "Removal method: the Trash");
}

std::string permanentWarningTitle()
{
    return localized("Permanent deletion cannot be undone", "Removal method warning");
}

std::string permanentWarningMessage()
{
    return localized("Korvane first stages the exact selected items in Trash, then deletes only "
                     "those staged items. They cannot be put back afterward.",
                     "Removal method warning");
}

std::string confirmationPlaceholder()
{
    return localized("Type DELETE to confirm",
                     "Keep DELETE in English capitals: the person must type exactly DELETE");
}

// The largest-file sheet --------------------------------------------------------------

std::string largestReviewCountText(std::int64_t files, std::int64_t bytes)
{
    return localizedPlural("%lld file · %@", "%lld files · %@", files,
                           "How many files are under review, then their total size",
                           {ByteFormat::string(bytes)});
}

std::string largestSectionTitle(RemovalMethod method)
{
    return isPermanent(method) ? localized("Files to Permanently Delete", "Removal review section")
                               : localized("Files to Move to Trash", "Removal review section");
}

std::string largestConfirmTitle(RemovalMethod method)
{
    return title(method);
}

std::string largestRunningTitle(RemovalMethod method)
{
    return isPermanent(method)
               ? localized("Safely deleting selected files…", "Largest-file removal running")
               : localized("Moving selected files to Trash…", "Largest-file removal running");
}

bool largestDoneSucceeded(const LargestFileRemovalTransaction& transaction)
{
    return transaction.record.status == OperationRecord::Status::succeeded;
}

std::string largestDoneTitle(const LargestFileRemovalTransaction& transaction)
{
    if (largestDoneSucceeded(transaction)) {
        return transaction.record.statusTitle();
    }
    return localized("Some files were not removed", "Largest-file removal result");
}

std::string largestDoneDetail(const LargestFileRemovalTransaction& transaction)
{
    if (transaction.rejection) {
        return transaction.rejection->message();
    }
    return summary(transaction.record);
}

// The duplicate sheet ----------------------------------------------------------------

std::string duplicateReviewSummary(std::int64_t copies, std::int64_t bytes, RemovalMethod method)
{
    std::string text =
        localizedPlural("%lld copy · %@. One copy of every set stays where it is.",
                        "%lld copies · %@. One copy of every set stays where it is.", copies,
                        "How many copies are under review and their total size",
                        {ByteFormat::string(bytes)});
    if (!isPermanent(method)) {
        text += " " + localized("Space comes back when you empty the Trash.",
                                "Review Copies with the Trash method");
    }
    return text;
}

std::string duplicateSetName(const std::string& groupID,
                             const std::optional<DuplicateScanResult>& scan)
{
    if (scan) {
        for (std::size_t index = 0; index < scan->groups.size(); ++index) {
            if (scan->groups[index].id == groupID) {
                return localized("Set %lld", "A numbered set of duplicate files",
                                 {static_cast<std::int64_t>(index + 1)});
            }
        }
    }
    return localized("Set", "A set of duplicate files, when its number isn't known");
}

std::string duplicateSetSubtitle(std::int64_t selected, std::int64_t copies)
{
    return localizedPlural("%2$lld of %1$lld copy selected", "%2$lld of %1$lld copies selected",
                           copies, "Review Copies: one set", {selected});
}

std::string duplicateCopyFate(bool ticked, RemovalMethod method)
{
    if (!ticked) {
        return localized("Kept", "Review Copies: this copy stays where it is");
    }
    return isPermanent(method)
               ? localized("Deleted", "Review Copies, before you confirm: this copy will be "
                                      "deleted permanently")
               : localized("To the Trash",
                           "Review Copies, before you confirm: this copy will move to the Trash");
}

std::string duplicateConfirmTitle(std::int64_t copies, RemovalMethod method)
{
    return isPermanent(method)
               ? localizedPlural("Delete %lld Copy Permanently", "Delete %lld Copies Permanently",
                                 copies, "Review Copies confirm")
               : localizedPlural("Move %lld Copy to Trash", "Move %lld Copies to Trash", copies,
                                 "Review Copies confirm");
}

std::string duplicateRunningText(RemovalMethod method)
{
    return isPermanent(method)
               ? localized("Korvane checks each copy still matches one you are keeping, puts the "
                           "selected copies in the Trash, then deletes exactly those.",
                           "Duplicate removal running")
               : localized("Korvane checks each copy still matches one you are keeping, then "
                           "moves only the selected copies to the Trash.",
                           "Duplicate removal running");
}

DuplicateRemovalSummary
summarizeDuplicateRemoval(const std::vector<DuplicateRemovalTransaction>& transactions)
{
    DuplicateRemovalSummary summary;
    for (const DuplicateRemovalTransaction& transaction : transactions) {
        for (const DuplicateRemovalItemResult& result : transaction.outcome.results) {
            if (result.wasRemoved()) {
                ++summary.removed;
            } else {
                summary.failed.push_back(result);
            }
        }
        if (transaction.outcome.rejection) {
            summary.refusals.push_back(transaction.outcome.rejection->message());
        }
        if (!summary.persistenceFailure && transaction.persistenceFailure) {
            summary.persistenceFailure = transaction.persistenceFailure;
        }
        summary.complete = summary.complete && transaction.outcome.succeeded();
    }
    return summary;
}

std::string duplicateDoneTitle(const DuplicateRemovalSummary& summary, RemovalMethod method)
{
    if (summary.complete) {
        return isPermanent(method)
                   ? localized("Copies permanently deleted", "Duplicate removal result")
                   : localized("Copies moved to the Trash", "Duplicate removal result");
    }
    return summary.removed > 0 ? localized("Some copies were not removed", "Duplicate removal result")
                               : localized("Nothing was removed", "Duplicate removal result");
}

std::string duplicateDoneDetail(const DuplicateRemovalSummary& summary, RemovalMethod method)
{
    return isPermanent(method)
               ? localizedPlural("%lld copy permanently deleted. One copy of every set is still "
                                 "where it was.",
                                 "%lld copies permanently deleted. One copy of every set is still "
                                 "where it was.",
                                 summary.removed, "Duplicate removal result")
               : localizedPlural("%lld copy moved to the Trash. One copy of every set is still "
                                 "where it was.",
                                 "%lld copies moved to the Trash. One copy of every set is still "
                                 "where it was.",
                                 summary.removed, "Duplicate removal result");
}

std::string duplicatePersistenceMessage(const OperationFailure& failure)
{
    return localized("Korvane couldn't record this removal (%@). Review the exact result above.",
                     "Duplicate removal: the record failed to save", {failure.technicalDetail()});
}

} // namespace korvane::app
