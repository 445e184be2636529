#pragma once

// The repair made when Korvane starts: a record that the history still holds
// as in progress (preparing, committing, rollingBack) belongs to a removal
// that never finished because the program quit. It is repaired to
// interrupted after finding out where each item now is. What is at a path is
// read, and the only changes made on the disk are that Trash records left
// without their item are removed (those written for items that never moved,
// and those of items deleted for good), that a second name a stopped move
// left beside an item's former place goes, that the deletions for good a
// stop left in their deletion folders are finished or put back, and that
// the placeholder a stopped put back recorded at an item's former place goes
// (settleStoppedPutBacks, for every record, in progress or not).

#include "helper-core/ItemIdentity.h"
#include "helper-core/TrashMover.h"
#include "operations/TrashItemPresence.h"
#include "platform/RenameWithoutReplacing.h"
#include "paths/PathContext.h"
#include "records/CleanupReceipt.h"
#include "records/OperationRecord.h"
#include "store/OperationStore.h"
#include "support/Date.h"

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

// Whether anything is at a path (the application's test reads its status
// without following a final symbolic link).
using PathLocator = std::function<bool(const std::string& path)>;

// What the repair reads of the disk, and the one thing it tidies there.
struct InterruptionProbe {
    // The device and inode of whatever is at a path, without following a
    // final symbolic link; none when nothing is there. Required.
    std::function<std::optional<ItemIdentity>(const std::string& path)> identityAt;
    // Whether identityAt tells items apart; false when it only says whether
    // something is there (then identities are never compared).
    bool comparesIdentities = true;
    // Whether the thing at a path is a folder (not following a final link).
    // Empty: it cannot be told, and an item whose deletion began and that is
    // still in the Trash counts as deleted part way.
    std::function<bool(const std::string& path)> isFolderAt;
    // Whether the item at a place in the Trash has its Trash record there
    // (info/<name>.trashinfo). The deletion of a folder empties it in a
    // deletion folder of its own and removes the record once it is gone, or
    // right before what is left of it goes back to files/ when it stopped
    // part way; so a folder whose deletion began and that is in files/ with
    // its record was never touched. Empty: it cannot be told, and such a
    // folder counts as deleted part way.
    std::function<bool(const std::string& trashPath)> hasTrashRecord;
    // Whether a place in the Trash holds something, is known to hold nothing
    // (gone), or cannot be looked at (its folder missing, as on a drive not
    // mounted now). Empty: present when identityAt finds something, else gone.
    std::function<TrashItemPresence(const std::string& trashPath)> trashPresence;
    // Removes the Trash records written for items that never moved
    // (TrashOperating::removeUnusedRecords); empty removes none.
    std::function<void(std::span<const std::string> originalPaths)> removeUnusedRecords;
    // Removes the Trash records of items deleted for good, by the items'
    // places in the Trash (TrashMover::removeRecordsOfDeleted); empty
    // removes none.
    std::function<void(std::span<const std::string> trashPaths)> removeRecordsOfDeleted;
    // Removes, beside each of `places` (a place an item left, with the
    // item's identity), a name of that item a move by link gave its old
    // name for the moment of the move (platform::removeAsideNamesBeside): a
    // stop before it went leaves it, keeping the item's blocks once the
    // Trash is emptied or the item deleted for good. Empty removes none.
    std::function<void(std::span<const platform::LeftPlace> places)> removeAsideNamesBeside;
    // Settles what a stop left in the deletion folders of the Trash folders
    // that hold these items' places (removal/ItemDeletion.h,
    // settleDeletionFolders): finishes the deletions that had begun and puts
    // anything else back in files/. Called before the items are looked for,
    // and only while no removal runs; empty settles none.
    std::function<void(std::span<const OperationItem> items)> settleDeletionFolders;
    // Removes the placeholders put backs stopped part way left at the former
    // places of items still in the Trash, as their Trash records name them
    // (TrashMover::removeStoppedPutBackPlaceholders); empty removes none.
    std::function<void(std::span<const TrashMover::PutBackPlace> places)>
        removeStoppedPutBackPlaceholders;

    // The disk: lstat and trashItemPresence, and the records of the user's
    // Trash folders removed through `mover` when one is given.
    static InterruptionProbe live(std::shared_ptr<const TrashMover> mover);
    // Only whether something is at a path, as `locate` says.
    static InterruptionProbe locating(PathLocator locate);
};

// A record not in progress comes back unchanged. Otherwise each item is
// decided from both of its places: O = the item is at its originalPath (the
// item with its movedIdentity when the record kept one and the probe compares
// identities; anything there otherwise), T = it has a trashPath that holds
// the item (again by identity when it can be told), G = it has a trashPath
// that is known to hold nothing (trashPresence gone):
//   pending, notAttempted          O            -> notAttempted
//   failed                         O            -> failed
//   pending, failed, notAttempted  not O, T     -> movedToTrash
//   pending, failed, notAttempted  not O, not T -> locationUnknown
//   movedToTrash, rollbackFailed, partlyDeleted, with deletionBegun (its
//   deletion for good had begun):
//                                  not T, G     -> permanentlyDeleted
//                                  T, a folder without its Trash record
//                                               -> partlyDeleted
//                                  T, a file, or a folder with its record
//                                               -> its state, deletionBegun
//                                                  cleared (nothing deleted)
//   movedToTrash, rollbackFailed   O, not T     -> rolledBack
//   movedToTrash, rollbackFailed   not O, G     -> goneFromTrash
//   any other case                              -> unchanged
// So another item that took the former place meanwhile never makes a moved
// item count as not moved, another item under its Trash name never makes one
// that stayed count as in the Trash, and an item found in neither place is
// never held to be in the Trash.
// A record written before the move keeps the trashPath and movedIdentity the
// item was to take, so an item found there is in the Trash however far the
// move got. Item failures and Trash paths stay; an item found deleted part
// way gets a failure saying so. The status becomes interrupted; a failure the
// record had is kept, else it gets the interruption failure (code 1).
// updatedAt and completedAt become `now`. Reads only; removes nothing.
OperationRecord reconciledAfterInterruption(const OperationRecord& record, Date now,
                                            const InterruptionProbe& probe);
OperationRecord reconciledAfterInterruption(const OperationRecord& record, Date now,
                                            const PathLocator& locate);

// reconciledAfterInterruption, then the Trash records left without their
// item removed through the probe: those written for the items that it found
// never moved (notAttempted, failed), and those of the items it found
// deleted for good (permanentlyDeleted).
OperationRecord repairedAfterInterruption(const OperationRecord& record, Date now,
                                          const InterruptionProbe& probe);

struct LaunchRepair {
    std::vector<OperationRecord> repaired;               // as written back (or not: see unsaved)
    std::vector<UnreadableRecord> unreadable;            // rows of the history left out
    std::vector<std::pair<Uuid, DatabaseError>> unsaved; // repaired, but the write failed
    std::vector<Uuid> running; // in progress, and their removal still runs: left alone
    // In progress and stopped, but with a deletion for good begun while
    // another removal runs: left in progress until a repair can settle the
    // deletion folders (see repairInterruptedOperations).
    std::vector<Uuid> unsettled;
};

// Reads the stored operations and repairs every one still in progress whose
// removal no longer runs (repairedAfterInterruption), writing it back. When
// none still runs, the deletion folders of their items' Trash folders are
// settled first (the probe's settleDeletionFolders). While one still runs
// they are not (it may be working in one of them), and a record with an item
// whose deletion for good had begun, which may have left part of it there,
// is left in progress and unchanged (unsettled) for a later repair: what a
// stop left in a deletion folder is never recorded as deleted, nor left
// there for good. With a probe that settles nothing, every record is
// repaired. A record whose removal still runs, in this process or another copy of the
// program, is left as it is (OperationStore::holdStopped), and so is
// everything of it on the disk: the Trash record written for an item about
// to move is no leftover while its move may still come. The others are held
// first and then read again, so a removal that finished meanwhile keeps its
// own final record. A row that does not decode is reported and does not stop
// the others; a failed write is reported with its record's id. Fails only
// when the operations cannot be read at all.
std::expected<LaunchRepair, DatabaseError>
repairInterruptedOperations(OperationStore& store, Date now, const InterruptionProbe& probe);

// The places of the items of `records` that are in the Trash, each with the
// former place a put back moves it to.
std::vector<TrashMover::PutBackPlace> putBackPlaces(std::span<const OperationRecord> records);

// What a put back stopped part way (a kill, a power cut) left at the former
// places of the items of `records` still in the Trash: the placeholder a
// move without RENAME_NOREPLACE made there goes, as the item's Trash record
// names it (probe.removeStoppedPutBackPlaceholders), so that nothing blocks
// the item's place until Put Back is pressed again; the item stays in the
// Trash with its record, as the history says. Whatever else is there stays.
void settleStoppedPutBacks(std::span<const OperationRecord> records,
                           const InterruptionProbe& probe);
// The same for the paths of clean-up receipts in the Trash, written with
// the home as "~" (the home of `context`).
void settleStoppedPutBacks(std::span<const CleanupReceipt> receipts, const PathContext& context,
                           const InterruptionProbe& probe);
std::expected<LaunchRepair, DatabaseError>
repairInterruptedOperations(OperationStore& store, Date now, const PathLocator& locate);

} // namespace korvane
