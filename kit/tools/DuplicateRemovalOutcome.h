#pragma once

// What a removal of duplicate copies or of large files did: per copy, and for
// the whole run with its journal.

#include "records/OperationFailure.h"
#include "records/OperationRecord.h"
#include "tools/DuplicateRemovalRejection.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What became of one selected copy. Identified by its original path.
struct DuplicateRemovalItemResult {
    std::string originalURL;
    std::optional<std::string> trashURL; // where it lies in the Trash, when moved there
    bool movedToTrash = false;
    bool permanentlyDeleted = false;
    std::optional<std::string> errorMessage; // why it was not removed, ready to show

    const std::string& id() const { return originalURL; }
    bool wasRemoved() const { return movedToTrash || permanentlyDeleted; }

    bool operator==(const DuplicateRemovalItemResult&) const = default;
};

struct DuplicateRemovalOutcome {
    std::vector<DuplicateRemovalItemResult> results;    // one per selected copy
    std::optional<DuplicateRemovalRejection> rejection; // why nothing was done

    // No rejection, at least one result, and every copy removed.
    bool succeeded() const;

    bool operator==(const DuplicateRemovalOutcome&) const = default;
};

// The result of one duplicate removal run.
struct DuplicateRemovalTransaction {
    OperationRecord record; // the journal, in its final state
    DuplicateRemovalOutcome outcome;
    std::optional<OperationFailure> persistenceFailure; // why the journal could not be saved

    bool operator==(const DuplicateRemovalTransaction&) const = default;
};

// The result of one large-file removal run; the per-file results are the
// record's items.
struct LargestFileRemovalTransaction {
    OperationRecord record;
    std::optional<LargestFileRemovalRejection> rejection;
    std::optional<OperationFailure> persistenceFailure;

    bool operator==(const LargestFileRemovalTransaction&) const = default;
};

} // namespace korvane
