/*
 * Works out where the items of each record still in progress ended up, marks the record
 * interrupted and saves it. The disk is read and tidied through the functions of an
 * InterruptionProbe, so the decisions in repairItem rest on the probe's answers and on what the
 * record kept. repairInterruptedOperations drives the pass: it settles put backs, takes holds,
 * reads the store again, settles deletion folders when it may, then repairs and saves one record
 * at a time. That order matters, since an item's state is judged by what lies in the Trash at that
 * moment. Disk tidying happens in repairedAfterInterruption, after the states are decided.
 */
#include "operations/LaunchRepair.h"

#include "helper-core/TrashMover.h"
#include "helper-core/TrashPlacement.h"
#include "platform/RenameWithoutReplacing.h"
#include "support/Localized.h"

#include <algorithm>
#include <map>
#include <sys/stat.h>

namespace korvane {

namespace {

using State = OperationItem::State;

// Code 2 tells this item failure apart from the one reconciledAfterInterruption gives a whole
// record, which has the same kind but code 1.
OperationFailure partlyDeletedFailure()
{
    return OperationFailure::own(
        2, OperationFailureKind::interrupted,
        localized("Korvane quit while deleting this item for good, so part of it may be gone. "
                  "What is left of it is still in the Trash.",
                  "Why an item of an interrupted removal is partly deleted"));
}

// The item with its state repaired; see reconciledAfterInterruption.
void repairItem(OperationItem& item, const InterruptionProbe& probe)
{
    // Whatever is at the path counts as the item unless identities can be compared and differ.
    // With a movedIdentity of device 5, inode 100, finding inode 200 there gives false; with no
    // movedIdentity kept, the same find gives true.
    const auto holdsItem = [&](const std::string& path) {
        const std::optional<ItemIdentity> found = probe.identityAt(path);
        if (!found) {
            return false;
        }
        return !probe.comparesIdentities || !item.movedIdentity || *found == *item.movedIdentity;
    };
    const auto atOriginal = [&] { return holdsItem(item.originalPath); };
    const auto inTrash = [&] { return item.trashPath && holdsItem(*item.trashPath); };
    // Not the opposite of inTrash: both are false when another item has taken the Trash name, or
    // when the place cannot be looked at. Callers need a definite "gone" before they record a
    // loss.
    const auto goneFromTrash = [&] {
        if (!item.trashPath) {
            return false;
        }
        if (probe.trashPresence) {
            return probe.trashPresence(*item.trashPath) == TrashItemPresence::gone;
        }
        return !probe.identityAt(*item.trashPath);
    };
    switch (item.state) {
    case State::pending:
    case State::failed:
    case State::notAttempted:
        // The former place is asked first, so an item found at both places counts as not moved. A
        // pending item found there becomes notAttempted, while a failed one stays failed.
        if (atOriginal()) {
            item.state = item.state == State::failed ? State::failed : State::notAttempted;
        } else {
            item.state = inTrash() ? State::movedToTrash : State::locationUnknown;
        }
        return;
    case State::movedToTrash:
    case State::rollbackFailed:
    case State::partlyDeleted:
        // Once a deletion has begun, the former place is not consulted: the outcome is read from
        // the Trash alone, so this branch cannot end in rolledBack.
        if (item.deletionBegun) {
            if (inTrash()) {
                // A folder found in files/ with its record was never touched:
                // one deleted part way comes back there without it.
                const bool touched =
                    (!probe.isFolderAt || probe.isFolderAt(*item.trashPath)) &&
                    (!probe.hasTrashRecord || !probe.hasTrashRecord(*item.trashPath));
                // With neither isFolderAt nor hasTrashRecord set, as in a locating probe, an item
                // still in the Trash counts as touched. An item already recorded as partlyDeleted
                // that looks untouched now matches neither branch and keeps both its state and its
                // flag.
                if (touched) {
                    item.state = State::partlyDeleted;
                    // A failure the item already carries is kept, since it may name the earlier
                    // cause.
                    if (!item.failure) {
                        item.failure = partlyDeletedFailure();
                    }
                } else if (item.state != State::partlyDeleted) {
                    item.deletionBegun = false; // nothing of it was deleted
                }
            } else if (goneFromTrash()) {
                item.state = State::permanentlyDeleted;
                // The deletion did reach its end, so a failure from before, such as the one for a
                // partly deleted item, no longer applies.
                item.failure.reset();
            }
            // An item neither found nor known to be gone, as on a drive not mounted now, gets here
            // with its state and deletionBegun unchanged.
            return;
        }
        if (item.state == State::partlyDeleted) {
            return;
        }
        // Both places are weighed: an item seen at its former place and in the Trash keeps its
        // state. Without a trashPath, goneFromTrash is false, so such an item can become
        // rolledBack but not goneFromTrash.
        if (atOriginal() && !inTrash()) {
            item.state = State::rolledBack;
        } else if (!inTrash() && goneFromTrash()) {
            item.state = State::goneFromTrash;
        }
        return;
    // These states are already outcomes, so they are kept without looking at the disk.
    case State::rolledBack:
    case State::restored:
    case State::locationUnknown:
    case State::goneFromTrash:
    case State::permanentlyDeleted:
        return;
    }
}

} // namespace

// settleDeletionFolders is left empty here; a caller that wants deletion folders settled has to
// set it on the returned probe. Without a mover, both functions that remove Trash records stay
// empty too, and repairedAfterInterruption skips those steps.
InterruptionProbe InterruptionProbe::live(std::shared_ptr<const TrashMover> mover)
{
    InterruptionProbe probe;
    probe.identityAt = [](const std::string& path) -> std::optional<ItemIdentity> {
        struct stat status {};
        // Any lstat failure reads as nothing found, which is why "gone from the Trash" is asked of
        // trashPresence instead of this function.
        if (::lstat(path.c_str(), &status) != 0) {
            return std::nullopt;
        }
        return ItemIdentity{static_cast<std::int64_t>(status.st_dev), status.st_ino};
    };
    probe.isFolderAt = [](const std::string& path) {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    };
    probe.hasTrashRecord = [](const std::string& trashPath) {
        return TrashMover::recordedOrigin(trashPath).has_value();
    };
    probe.trashPresence = trashItemPresence;
    if (mover) {
        // The lambdas capture the shared pointer by value, so the mover lives as long as any copy
        // of the probe.
        probe.removeUnusedRecords = [mover](std::span<const std::string> paths) {
            mover->removeUnusedRecords(paths);
        };
        probe.removeRecordsOfDeleted = [mover](std::span<const std::string> trashPaths) {
            mover->removeRecordsOfDeleted(trashPaths);
        };
    }
    probe.removeAsideNamesBeside = platform::removeAsideNamesBeside;
    probe.removeStoppedPutBackPlaceholders = [](std::span<const TrashMover::PutBackPlace> places) {
        TrashMover::removeStoppedPutBackPlaceholders(places);
    };
    return probe;
}

InterruptionProbe InterruptionProbe::locating(PathLocator locate)
{
    InterruptionProbe probe;
    // Has to be false: identityAt below returns the same blank identity for whatever it finds, and
    // comparing that with a real movedIdentity would make moved items look absent.
    probe.comparesIdentities = false;
    probe.identityAt = [locate = std::move(locate)](const std::string& path) {
        return locate(path) ? std::optional(ItemIdentity{}) : std::nullopt;
    };
    return probe;
}

OperationRecord reconciledAfterInterruption(const OperationRecord& record, Date now,
                                            const InterruptionProbe& probe)
{
    // repairedAfterInterruption relies on this unchanged status to see that there is nothing to
    // tidy.
    if (!OperationRecord::isInProgress(record.status)) {
        return record;
    }
    OperationRecord repaired = record;
    for (OperationItem& item : repaired.items) {
        repairItem(item, probe);
    }
    repaired.status = OperationRecord::Status::interrupted;
    if (!repaired.failure) {
        repaired.failure = OperationFailure::own(
            1, OperationFailureKind::interrupted,
            localized("Korvane quit before this operation finished. Item locations were checked "
                      "when Korvane opened again.",
                      "Why an operation was marked interrupted when Korvane started"));
    }
    repaired.updatedAt = now;
    repaired.completedAt = now;
    return repaired;
}

OperationRecord reconciledAfterInterruption(const OperationRecord& record, Date now,
                                            const PathLocator& locate)
{
    return reconciledAfterInterruption(record, now, InterruptionProbe::locating(locate));
}

OperationRecord repairedAfterInterruption(const OperationRecord& record, Date now,
                                          const InterruptionProbe& probe)
{
    OperationRecord repaired = reconciledAfterInterruption(record, now, probe);
    // Same status means the record was not in progress, so nothing of it on the disk is touched.
    if (repaired.status == record.status) {
        return repaired;
    }
    // An item that stayed put goes into unmoved only. One deleted for good, with a movedIdentity
    // and a trashPath, adds one entry to deleted and two to left.
    std::vector<std::string> unmoved;
    std::vector<std::string> deleted;
    std::vector<platform::LeftPlace> left;
    for (const OperationItem& item : repaired.items) {
        if (item.state == State::notAttempted || item.state == State::failed) {
            unmoved.push_back(item.originalPath);
            continue;
        }
        if (item.state == State::permanentlyDeleted && item.trashPath) {
            deleted.push_back(*item.trashPath);
        }
        // The item left the place it moved from (its former place, or its
        // place in the Trash for a deletion from the Trash).
        if (item.movedIdentity) {
            const platform::EntryIdentity identity =
                trash_placement::entryIdentity(*item.movedIdentity);
            left.push_back({item.originalPath, identity});
            if (item.trashPath) {
                left.push_back({*item.trashPath, identity});
            }
        }
    }
    // Each step needs both something to tidy and a function that is set, because calling an empty
    // std::function throws.
    if (!left.empty() && probe.removeAsideNamesBeside) {
        probe.removeAsideNamesBeside(left);
    }
    if (!unmoved.empty() && probe.removeUnusedRecords) {
        probe.removeUnusedRecords(unmoved);
    }
    if (!deleted.empty() && probe.removeRecordsOfDeleted) {
        probe.removeRecordsOfDeleted(deleted);
    }
    return repaired;
}

std::vector<TrashMover::PutBackPlace> putBackPlaces(std::span<const OperationRecord> records)
{
    std::vector<TrashMover::PutBackPlace> places;
    for (const OperationRecord& record : records) {
        for (const OperationItem& item : record.items) {
            // The trashPath is checked as well as the state, since it is dereferenced for the
            // entry.
            if (item.isInTrash() && item.trashPath) {
                places.push_back({*item.trashPath, item.originalPath});
            }
        }
    }
    return places;
}

void settleStoppedPutBacks(std::span<const OperationRecord> records,
                           const InterruptionProbe& probe)
{
    // Checked before collecting, so a probe that cannot remove placeholders costs no walk through
    // the records.
    if (!probe.removeStoppedPutBackPlaceholders) {
        return;
    }
    const auto places = putBackPlaces(records);
    if (!places.empty()) {
        probe.removeStoppedPutBackPlaceholders(places);
    }
}

void settleStoppedPutBacks(std::span<const CleanupReceipt> receipts, const PathContext& context,
                           const InterruptionProbe& probe)
{
    if (!probe.removeStoppedPutBackPlaceholders) {
        return;
    }
    std::vector<TrashMover::PutBackPlace> places;
    for (const CleanupReceipt& receipt : receipts) {
        for (const ReceiptPath& path : receipt.paths) {
            if (path.outcome == ReceiptPath::Outcome::movedToTrash && path.trashPath) {
                // Both paths are expanded because the probe needs real ones: with the home
                // /home/user, "~/a.txt" has to become /home/user/a.txt.
                places.push_back({context.unabbreviate(*path.trashPath),
                                  context.unabbreviate(path.originalPath)});
            }
        }
    }
    if (!places.empty()) {
        probe.removeStoppedPutBackPlaceholders(places);
    }
}

std::expected<LaunchRepair, DatabaseError>
repairInterruptedOperations(OperationStore& store, Date now, const PathLocator& locate)
{
    // A locating probe has no functions that remove or settle anything, so this form changes only
    // the stored records, and no record ends up in unsettled.
    return repairInterruptedOperations(store, now, InterruptionProbe::locating(locate));
}

std::expected<LaunchRepair, DatabaseError>
repairInterruptedOperations(OperationStore& store, Date now, const InterruptionProbe& probe)
{
    auto stored = store.operations();
    if (!stored) {
        return std::unexpected(stored.error());
    }
    LaunchRepair result;
    result.unreadable = std::move(stored->unreadable);
    // A put back records nothing in progress: what one that stopped left at
    // the items' former places is settled from every record.
    settleStoppedPutBacks(stored->value, probe);
    // The holds live in this map until the function returns, so they cover the second read, the
    // work on the disk and the saves.
    std::map<Uuid, OperationHold> held;
    for (const OperationRecord& record : stored->value) {
        if (!OperationRecord::isInProgress(record.status)) {
            continue;
        }
        if (auto hold = store.holdStopped(record.id)) {
            held.emplace(record.id, std::move(*hold));
        } else {
            result.running.push_back(record.id);
        }
    }
    // With no stopped record to repair, the second read is skipped; unreadable rows and running
    // ids are still reported.
    if (held.empty()) {
        return result;
    }
    // Read again under the holds: what was read before may be older than
    // the last write of a removal that ended since.
    auto settled = store.operations();
    if (!settled) {
        return std::unexpected(settled.error());
    }
    // Both tests are needed. A record read as committing at first but finished by the second read
    // is held yet no longer in progress, and one that appeared in between was not held at all.
    const auto isHeld = [&](const OperationRecord& record) {
        return held.contains(record.id) && OperationRecord::isInProgress(record.status);
    };
    // What a stop left in the deletion folders is settled only while no
    // removal runs, since one that runs may be working in one of them now.
    // Until it can be, a record with an item whose deletion for good had
    // begun stays in progress: repaired now, an item that lies in a deletion
    // folder would be found gone from the Trash and recorded deleted, and
    // nothing would settle that folder again.
    const bool settles = probe.settleDeletionFolders && result.running.empty();
    // Say A and B have stopped, only A has an item with deletionBegun, and C still runs: A goes to
    // unsettled and B is repaired now. Once C has ended, a later pass settles the folders and
    // repairs A.
    const auto waitsForSettling = [&](const OperationRecord& record) {
        return probe.settleDeletionFolders && !settles &&
               std::ranges::any_of(record.items, &OperationItem::deletionBegun);
    };
    if (settles) {
        // The items of all held records go in one call, before the first repair, so repairItem
        // finds each one either finished or back in files/.
        std::vector<OperationItem> items;
        for (const OperationRecord& record : settled->value) {
            if (isHeld(record)) {
                items.insert(items.end(), record.items.begin(), record.items.end());
            }
        }
        probe.settleDeletionFolders(items);
    }
    for (const OperationRecord& record : settled->value) {
        if (!isHeld(record)) {
            continue;
        }
        if (waitsForSettling(record)) {
            result.unsettled.push_back(record.id);
            continue;
        }
        OperationRecord repaired = repairedAfterInterruption(record, now, probe);
        // A failed save does not stop the loop. The record then appears in both unsaved and
        // repaired, and its tidying on the disk has already been done.
        if (auto saved = store.saveOperation(repaired); !saved) {
            result.unsaved.emplace_back(repaired.id, saved.error());
        }
        result.repaired.push_back(std::move(repaired));
    }
    return result;
}

} // namespace korvane
