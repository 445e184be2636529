#pragma once

// The two steps that the duplicate and large-file removers share: moving a
// checked file to the Trash, and deleting a staged Trash item for good. Both
// act from directory descriptors on the item that still matches the snapshot
// taken at its check; anything else at the name is left alone.

#include "cleanup/TrashOperating.h"
#include "operations/JournalledRun.h"
#include "records/OperationFailure.h"
#include "removal/ItemDeletion.h"
#include "tools/FileSnapshot.h"

#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace korvane::internal {

// The item at the name is no longer the one checked (or is gone).
struct ItemChanged {};

// Moves the item at `path` to the Trash when it still meets `expected`: its
// folder (links resolved once) is opened without following links, the item
// examined there, and the Trash service moves it only with that folder and
// identity. Its place in the Trash, none when the Trash reported none. A
// refusal is mapped for the item, as an application when
// `isApplicationBundle`. `beforeMove` hears the place the item is about to
// take, right before it moves; false leaves it where it is.
std::expected<std::optional<std::string>, std::variant<ItemChanged, OperationFailure>>
moveFileToTrash(const TrashOperating& trash, const std::string& path,
                const ItemExpectation& expected, bool isApplicationBundle = false,
                const TrashOperating::BeforeMove& beforeMove = {});

// The write-ahead of one item's move: right before the item moves, its record
// gets the place it is about to take in the Trash and the identity it has
// (state still pending), and the run's record is written; the move goes ahead
// only when that write succeeded. A run killed between the move and the next
// write then leaves a record from which the launch repair finds the item in
// the Trash. Use forget() when the move did not happen.
struct MoveWriteAhead {
    JournalledRun& run;
    OperationItem& item;
    ItemIdentity identity;

    TrashOperating::BeforeMove announce()
    {
        return [this](const std::string& trashPath) {
            item.trashPath = trashPath;
            item.movedIdentity = identity;
            return run.persist();
        };
    }
    void forget()
    {
        item.trashPath.reset();
        item.movedIdentity.reset();
    }
};

// How deleting one staged item for good ended.
enum class StagedDeletion {
    deleted,    // permanentlyDeleted, and the record written
    refused,    // not deleted, or only part of it (partlyDeleted): item.failure says why
    unrecorded, // a write of the record failed: stop (run.persistenceFailure())
};

// Deletes the staged Trash item of `item` (at its trashPath, which must
// still meet `staged`) for good, with its Trash record, under the run's
// record: the intent to delete (deletionBegun) is written first, and the
// deletion goes ahead only when that write succeeded, so a run killed at any
// instant leaves a record the launch repair settles from what is on the
// disk. Then the item becomes permanentlyDeleted and the record is written.
// A staged item found changed or gone keeps its state and takes
// `stagedChanged`; a mount at it or inside it refuses it whole (nothing
// deleted); a deletion that stopped part way leaves it partlyDeleted with
// the reason.
StagedDeletion deleteStagedItem(JournalledRun& run, OperationItem& item,
                                const FileSnapshot& staged, bool isApplicationBundle,
                                const OperationFailure& stagedChanged);

// Deletes every staged item of the run's record for good, in order, once all
// reached the Trash: an item without a Trash place takes `noTrashPlace`, one
// whose staged snapshot (by item id) is missing takes `stagedChanged`, and
// each is deleted by deleteStagedItem; a refusal stops the deletions and
// leaves the rest in the Trash. `refusal`, when given, is asked right before
// each deletion with the staged item's snapshot; a failure it gives stops
// the deletions the same way. A failed write stops too.
using StagedDeletionCheck =
    std::function<std::optional<OperationFailure>(const FileSnapshot& staged)>;
void deleteStagedItems(JournalledRun& run, const std::map<std::string, FileSnapshot>& staged,
                       const OperationFailure& noTrashPlace, const OperationFailure& stagedChanged,
                       const StagedDeletionCheck& refusal = {});

std::string parentPath(const std::string& path);

} // namespace korvane::internal
