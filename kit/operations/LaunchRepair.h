#pragma once

// The repair made when Korvane starts: a record that the history still holds
// as in progress (preparing, committing, rollingBack) belongs to a removal
// that never finished because the program quit. It is repaired to
// interrupted after finding out where each item now is. Nothing is moved;
// what is at a path is read, and the only change made on the disk is that
// Trash records written for items that never moved are removed.

#include "helper-core/ItemIdentity.h"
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

class TrashMover;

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
    // Removes the Trash records written for items that never moved
    // (TrashOperating::removeUnusedRecords); empty removes none.
    std::function<void(std::span<const std::string> originalPaths)> removeUnusedRecords;

    // The disk: lstat, and the records of the user's Trash folders removed
    // through `mover` when one is given.
    static InterruptionProbe live(std::shared_ptr<const TrashMover> mover);
    // Only whether something is at a path, as `locate` says.
    static InterruptionProbe locating(PathLocator locate);
};

// A record not in progress comes back unchanged. Otherwise each item is
// decided from both of its places: O = the item is at its originalPath (the
// item with its movedIdentity when the record kept one and the probe compares
// identities; anything there otherwise), T = it has a trashPath that holds
// the item (again by identity when it can be told):
//   pending, notAttempted          O           -> notAttempted
//   failed                         O           -> failed
//   pending, failed, notAttempted  not O, T    -> movedToTrash
//   pending, failed, notAttempted  not O, not T -> locationUnknown
//   movedToTrash, rollbackFailed   O, not T    -> rolledBack
//   any other case                             -> unchanged
// So another item that took the former place meanwhile never makes a moved
// item count as not moved, and another item under its Trash name never makes
// one that stayed count as in the Trash.
// A record written before the move keeps the trashPath and movedIdentity the
// item was to take, so an item found there is in the Trash however far the
// move got. Item failures and Trash paths stay. The status becomes
// interrupted; a failure the record had is kept, else it gets the
// interruption failure (code 1). updatedAt and completedAt become `now`.
// Reads only; removes nothing.
OperationRecord reconciledAfterInterruption(const OperationRecord& record, Date now,
                                            const InterruptionProbe& probe);
OperationRecord reconciledAfterInterruption(const OperationRecord& record, Date now,
                                            const PathLocator& locate);

// reconciledAfterInterruption, then the Trash records written for the items
// that it found never moved (notAttempted, failed) removed through the probe.
OperationRecord repairedAfterInterruption(const OperationRecord& record, Date now,
                                          const InterruptionProbe& probe);

struct LaunchRepair {
    std::vector<OperationRecord> repaired;               // as written back (or not: see unsaved)
    std::vector<UnreadableRecord> unreadable;            // rows of the history left out
    std::vector<std::pair<Uuid, DatabaseError>> unsaved; // repaired, but the write failed
};

// Reads the stored operations, repairs every one still in progress
// (repairedAfterInterruption) and writes it back. A row that does not decode
// is reported and does not stop the others; a failed write is reported with
// its record's id. Fails only when the operations cannot be read at all.
std::expected<LaunchRepair, DatabaseError>
repairInterruptedOperations(OperationStore& store, Date now, const InterruptionProbe& probe);
std::expected<LaunchRepair, DatabaseError>
repairInterruptedOperations(OperationStore& store, Date now, const PathLocator& locate);

} // namespace korvane
