/*
 * Moves the ticked copies of a duplicate set to the Trash, and for the permanent method deletes
 * them from there, while one unticked copy stays as the kept one. A run goes through fixed phases:
 * the record is written, the request is checked, each ticked copy is compared byte by byte with
 * the kept one, the record is set to committing, and the copies move one at a time. The snapshots
 * taken by the comparison tie the phases together, since a file moves only while it and the kept
 * copy still match them. The journalled record carries each item's state to the returned
 * transaction. A failure part way leaves earlier copies in the Trash and ends as partial.
 */
#include "removal/DuplicateRemover.h"

#include "helper-core/TrashMover.h"
#include "operations/JournalledRun.h"
#include "operations/OperationError.h"
#include "operations/OperationFailureMapping.h"
#include "paths/PathText.h"
#include "platform/RealPath.h"
#include "removal/internal/FileRemoval.h"
#include "removal/internal/RemovalPaths.h"
#include "safety/ManagedPlaces.h"
#include "support/Localized.h"
#include "tools/FileReading.h"
#include "tools/StorageFileSupport.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korvane {
namespace {

using internal::ItemChanged;
using Rejection = DuplicateRemovalRejection;
using Risk = DuplicateLocationRisk;
using State = OperationItem::State;
using Status = OperationRecord::Status;

// The classification of one path text; `resolved` is where its links lead
// (for the other-drive test), `home` the standardized home folder.
std::optional<Risk> riskOfPath(const std::string& path, const std::string& resolved,
                               const std::string& home)
{
    // The first match wins, so the order of these tests decides which risk is reported. Backups
    // come first because they can also lie in the Library or on another drive. The slashes on both
    // sides make each test match a whole folder name: "/x/.backup/a" matches, "/x/my.backup/a"
    // does not.
    if (path.find("/Backups.backupdb/") != std::string::npos ||
        path.find("/MobileSync/Backup/") != std::string::npos ||
        path.find("/.backup/") != std::string::npos) {
        return Risk::backup;
    }
    if (ManagedPlaces::owningInHome(path, home)) {
        return Risk::managedPlace;
    }
    const bool inHome = StorageFileSupport::liesInside(path, home);
    // Both the path as written and the place it leads to must be on another volume. A path outside
    // the home that fails either test falls through and ends as protected_ unless a test in
    // between matches.
    if (!inHome && StorageFileSupport::otherVolumeOf(path, home) &&
        StorageFileSupport::otherVolumeOf(resolved, home)) {
        return Risk::otherDrive;
    }
    // Must come before the general Library test below, whose prefix covers both of these folders.
    // With home /home/a, /home/a/Library/CloudStorage/x is cloudSynced, while
    // /home/a/Library/Fonts/x goes on to applicationManaged.
    if (path.starts_with(home + "/Library/Mobile Documents/") ||
        path.starts_with(home + "/Library/CloudStorage/")) {
        return Risk::cloudSynced;
    }
    if (path.starts_with(home + "/Library/") || path.find(".app/Contents/") != std::string::npos ||
        StorageFileSupport::hasManagedComponent(path, home) ||
        StorageFileSupport::isInsidePackage(path, home) ||
        StorageFileSupport::isInsideBuildOutput(path, home)) {
        return Risk::applicationManaged;
    }
    // Whatever lies outside the home and matched nothing above is refused here, so an empty result
    // is possible only for a path inside the home. The three prefixes matter only when the home
    // itself lies under one of them.
    if (!inHome || path.starts_with("/System/") || path.starts_with("/Library/") ||
        path.starts_with("/Applications/")) {
        return Risk::protected_;
    }
    return std::nullopt;
}

// Shared by the check before a move, a move that reports a changed item, and the check of the kept
// copy before a staged deletion, so these record the same failure.
OperationFailure changedSinceComparison()
{
    return OperationFailure::own(
        46, OperationFailureKind::contentsChanged,
        localized("The selected file or the copy being kept changed after comparison, "
                  "so Korvane did not move it.",
                  ""));
}

// Kept apart from the changed-contents failures because the bytes do match here: one file was
// compared with itself.
OperationFailure sameFileAsKept(const std::string& path)
{
    return OperationFailure::own(
        52, OperationFailureKind::contentsChanged,
        localized("A selected file is now the same file as the copy being kept, so Korvane did "
                  "not remove it: %@",
                  "", {path}));
}

// An inode number is unique only within its file system, so the device must match too. Hard links
// share both, so two different paths can be one file. Sizes and times play no part.
bool sameFile(const FileSnapshot& a, const FileSnapshot& b)
{
    return a.device == b.device && a.inode == b.inode;
}

OperationFailure stagedItemChanged()
{
    return OperationFailure::own(
        48, OperationFailureKind::validationFailed,
        localized("The staged Trash item changed, so Korvane refused to delete it.", ""));
}

// This text takes the place where other rejections carry a file path, so that value must not be
// opened as a path.
std::string keptCopyText()
{
    return localized("kept copy",
                     "Stands in for a file path in “A selected file is no longer available: %@”");
}

} // namespace

// The home is standardized once, so that the later prefix tests compare paths in one form. The
// chunk size is raised to the minimum because confirmIdentical takes an empty chunk for the end of
// a file, and a buffer with no room could not tell the two apart.
DuplicateRemover::DuplicateRemover(std::string homeURL, std::shared_ptr<const TrashOperating> trash,
                                   std::size_t readChunkSize)
    : homeURL(StorageFileSupport::standardizedPath(homeURL))
    , trash(std::move(trash))
    , readChunkSize(std::max(readChunkSize, minimumChunkSize))
{
    // Plain `trash` in this body is the parameter, which has already been moved from; only
    // this->trash shows whether a service was given.
    if (!this->trash) {
        throw std::invalid_argument("DuplicateRemover needs a Trash service");
    }
}

// Judges the path as written first, then the place it really leads to, and returns the first risk
// found; an empty result means neither view showed one. When the path cannot be resolved, only its
// text is judged.
std::optional<DuplicateLocationRisk> DuplicateRemover::locationRisk(const std::string& url) const
{
    const std::string path = StorageFileSupport::standardizedPath(url);
    const auto resolved = platform::realPath(url);
    // A copy that already lies in the Trash is the Trash page's, wherever it
    // is: never removed again, never the copy kept.
    if (trash->holdsPath(resolved.value_or(path)) || trash->holdsPath(path)) {
        return Risk::inTrash;
    }
    if (auto risk = riskOfPath(path, resolved.value_or(path), homeURL)) {
        return risk;
    }
    // A copy reached through a link (a scan root that is a link into a cloud
    // folder or the Library) is judged by where it really lies too.
    // Where it really lies is judged against where the home really lies: a
    // home reached through a link holds what lies in the folder it leads to.
    if (resolved) {
        const std::string real = StorageFileSupport::standardizedPath(*resolved);
        if (real != path) {
            // Example: the home /home/a is a link to /data/a, and /home/a/x resolves to /data/a/x.
            // Against /home/a the resolved path would count as outside the home and be refused;
            // against /data/a it is inside.
            const std::string home = StorageFileSupport::standardizedPath(
                platform::realPath(homeURL).value_or(homeURL));
            return riskOfPath(real, real, home);
        }
    }
    return std::nullopt;
}

// Applied to the ticked copies and to the kept one. Moving a file changes its folder's entries, so
// the parent must be writable, and the file must also belong to the user: for user 1000, a file
// owned by user 0 is refused even in a writable folder.
bool DuplicateRemover::isRemovableFile(const std::string& url) const
{
    const auto status = StorageFileSupport::fileStatus(url.c_str());
    // Linux file systems have no cloud-only items: every file is local.
    return status && S_ISREG(status->st_mode) && status->st_uid == ::getuid() &&
           internal::parentIsWritable(url) &&
           StorageFileSupport::isLocallyAvailable(StorageFileSupport::CloudValues{false, {}});
}

// Returns the first reason to refuse, or nothing when the run may go on. The tests on the request
// alone come first; those that look at the locations and the file system follow.
std::optional<DuplicateRemovalRejection>
DuplicateRemover::rejection(const DuplicateRemovalRequest& request) const
{
    const auto& files = request.group.files;
    const auto& selected = request.selectedFileIDs;
    if (!request.reviewedPaths) {
        return Rejection{Rejection::Kind::pathsNotReviewed};
    }
    if (selected.empty()) {
        return Rejection{Rejection::Kind::noFilesSelected};
    }
    // Also covers an empty group, since at least one file is selected by now and 1 >= 0.
    if (selected.size() >= files.size()) {
        return Rejection{Rejection::Kind::mustKeepOneCopy};
    }
    for (const std::string& id : selected) {
        if (std::none_of(files.begin(), files.end(),
                         [&](const DuplicateFileItem& file) { return file.url == id; })) {
            return Rejection{Rejection::Kind::unknownSelection};
        }
    }
    // Catches what the count above misses when a group lists a path twice: for files A, A, B with
    // A and B selected, 2 is less than 3, yet no unticked file is left.
    if (std::all_of(files.begin(), files.end(),
                    [&](const DuplicateFileItem& file) { return selected.contains(file.url); })) {
        return Rejection{Rejection::Kind::mustKeepOneCopy};
    }
    for (const DuplicateFileItem& file : files) {
        if (!selected.contains(file.url)) {
            continue;
        }
        // Asked before locationRisk, which also recognises managed places but returns only the
        // risk, without the owner that this rejection carries.
        if (const auto owner = internal::managedPlaceOwner(file.url, homeURL)) {
            Rejection managed{Rejection::Kind::managedPlace, file.url};
            managed.owner = *owner;
            return managed;
        }
        if (locationRisk(file.url)) {
            return Rejection{Rejection::Kind::unsafeLocation, file.url};
        }
    }
    // An unticked copy counts as kept only if its location has no risk. With A in the home and B
    // in a cloud folder, ticking A is refused, because B is the only copy left.
    if (std::none_of(files.begin(), files.end(), [&](const DuplicateFileItem& file) {
            return !selected.contains(file.url) && !locationRisk(file.url);
        })) {
        return Rejection{Rejection::Kind::mustKeepOneCopy};
    }
    const std::vector<std::string> roots = internal::resolvedRoots(request.scanRoots);
    for (const DuplicateFileItem& file : files) {
        if (selected.contains(file.url) &&
            (!internal::liesInsideSomeRoot(file.url, roots) || !isRemovableFile(file.url))) {
            return Rejection{Rejection::Kind::fileUnavailable, file.url};
        }
    }
    return std::nullopt;
}

// Has three outcomes: an error when a file cannot be read or the user stops, an empty value when
// the files differ or changed during the reading, and the pair of snapshots when they are
// identical. remove handles each differently, so they must stay distinct.
std::expected<std::optional<DuplicateRemover::SnapshotPair>, DuplicateRemover::ComparisonError>
DuplicateRemover::confirmIdentical(const DuplicateFileItem& selected, const DuplicateFileItem& kept,
                                   std::stop_token stop) const
{
    using Error = ComparisonError;
    auto first = openFileForReading(selected.url);
    if (!first) {
        return std::unexpected(Error{Error::Kind::unreadable, selected.url});
    }
    auto second = openFileForReading(kept.url);
    if (!second) {
        // The Closer below does not exist yet, so the first file is closed by hand.
        closeQuietly(*first);
        return std::unexpected(Error{Error::Kind::unreadable, kept.url});
    }
    // Both files are closed on every way out.
    struct Closer {
        platform::UniqueFd& a;
        platform::UniqueFd& b;
        ~Closer()
        {
            closeQuietly(a);
            closeQuietly(b);
        }
    } closer{*first, *second};

    // Taken from the open descriptors, so they describe the files whose bytes are read, even if a
    // path is replaced meanwhile.
    const auto selectedBefore = FileSnapshot::ofDescriptor(first->get());
    const auto keptBefore = FileSnapshot::ofDescriptor(second->get());
    if (!selectedBefore || !keptBefore) {
        return std::nullopt;
    }
    if (stop.stop_requested()) {
        return std::unexpected(Error{Error::Kind::cancelled, {}});
    }
    std::vector<unsigned char> selectedBuffer(readChunkSize);
    std::vector<unsigned char> keptBuffer(readChunkSize);
    while (true) {
        auto selectedChunk = readChunk(first->get(), selectedBuffer);
        if (!selectedChunk) {
            return std::unexpected(Error{Error::Kind::unreadable, selected.url});
        }
        auto keptChunk = readChunk(second->get(), keptBuffer);
        if (!keptChunk) {
            return std::unexpected(Error{Error::Kind::unreadable, kept.url});
        }
        // Chunks are compared pairwise, so both reads must advance by the same amount; a file that
        // ends first shows up as an unequal chunk.
        if (!chunksEqual(*selectedChunk, *keptChunk)) {
            return std::nullopt;
        }
        // Testing one chunk is enough: the two are equal here, so both files ended together.
        if (selectedChunk->empty()) {
            break;
        }
        if (stop.stop_requested()) {
            return std::unexpected(Error{Error::Kind::cancelled, {}});
        }
    }
    // The descriptors show whether the files were written to during the reading. The paths show
    // whether another file took their place, which a descriptor cannot tell because it stays on
    // the old file. Either change makes the comparison worthless.
    if (FileSnapshot::ofDescriptor(first->get()) != selectedBefore ||
        FileSnapshot::ofDescriptor(second->get()) != keptBefore ||
        FileSnapshot::ofPath(selected.url) != selectedBefore ||
        FileSnapshot::ofPath(kept.url) != keptBefore) {
        return std::nullopt;
    }
    return SnapshotPair{*selectedBefore, *keptBefore};
}

// Refusals and failures are returned in the transaction together with the record. `stop` is heeded
// only during the comparisons; once moving starts, the run goes on until it is done or a failure
// ends it.
DuplicateRemovalTransaction DuplicateRemover::remove(const DuplicateRemovalRequest& request,
                                                     OperationJournal& journal, const Clock& clock,
                                                     std::stop_token stop) const
{
    const auto& files = request.group.files;
    std::vector<const DuplicateFileItem*> selectedCopies;
    // Takes the first unticked copy without a location risk: with A ticked, B in a cloud folder
    // and C in the home, C is kept. It may stay null, which is handled only after the request is
    // checked. The pointers refer into the request.
    const DuplicateFileItem* kept = nullptr;
    for (const DuplicateFileItem& file : files) {
        if (request.selectedFileIDs.contains(file.url)) {
            selectedCopies.push_back(&file);
        } else if (!kept && !locationRisk(file.url)) {
            kept = &file;
        }
    }

    std::vector<OperationItem> items;
    for (const DuplicateFileItem* copy : selectedCopies) {
        OperationItem item;
        item.id = Uuid::random();
        item.role = OperationItem::Role::duplicateCopy;
        // The same standardized text is the key of selectedSnapshots, where the move loop looks it
        // up; forming the two differently would make every item look changed.
        item.originalPath = StorageFileSupport::standardizedPath(copy->url);
        item.allocatedBytes = copy->allocatedBytes;
        items.push_back(std::move(item));
    }
    const std::string subject =
        kept ? std::string(lastPathComponent(StorageFileSupport::standardizedPath(kept->url)))
        : !selectedCopies.empty()
            ? std::string(
                  lastPathComponent(StorageFileSupport::standardizedPath(selectedCopies[0]->url)))
            : localized("a duplicate set", "Stands in for a file name in titles such as “Moved 2 "
                                           "copies of %@ to Trash”");
    JournalledRun run(
        OperationRecord::begin(Uuid::random(), OperationRecord::Kind::duplicateRemoval,
                               request.method, subject, std::nullopt, std::nullopt, clock.now(),
                               Status::preparing, std::move(items), std::nullopt, {}, false),
        journal, clock);

    std::optional<Rejection> rejected;
    // Reads `rejected` and the record at the time of the call, so both must be final by then. A
    // rejection leaves the result list empty; any other ending lists every item.
    auto transaction = [&]() {
        DuplicateRemovalOutcome outcome;
        outcome.rejection = rejected;
        if (!rejected) {
            for (const OperationItem& item : run.record().items) {
                DuplicateRemovalItemResult result;
                result.originalURL = item.originalPath;
                result.trashURL = item.trashPath;
                result.movedToTrash = item.isInTrash();
                result.permanentlyDeleted = item.state == State::permanentlyDeleted;
                if (item.failure) {
                    result.errorMessage = item.failure->localizedDescription;
                }
                outcome.results.push_back(std::move(result));
            }
        }
        return DuplicateRemovalTransaction{run.record(), std::move(outcome),
                                           run.persistenceFailure()};
    };
    // Only for use before the first move, as it sets the final status without looking at item
    // states. Journal failures pass no rejection, so their items are still listed, as not moved.
    auto stopBeforeMoving = [&](std::optional<Rejection> reason, OperationFailure why,
                                Status status = Status::failed) {
        rejected = std::move(reason);
        run.finish(status, std::move(why));
        return transaction();
    };

    if (!run.persist()) {
        return stopBeforeMoving(
            std::nullopt,
            OperationFailure::own(40, OperationFailureKind::journalUnavailable,
                                  localized("Korvane couldn't record this removal in its "
                                            "history, so it didn't move anything.",
                                            "")));
    }
    if (auto refusal = rejection(request)) {
        // Built before `refusal` is moved into the call, since message() reads it.
        OperationFailure why =
            OperationFailure::own(41, OperationFailureKind::validationFailed, refusal->message());
        return stopBeforeMoving(std::move(refusal), std::move(why));
    }
    if (!kept || !isRemovableFile(kept->url)) {
        return stopBeforeMoving(
            Rejection{Rejection::Kind::fileUnavailable, keptCopyText()},
            OperationFailure::own(
                42, OperationFailureKind::fileDisappeared,
                localized("The copy you are keeping is no longer available, so nothing was "
                          "moved.",
                          "")));
    }

    std::map<std::string, FileSnapshot> selectedSnapshots; // by standardized path
    std::optional<FileSnapshot> keptSnapshot;
    for (const DuplicateFileItem* copy : selectedCopies) {
        auto compared = confirmIdentical(*copy, *kept, stop);
        if (!compared) {
            const ComparisonError& error = compared.error();
            if (error.kind == ComparisonError::Kind::cancelled) {
                // The user stopped it before anything moved: cancelled, not
                // a failure of the files.
                return stopBeforeMoving(
                    Rejection{Rejection::Kind::fileUnavailable, copy->url},
                    OperationFailure::own(
                        51, OperationFailureKind::cancelled,
                        localized("The removal was cancelled before anything moved.", "")),
                    Status::cancelled);
            }
            // The path named by the error decides the message: a file that still exists could not
            // be read, one that is gone is unavailable.
            if (TrashMover::itemExists(error.url)) {
                Rejection reason{Rejection::Kind::couldNotReadAgain};
                reason.name = std::string(lastPathComponent(error.url));
                reason.isKept = error.url == kept->url;
                OperationFailure why = OperationFailure::own(
                    49, OperationFailureKind::permissionDenied, reason.message());
                return stopBeforeMoving(std::move(reason), std::move(why));
            }
            return stopBeforeMoving(
                Rejection{Rejection::Kind::fileUnavailable, error.url},
                OperationFailure::own(
                    50, OperationFailureKind::fileDisappeared,
                    localized("A selected file is no longer available: %@", "", {error.url})));
        }
        // A ticked copy whose path now leads to the kept file itself (its
        // folder swapped for a link, or a hard link) reads as identical to
        // it; removing it would remove the copy that is kept.
        if (*compared && sameFile((*compared)->first, (*compared)->second)) {
            return stopBeforeMoving(Rejection{Rejection::Kind::contentsChanged, copy->url},
                                    sameFileAsKept(copy->url));
        }
        // All copies must have been compared with the same state of the kept file. If A matched it
        // and it then changed before B was compared, B's match says nothing about A, so the run
        // stops.
        if (!*compared || (keptSnapshot && (*compared)->second != *keptSnapshot)) {
            return stopBeforeMoving(
                Rejection{Rejection::Kind::contentsChanged, copy->url},
                OperationFailure::own(
                    43, OperationFailureKind::contentsChanged,
                    localized("A selected file changed after the scan and was not removed: %@", "",
                              {copy->url})));
        }
        selectedSnapshots.emplace(StorageFileSupport::standardizedPath(copy->url),
                                  (*compared)->first);
        if (!keptSnapshot) {
            keptSnapshot = (*compared)->second;
        }
    }

    // Written before the first move, so a record still in preparing after an interruption means
    // that no copy had been moved.
    run.record().status = Status::committing;
    if (!run.persist()) {
        return stopBeforeMoving(
            std::nullopt,
            OperationFailure::own(44, OperationFailureKind::journalUnavailable,
                                  localized("Korvane couldn't update its history before moving "
                                            "anything, so it stopped.",
                                            "")));
    }

    std::map<std::string, FileSnapshot> staged; // by item id
    for (OperationItem& item : run.record().items) {
        const std::string& path = item.originalPath;
        beforeMoveForTesting(path);
        const auto expected = selectedSnapshots.find(path);
        const auto now = FileSnapshot::ofPath(path);
        const auto keptNow = FileSnapshot::ofPath(kept->url);
        // The order matters: `expected` is tested before it is used, and `now` is known to hold a
        // value once it equals the snapshot, so it can be dereferenced at the end. The kept copy
        // is looked at again before each move, not just once.
        if (expected == selectedSnapshots.end() || now != expected->second ||
            keptNow != keptSnapshot || !keptNow || sameFile(*now, *keptNow)) {
            item.state = State::failed;
            item.failure = changedSinceComparison();
            run.persist();
            break;
        }
        internal::MoveWriteAhead ahead{
            run, item, ItemIdentity{expected->second.device, expected->second.inode}};
        auto moved = internal::moveFileToTrash(
            *trash, path, ItemExpectation{expected->second, true}, false, ahead.announce());
        if (!moved) {
            ahead.forget();
            // Checked before the item is marked, because here the journal failed and not the file;
            // the item keeps its state and the reason is given at the end.
            if (run.persistenceFailure()) {
                break; // the write before the move failed: it stays in place, not attempted
            }
            item.state = State::failed;
            item.failure = std::holds_alternative<ItemChanged>(moved.error())
                               ? changedSinceComparison()
                               : std::get<OperationFailure>(moved.error());
            // A changed item ends the loop, since the comparison no longer holds. Any other
            // failure is recorded below and the next copy is still tried, so with three copies the
            // first and third can move while the second fails.
            if (std::holds_alternative<ItemChanged>(moved.error())) {
                run.persist();
                break;
            }
        } else {
            item.state = State::movedToTrash;
            item.trashPath = *moved;
            item.movedIdentity = ItemIdentity{expected->second.device, expected->second.inode};
            // The move can succeed without a known place in the Trash. Such an item gets no staged
            // snapshot, and so no identity by which it could be deleted later. The snapshot is
            // taken after the move because it must describe the file in its new place.
            if (*moved) {
                if (auto snapshot = FileSnapshot::ofPath(**moved)) {
                    staged.emplace(item.id.text(), *snapshot);
                }
            }
        }
        if (!run.persist()) {
            break;
        }
    }

    OperationRecord& record = run.record();
    const bool permanent = isPermanent(request.method);
    // Deletion starts only when every copy reached the Trash and the journal still works. If one
    // of three failed, the other two stay in the Trash, where the user can still restore them.
    if (permanent && !run.persistenceFailure() &&
        std::all_of(record.items.begin(), record.items.end(),
                    [](const OperationItem& item) { return item.isInTrash(); })) {
        internal::deleteStagedItems(
            run, staged,
            OperationFailure::own(
                47, OperationFailureKind::trashUnavailable,
                localized("macOS did not report this item's exact Trash location, so Korvane "
                          "left it in the Trash instead of deleting the wrong item.",
                          "")),
            stagedItemChanged(), [&](const FileSnapshot& stagedCopy) {
                // The kept copy must still be there, unchanged, and another
                // file than the one about to be deleted.
                const auto keptNow = FileSnapshot::ofPath(kept->url);
                // An empty result lets the deletion go ahead; a failure refuses it.
                return keptNow && keptNow == keptSnapshot && !sameFile(*keptNow, stagedCopy)
                           ? std::nullopt
                           : std::optional(changedSinceComparison());
            });
    }

    // For the permanent method, lying in the Trash is not enough: two copies with one deleted and
    // one left there are not a success.
    const bool allDone =
        std::all_of(record.items.begin(), record.items.end(), [&](const OperationItem& item) {
            return permanent ? item.state == State::permanentlyDeleted : item.isInTrash();
        });
    if (allDone) {
        run.finish(Status::succeeded, std::nullopt);
        return transaction();
    }
    std::optional<OperationFailure> why;
    // A journal failure takes precedence over item failures, because it is what ended the run;
    // otherwise the first failed item in record order gives the reason.
    if (run.persistenceFailure()) {
        why = OperationFailure::own(
            45, OperationFailureKind::journalUnavailable,
            localized("Korvane couldn't update its history, so it stopped before "
                      "moving the remaining copies.",
                      ""));
    } else {
        for (const OperationItem& item : record.items) {
            if (item.failure) {
                why = item.failure;
                break;
            }
        }
    }
    // An item whose place is unknown or that is gone from the Trash counts as changed, so the run
    // is not reported as failed, which would suggest that every file is still where it was.
    const bool someChanged =
        std::any_of(record.items.begin(), record.items.end(), [](const OperationItem& item) {
            return item.state == State::movedToTrash || item.wasMoved() ||
                   item.state == State::locationUnknown || item.state == State::goneFromTrash;
        });
    run.finish(someChanged ? Status::partial : Status::failed, std::move(why));
    return transaction();
}

} // namespace korvane
