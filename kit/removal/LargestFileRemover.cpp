/*
 * Judges a file's place by its path text, its resolved path and its drive, then carries a removal
 * out as callbacks handed to a JournalledRun. remove() makes one record item per requested file;
 * its check step runs validate(), which asks locationRisk(), and then fills preMove with
 * snapshots. The move step compares each file with preMove and notes in staged what arrived in the
 * Trash, and the close step deletes from staged for a permanent method and works out the final
 * status. The steps share these maps as locals of remove(), so each depends on the one before
 * having run.
 */
#include "removal/LargestFileRemover.h"

#include "operations/JournalledRun.h"
#include "paths/PathText.h"
#include "platform/RealPath.h"
#include "removal/internal/FileRemoval.h"
#include "removal/internal/RemovalPaths.h"
#include "safety/ManagedPlaces.h"
#include "support/Localized.h"
#include "tools/StorageFileSupport.h"

#include <cmath>
#include <map>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {
namespace {

using internal::ItemChanged;
using State = OperationItem::State;
using Status = OperationRecord::Status;

using Risk = DuplicateLocationRisk;

// The risk of a standardized path inside or outside the standardized home,
// judged on its text alone; the first test that holds decides.
std::optional<Risk> riskOfText(const std::string& path, const std::string& home)
{
    // Matches anywhere in the path. The parts searched for below that begin and end with a slash
    // match whole folder names only: "/x/.backup/f" holds "/.backup/", while "/x/notes.backup/f"
    // does not.
    const auto contains = [&path](std::string_view part) {
        return path.find(part) != std::string::npos;
    };
    if (contains("/Backups.backupdb/") || contains("/MobileSync/Backup/") ||
        contains("/.backup/")) {
        return Risk::backup;
    }
    if (ManagedPlaces::owningInHome(path, home)) {
        return Risk::managedPlace;
    }
    // Has to come before the test for the home's Library: both of these folders lie under it, so a
    // cloud file would otherwise be reported as applicationManaged.
    if (path.starts_with(home + "/Library/Mobile Documents/") ||
        path.starts_with(home + "/Library/CloudStorage/")) {
        return Risk::cloudSynced;
    }
    if (path.starts_with(home + "/Library/") || contains(".app/Contents/") ||
        StorageFileSupport::isInsideMediaLibrary(path) ||
        StorageFileSupport::hasManagedComponent(path, home) ||
        StorageFileSupport::isInsidePackage(path, home)) {
        return Risk::applicationManaged;
    }
    // These prefixes are anchored at the root, so "/Library/" here is the system-wide folder. With
    // the home "/Users/a", a path under "/Users/a/Library/" was already caught by the test before.
    if (path.starts_with("/System/") || path.starts_with("/Library/") ||
        path.starts_with("/Applications/") ||
        StorageFileSupport::isProtectedAreaOfOtherVolume(path, home)) {
        return Risk::protected_;
    }
    return std::nullopt;
}

// The risk of the drive that holds a file: none on the startup disk and on
// an ordinary external drive.
std::optional<Risk> riskOfDrive(std::optional<Drive::Kind> kind)
{
    // A drive the lookup cannot place counts like an ordinary one. Of the remaining kinds only
    // timeMachine is named as a backup; whatever else Drive::Kind holds, or gains later, falls to
    // unsupportedDrive and is refused.
    if (!kind || *kind == Drive::Kind::external) {
        return std::nullopt;
    }
    return *kind == Drive::Kind::timeMachine ? Risk::backup : Risk::unsupportedDrive;
}

// Shared by the two ways a move finds a different file: the snapshot comparison just before it,
// and ItemChanged coming back from the move itself.
OperationFailure contentsChanged()
{
    return OperationFailure::own(
        63, OperationFailureKind::contentsChanged,
        localized("The file changed after review, so Korvane left it in place.", ""));
}

// Within 1.1 seconds, counted in whole nanoseconds so the boundary does not
// depend on how a date's fraction rounds.
bool modifiedMatches(Date modified, const FileSnapshot& snapshot)
{
    // A scanned time of 100.5 s becomes 100,500,000,000 ns. A file found at 101 s and 599,999,999
    // ns is 1,099,999,999 ns away and matches; one nanosecond later the difference is exactly 1.1
    // s and, the comparison being strict, it does not.
    const long double scanned =
        std::llround(static_cast<long double>(modified.secondsSince1970) * 1e9L);
    // The seconds are converted before they are multiplied, so the product is not formed in the
    // integer type of the field.
    const long double found = static_cast<long double>(snapshot.modifiedSeconds) * 1e9L +
                              static_cast<long double>(snapshot.modifiedNanoseconds);
    return std::fabs(scanned - found) < 1'100'000'000.0L;
}

} // namespace

// The home is standardized once here because riskOfText() compares it as plain text with
// standardized paths. An empty driveKind is accepted and only switches the drive tests off; a null
// trash is refused.
LargestFileRemover::LargestFileRemover(std::string homeURL,
                                       std::shared_ptr<const TrashOperating> trash,
                                       DriveKindLookup driveKind)
    : homeURL(StorageFileSupport::standardizedPath(homeURL))
    , trash(std::move(trash))
    , driveKind(std::move(driveKind))
{
    // The parameter of the same name hides the member and has been moved from, so it is null by
    // now; without this-> the test would throw for every caller.
    if (!this->trash) {
        throw std::invalid_argument("LargestFileRemover needs a Trash service");
    }
}

std::optional<DuplicateLocationRisk> LargestFileRemover::locationRisk(const std::string& url) const
{
    // Kept beside the resolved path because resolving can fail, for instance when nothing exists
    // at the path; the textual tests then still have something to judge.
    const std::string standardized = StorageFileSupport::standardizedPath(url);
    // A path through a link (a scan root that is a link into a tool's
    // folder, a backup or another drive) is judged by where it leads too,
    // against where the home really lies.
    const auto resolved = platform::realPath(url);
    // What already lies in the Trash is the Trash page's, wherever it is.
    if (trash->holdsPath(resolved.value_or(standardized)) || trash->holdsPath(standardized)) {
        return Risk::inTrash;
    }
    // Both readings are worked out before either is returned, so that a managed place found by the
    // second can still outrank another risk found by the first.
    const std::optional<Risk> asGiven = riskOfText(standardized, homeURL);
    std::optional<Risk> whereItLeads;
    if (resolved) {
        // A resolved path has to be compared with a resolved home. If "/Users/a" is a link to
        // "/Volumes/D/a", a file in its Library resolves to "/Volumes/D/a/Library/...", which the
        // home as given would not match. When the home cannot be resolved, its given form stands
        // in.
        const std::string realHome =
            StorageFileSupport::standardizedPath(platform::realPath(homeURL).value_or(homeURL));
        whereItLeads = riskOfText(StorageFileSupport::standardizedPath(*resolved), realHome);
    }
    // What another program keeps is named as such whichever way it was
    // reached, as the removal's check names its owner.
    if (asGiven == Risk::managedPlace || whereItLeads == Risk::managedPlace) {
        return Risk::managedPlace;
    }
    // With two different risks, the one of the path as given is reported.
    if (asGiven || whereItLeads) {
        return asGiven ? asGiven : whereItLeads;
    }
    if (!driveKind) {
        return std::nullopt;
    }
    // The lookup may answer differently for a link and for its target, so the target is asked
    // about as well when the path as given shows no risk. A path that could not be resolved is
    // judged by the first answer alone.
    if (const auto risk = riskOfDrive(driveKind(url))) {
        return risk;
    }
    return resolved ? riskOfDrive(driveKind(*resolved)) : std::nullopt;
}

bool LargestFileRemover::isUnsafeLocation(const std::string& url) const
{
    return locationRisk(url).has_value();
}

// Only reads the disk and changes nothing. It stops at the first rejection, so files later in the
// request may be unexamined when one is returned.
std::optional<LargestFileRemovalRejection>
LargestFileRemover::validate(const LargestFileRemovalRequest& request) const
{
    if (!request.reviewedPaths) {
        return LargestFileRemovalRejection{LargestFileRemovalRejection::Kind::pathsNotReviewed, {}};
    }
    if (request.files.empty()) {
        return LargestFileRemovalRejection{LargestFileRemovalRejection::Kind::noFilesSelected, {}};
    }
    // Resolved once for the whole request, then reused for each file.
    const std::vector<std::string> roots = internal::resolvedRoots(request.scanRoots);
    for (const LargestFileItem& file : request.files) {
        const std::string& path = file.url;
        // Asked before isUnsafeLocation(), whose plain yes or no would lose the owner that this
        // rejection carries.
        if (const auto owner = internal::managedPlaceOwner(path, homeURL)) {
            return LargestFileRemovalRejection{LargestFileRemovalRejection::Kind::managedPlace,
                                               path, *owner};
        }
        if (isUnsafeLocation(path)) {
            return LargestFileRemovalRejection{LargestFileRemovalRejection::Kind::unsafeLocation,
                                               path};
        }
        if (!internal::liesInsideSomeRoot(path, roots)) {
            return LargestFileRemovalRejection{LargestFileRemovalRejection::Kind::fileUnavailable,
                                               path};
        }
        // The snapshot describes the name itself without following a link, so a link to a regular
        // file fails S_ISREG and is refused. The folder must be writable because moving a file out
        // changes the folder, not the file.
        const auto snapshot = FileSnapshot::ofPath(path);
        if (!snapshot || !S_ISREG(snapshot->mode) || snapshot->owner != ::getuid() ||
            !internal::parentIsWritable(path)) {
            return LargestFileRemovalRejection{LargestFileRemovalRejection::Kind::fileUnavailable,
                                               path};
        }
        // The size must be equal to the byte; only the time has a tolerance. A file scanned
        // without a date is judged by its size alone.
        if (snapshot->size != file.logicalBytes ||
            (file.modified && !modifiedMatches(*file.modified, *snapshot))) {
            return LargestFileRemovalRejection{LargestFileRemovalRejection::Kind::contentsChanged,
                                               path};
        }
    }
    return std::nullopt;
}

// Builds the record and the steps, then lets the run call them. A refusal by validate() comes back
// both as the record's failure and, in full, as the rejection of the returned transaction.
LargestFileRemovalTransaction LargestFileRemover::remove(const LargestFileRemovalRequest& request,
                                                         OperationJournal& journal,
                                                         const Clock& clock) const
{
    std::vector<OperationItem> items;
    items.reserve(request.files.size());
    for (const LargestFileItem& file : request.files) {
        OperationItem item;
        item.id = Uuid::random();
        item.role = OperationItem::Role::selectedFile;
        // Must be formed exactly like the keys of preMove, since the move step looks its snapshot
        // up by this path.
        item.originalPath = StorageFileSupport::standardizedPath(file.url);
        item.allocatedBytes = file.allocatedBytes;
        items.push_back(std::move(item));
    }
    // The first file is read only when there is exactly one. An empty request reaches this point
    // too, as it is refused only later in the check step, and takes the general wording.
    const std::string subject =
        request.files.size() == 1
            ? std::string(
                  lastPathComponent(StorageFileSupport::standardizedPath(request.files[0].url)))
            : localized("selected large files",
                        "Stands in for a file name when several large files are removed together");
    const Date now = clock.now();
    JournalledRun run(OperationRecord::begin(Uuid::random(), OperationRecord::Kind::fileRemoval,
                                             request.method, subject, std::nullopt, std::nullopt,
                                             now, Status::preparing, std::move(items), std::nullopt,
                                             {}, false),
                      journal, clock);

    std::optional<LargestFileRemovalRejection> rejection;
    std::map<std::string, FileSnapshot> preMove; // by standardized path
    std::map<std::string, FileSnapshot> staged;  // by item id
    bool unrecordedMove = false; // a write before a move failed

    JournalledRun::Steps steps;
    // Numbers 60 to 66 tell apart where a removal stopped; this one and the next are handed over
    // ready-made, for the run to use when its own writes fail.
    steps.unrecorded = OperationFailure::own(
        60, OperationFailureKind::journalUnavailable,
        localized("Korvane couldn't record this removal in Activity, so it did not move "
                  "anything.",
                  ""));
    steps.uncommitted = OperationFailure::own(
        62, OperationFailureKind::journalUnavailable,
        localized("Korvane couldn't update Activity before moving anything, so it stopped.", ""));
    steps.check = [&](const OperationRecord&) -> std::optional<OperationFailure> {
        rejection = validate(request);
        if (rejection) {
            return OperationFailure::own(61, OperationFailureKind::validationFailed,
                                         rejection->message());
        }
        // Snapshots are taken only after the whole request passed. A file that vanished since gets
        // no entry, which the move step treats as changed. If a path is listed twice, emplace
        // keeps one entry for both items; the second item then finds the file gone and stops the
        // run.
        for (const LargestFileItem& file : request.files) {
            if (auto snapshot = FileSnapshot::ofPath(file.url)) {
                preMove.emplace(StorageFileSupport::standardizedPath(file.url), *snapshot);
            }
        }
        return std::nullopt;
    };
    steps.move = [&](OperationItem& item) {
        const auto expected = preMove.find(item.originalPath);
        const auto current = FileSnapshot::ofPath(item.originalPath);
        // The comparison is exact, without the 1.1 seconds that validate() allows, because both
        // snapshots were taken by this run. The missing entry is tested first, as expected may not
        // be dereferenced without one.
        if (expected == preMove.end() || !current || *current != expected->second) {
            item.state = State::failed;
            item.failure = contentsChanged();
            return JournalledRun::AfterMove::stop;
        }
        // Ties the item to the device and inode it had at the check, so that the write made ahead
        // of the move can say which file is meant.
        internal::MoveWriteAhead ahead{
            run, item, ItemIdentity{expected->second.device, expected->second.inode}};
        // The full snapshot goes along as well, because the file could still change between the
        // comparison above and the move.
        auto moved = internal::moveFileToTrash(*trash, item.originalPath,
                                               ItemExpectation{expected->second, true}, false,
                                               ahead.announce());
        // The announcement is withdrawn first, whatever the cause. A failed journal write is then
        // told apart from a failed move: it puts no failure on the item, and the flag leads the
        // close step to failure 65.
        if (!moved) {
            ahead.forget();
            if (run.persistenceFailure()) {
                unrecordedMove = true; // not moved: the write before it failed
                return JournalledRun::AfterMove::stop;
            }
            item.state = State::failed;
            item.failure = std::holds_alternative<ItemChanged>(moved.error())
                               ? contentsChanged()
                               : std::get<OperationFailure>(moved.error());
            return JournalledRun::AfterMove::stop;
        }
        item.state = State::movedToTrash;
        item.trashPath = *moved;
        item.movedIdentity = ItemIdentity{expected->second.device, expected->second.inode};
        // A move can succeed without a reported place. The item still counts as moved, but it has
        // no entry in staged for a later deletion to compare with.
        if (*moved) {
            // Taken at the new place, so a permanent deletion compares the item with what it was
            // on arrival in the Trash.
            if (auto snapshot = FileSnapshot::ofPath(**moved)) {
                staged.emplace(item.id.text(), *snapshot);
            }
        }
        return JournalledRun::AfterMove::goOn;
    };
    steps.close = [&](JournalledRun& current) -> JournalledRun::Ending {
        OperationRecord& record = current.record();
        const bool permanent = isPermanent(request.method);
        const bool allInTrash =
            std::all_of(record.items.begin(), record.items.end(),
                        [](const OperationItem& item) { return item.isInTrash(); });
        // All or nothing before the deletion begins: with three files of which one failed to move,
        // the other two stay in the Trash even under the permanent method. A failed journal write
        // blocks the deletion too.
        if (permanent && !current.persistenceFailure() && allInTrash) {
            internal::deleteStagedItems(
                current, staged,
                OperationFailure::own(
                    64, OperationFailureKind::trashUnavailable,
                    localized("macOS did not report the exact Trash location, so the file was "
                              "left in Trash.",
                              "")),
                OperationFailure::own(
                    66, OperationFailureKind::validationFailed,
                    localized("The staged Trash item changed, so Korvane refused to delete "
                              "it.",
                              "")));
        }
        // done counts what the method promised, changedCount whatever no longer is as it was. If
        // the first of three files moves and the second fails, both are 1 and the run is partial;
        // if the first fails, both are 0 and it failed. A permanent removal that moved its files
        // but deleted none has done 0 and is still partial.
        std::size_t done = 0;
        std::size_t changedCount = 0;
        for (const OperationItem& item : record.items) {
            done += permanent ? item.state == State::permanentlyDeleted : item.isInTrash();
            changedCount += item.state != State::pending && item.state != State::failed &&
                            item.state != State::notAttempted;
        }
        // Decided before the journal is considered: a run with every item done ends succeeded, and
        // a failed write is still reported through the transaction's own persistence failure.
        if (done == record.items.size()) {
            return {Status::succeeded, std::nullopt};
        }
        const Status status = changedCount == 0 ? Status::failed : Status::partial;
        // Takes precedence over the failures of single items, since the record on disk may then
        // lag behind what happened to the files.
        if (current.persistenceFailure() || unrecordedMove) {
            return {status,
                    OperationFailure::own(
                        65, OperationFailureKind::journalUnavailable,
                        localized("Korvane stopped because it could not update Activity with "
                                  "the exact result.",
                                  ""))};
        }
        // The items keep the order of the request, so the earliest file with a failure gives the
        // reason for the whole record.
        for (const OperationItem& item : record.items) {
            if (item.failure) {
                return {status, item.failure};
            }
        }
        return {status, std::nullopt};
    };
    // The steps hold references to locals of this call, so they may be used only until it returns.
    // rejection is read afterwards because the check step sets it during this call.
    run.perform(steps);
    return LargestFileRemovalTransaction{run.record(), rejection, run.persistenceFailure()};
}

} // namespace korvane
