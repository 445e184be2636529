#pragma once

// Put back: moves the items of a finished operation from the Trash to where
// they were, when the user asks for it on the history pages.
//
// Each item in the Trash (movedToTrash, rollbackFailed) is tried in record
// order; every problem stays on its item:
//   - no trashPath: code 20, the item stays as it is;
//   - nothing at trashPath, or something other than the item that moved
//     there (its movedIdentity, when the record kept one; the Trash may have
//     been emptied and another item given the name since): goneFromTrash,
//     code 21;
//   - something at originalPath: restoreConflict, code 22; nothing is
//     overwritten, also when something appears there at the last moment;
//   - the move refused: the mapped error about the Trash place, with the
//     suggestion to drag it back by hand.
// The item is moved from directory descriptors: both folders are walked
// without following links, its identity read at its Trash place is the one
// the mover then requires, and the rename never replaces (SystemTrash).
//
// The record then reads restored when everything that ever moved is back
// (rolledBack or restored), partial when this call brought something back
// but not all, and keeps its status otherwise. updatedAt becomes `now`.
// Calling it again on a partial record tries only what is still in the Trash.
// Callers check canPutBack() first; it is not checked here.
//
// `triedItem`, when given, hears the record as it stands (status and
// updatedAt included) right after each item tried, so that the caller can
// record it as it goes. A stop requested through `stop` is honoured between
// items: the items not reached stay in the Trash as recorded.

#include "cleanup/TrashOperating.h"
#include "records/OperationRecord.h"
#include "support/Date.h"

#include <functional>
#include <memory>
#include <stop_token>

namespace korvane {

struct OperationRestorer {
    std::shared_ptr<const TrashOperating> trash;

    using TriedItem = std::function<void(const OperationRecord& sofar)>;

    OperationRecord restore(const OperationRecord& record, Date now, std::stop_token stop = {},
                            const TriedItem& triedItem = {}) const;

    // The status a record takes from its items once some may be back:
    // restored when everything that ever moved is back (rolledBack or
    // restored), partial when `broughtBack` but not all, `before` otherwise.
    static OperationRecord::Status statusAfter(const OperationRecord& record,
                                               OperationRecord::Status before, bool broughtBack);
};

} // namespace korvane
