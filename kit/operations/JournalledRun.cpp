/*
 * Carries one removal from its first journal write to its final status, keeping the record in
 * memory and the stored one in step. Every change passes through persist(), which keeps a write
 * error apart from the record, so the record's own failure still tells why the removal ended.
 * perform() runs the remover's callbacks between those writes, and each of its paths ends in
 * finish(), which settles the items before the last write.
 */
#include "operations/JournalledRun.h"

#include "operations/OperationError.h"
#include "support/EnumText.h"
#include "support/Localized.h"
#include "support/Log.h"

namespace korvane {

JournalledRun::JournalledRun(OperationRecord record, OperationJournal& journal, const Clock& clock)
    : m_record(std::move(record))
    , m_journal(journal)
    , m_clock(clock)
{
}

bool JournalledRun::persist()
{
    m_record.updatedAt = m_clock.now();
    const auto saved = m_journal.saveOperation(m_record);
    if (saved) {
        m_persistenceFailure.reset();
        return true;
    }
    const OperationError error = OperationError::of(saved.error());
    m_persistenceFailure = OperationFailure{
        OperationFailureKind::journalUnavailable, error.domain, error.code,
        localized("Korvane couldn't save this operation to its history: %@",
                  "Shown when an operation record could not be written; the database's reason "
                  "follows",
                  {error.description}),
        localized("The list of affected items is shown here; note it before closing this window.",
                  "Recovery suggestion when an operation could not be saved to the history")};
    return false;
}

void JournalledRun::finish(Status status, std::optional<OperationFailure> failure)
{
    // Items that already have an outcome keep it: with three items and a stop after the second,
    // only the third changes to notAttempted.
    for (OperationItem& item : m_record.items) {
        if (item.state == OperationItem::State::pending) {
            item.state = OperationItem::State::notAttempted;
        }
    }
    m_record.status = status;
    m_record.failure = std::move(failure);
    m_record.completedAt = m_clock.now();
    // The result of the second try is not returned; callers learn of it from persistenceFailure().
    // That try dates updatedAt anew, so it can be later than completedAt.
    if (!persist()) {
        persist();
    }
}

void JournalledRun::finishCancelledBeforeMoving()
{
    finish(Status::cancelled,
           OperationFailure::own(8, OperationFailureKind::cancelled,
                                 localized("The uninstall was cancelled before anything moved.",
                                           "Why an uninstall stopped")));
    // Logged after finish(), so that "recorded" tells how the final write went.
    logUninstallOutcome(m_record, m_persistenceFailure);
}

void JournalledRun::perform(const Steps& steps)
{
    if (!persist()) {
        finish(Status::failed, steps.unrecorded);
        return;
    }
    if (steps.check) {
        if (auto refusal = steps.check(m_record)) {
            finish(Status::failed, std::move(refusal));
            return;
        }
    }
    // Written before the first move, so a stored record still at preparing means that no item was
    // moved here.
    m_record.status = Status::committing;
    if (!persist()) {
        finish(Status::failed, steps.uncommitted);
        return;
    }
    for (OperationItem& item : m_record.items) {
        const AfterMove next = steps.move(item);
        // The write stands first in the condition because a move that asks to stop must still have
        // its item's outcome saved.
        if (!persist() || next == AfterMove::stop) {
            break;
        }
    }
    // Runs after an early break too, with unreached items still pending and persistenceFailure()
    // still holding the write error that ended the loop.
    Ending ending = steps.close(*this);
    finish(ending.status, std::move(ending.failure));
}

void JournalledRun::logUninstallOutcome(const OperationRecord& record,
                                        const std::optional<OperationFailure>& persistenceFailure)
{
    static const Logger log("uninstall");
    const std::string id = record.id.text();
    const bool recorded = !persistenceFailure.has_value();
    if (record.status == Status::succeeded) {
        log.info("Uninstall {} finished: status={}, moved={}, items={}, recorded={}", id,
                 rawValue(record.status), record.movedItemCount(), record.items.size(), recorded);
    } else {
        log.error("Uninstall {} finished: status={}, moved={}, items={}, recorded={}", id,
                  rawValue(record.status), record.movedItemCount(), record.items.size(), recorded);
    }
    if (record.failure) {
        log.error("Uninstall {} reason: kind={}, domain={}, code={}", id,
                  rawValue(record.failure->kind), record.failure->domain, record.failure->code);
    }
    // Item failures are logged whatever the status, since a succeeded record may hold some as
    // well.
    for (const OperationItem& item : record.items) {
        if (item.failure) {
            log.error("Uninstall item state={}, kind={}, code={}, path={}", rawValue(item.state),
                      rawValue(item.failure->kind), item.failure->code,
                      privateText(item.originalPath));
        }
    }
}

} // namespace korvane
