#pragma once

// The operation record of one running removal, with the journal it is written
// to and the clock that dates it. Nothing is removed without it: the record is
// written before anything is checked or moved, after every item, and when the
// removal finishes, so that a quit at any moment leaves a record that says how
// far the removal got (the launch repair settles it, LaunchRepair.h).
//
// perform() is the order of writes every remover keeps:
//   1. write the record as built (status preparing, every item pending); when
//      that fails, finish as failed with `unrecorded`: nothing is checked or
//      moved, and every item ends notAttempted;
//   2. check the request; a refusal finishes as failed with its failure;
//   3. set committing and write; when that fails, finish as failed with
//      `uncommitted` before anything moves;
//   4. move the items in record order, writing the record after each; a
//      failed write, or a move that asks to stop, ends the moves (items not
//      reached stay pending);
//   5. close: the remover's last work and its final status and failure;
//   6. finish with them (the final write is tried twice).
// The uninstaller, which puts moved items back when something fails, drives
// persist() and finish() itself in the same order.
//
// A failed write never stops a removal by itself: the record in memory stays
// complete and the remover decides. persistenceFailure() describes the latest
// write only; a later successful write clears it.
//
// Belongs to the one thread of its removal; the journal and clock must outlive
// it.

#include "records/OperationFailure.h"
#include "records/OperationRecord.h"
#include "store/OperationJournal.h"
#include "support/Clock.h"

#include <functional>
#include <optional>

namespace korvane {

class JournalledRun {
public:
    using Status = OperationRecord::Status;

    enum class AfterMove { goOn, stop };

    struct Ending {
        Status status = Status::failed;
        std::optional<OperationFailure> failure;
    };

    struct Steps {
        // The record's failure when its first write fails.
        OperationFailure unrecorded;
        // The record's failure when the write of `committing` fails.
        OperationFailure uncommitted;
        // Checks the request while nothing has moved; a refusal gives the
        // record's failure. May be empty.
        std::function<std::optional<OperationFailure>(const OperationRecord&)> check;
        // Moves one item and records on it the outcome: state, trashPath,
        // movedIdentity, failure. The record is written after it either way.
        // Required, like close.
        std::function<AfterMove(OperationItem&)> move;
        // After the moves: whatever the remover does next (it may change and
        // persist() the record), then the final status and failure. Sees
        // through persistenceFailure() whether a write stopped the moves.
        std::function<Ending(JournalledRun&)> close;
    };

    JournalledRun(OperationRecord record, OperationJournal& journal, const Clock& clock);

    OperationRecord& record() { return m_record; }
    const OperationRecord& record() const { return m_record; }
    // The failure of the latest write: kind journalUnavailable, the database
    // error's domain and code, "Korvane couldn't save this operation to its
    // history: <error>"; none after a write that succeeded.
    const std::optional<OperationFailure>& persistenceFailure() const
    {
        return m_persistenceFailure;
    }

    // Dates the record (updatedAt, also when the write then fails) and writes
    // it; whether the write succeeded.
    bool persist();

    // Items still pending become notAttempted; the record takes `status`,
    // `failure` (replacing any earlier one, none clears it) and completedAt;
    // then it is written, and written once more when that fails.
    void finish(Status status, std::optional<OperationFailure> failure);

    // Finishes an uninstall that the user cancelled before anything moved
    // (cancelled, code 8), and logs its outcome.
    void finishCancelledBeforeMoving();

    // The whole removal in the order of writes above.
    void perform(const Steps& steps);

    // The outcome of an uninstall in the log's "uninstall" category: one entry
    // with its status and counts (info when it succeeded, error otherwise),
    // one with the record's failure, one per item failure (the path private).
    static void logUninstallOutcome(const OperationRecord& record,
                                    const std::optional<OperationFailure>& persistenceFailure);

private:
    OperationRecord m_record;
    OperationJournal& m_journal;
    const Clock& m_clock;
    std::optional<OperationFailure> m_persistenceFailure;
};

} // namespace korvane
