#pragma once

// The repair made when Korvane starts: a record that the history still holds
// as in progress (preparing, committing, rollingBack) belongs to a removal
// that never finished because the program quit. It is repaired to
// interrupted after finding out where each item now is. Nothing is moved;
// only whether something exists at a path is read.

#include "records/OperationRecord.h"
#include "store/OperationStore.h"
#include "support/Date.h"

#include <expected>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

// Whether anything is at a path (the application's test reads its status
// without following a final symbolic link).
using PathLocator = std::function<bool(const std::string& path)>;

// A record not in progress comes back unchanged. Otherwise, for each item,
// with A = something is at its originalPath and T = it has a trashPath and
// something is there:
//   pending, notAttempted       A           -> notAttempted
//   failed                      A           -> failed
//   pending, failed, notAttempted  not A, T -> movedToTrash
//   pending, failed, notAttempted  not A, not T -> locationUnknown
//   movedToTrash, rollbackFailed   A, not T -> rolledBack
//   any other case                          -> unchanged
// (item failures and Trash paths stay). The status becomes interrupted; a
// failure the record had is kept, else it gets the interruption failure
// (code 1). updatedAt and completedAt become `now`.
OperationRecord reconciledAfterInterruption(const OperationRecord& record, Date now,
                                            const PathLocator& locate);

struct LaunchRepair {
    std::vector<OperationRecord> repaired;               // as written back (or not: see unsaved)
    std::vector<UnreadableRecord> unreadable;            // rows of the history left out
    std::vector<std::pair<Uuid, DatabaseError>> unsaved; // repaired, but the write failed
};

// Reads the stored operations, repairs every one still in progress and writes
// it back. A row that does not decode is reported and does not stop the
// others; a failed write is reported with its record's id. Fails only when
// the operations cannot be read at all.
std::expected<LaunchRepair, DatabaseError>
repairInterruptedOperations(OperationStore& store, Date now, const PathLocator& locate);

} // namespace korvane
