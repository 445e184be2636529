#include "operations/LaunchRepair.h"

#include "support/Localized.h"

namespace korvane {

namespace {

using State = OperationItem::State;

State repairedState(const OperationItem& item, const PathLocator& locate)
{
    const auto atOriginal = [&] { return locate(item.originalPath); };
    const auto inTrash = [&] { return item.trashPath && locate(*item.trashPath); };
    switch (item.state) {
    case State::pending:
    case State::failed:
    case State::notAttempted:
        if (atOriginal()) {
            return item.state == State::failed ? State::failed : State::notAttempted;
        }
        return inTrash() ? State::movedToTrash : State::locationUnknown;
    case State::movedToTrash:
    case State::rollbackFailed:
        return atOriginal() && !inTrash() ? State::rolledBack : item.state;
    case State::rolledBack:
    case State::restored:
    case State::locationUnknown:
    case State::goneFromTrash:
    case State::permanentlyDeleted:
        break;
    }
    return item.state;
}

} // namespace

OperationRecord reconciledAfterInterruption(const OperationRecord& record, Date now,
                                            const PathLocator& locate)
{
    if (!OperationRecord::isInProgress(record.status)) {
        return record;
    }
    OperationRecord repaired = record;
    for (OperationItem& item : repaired.items) {
        item.state = repairedState(item, locate);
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

std::expected<LaunchRepair, DatabaseError>
repairInterruptedOperations(OperationStore& store, Date now, const PathLocator& locate)
{
    auto stored = store.operations();
    if (!stored) {
        return std::unexpected(stored.error());
    }
    LaunchRepair result;
    result.unreadable = std::move(stored->unreadable);
    for (const OperationRecord& record : stored->value) {
        if (!OperationRecord::isInProgress(record.status)) {
            continue;
        }
        OperationRecord repaired = reconciledAfterInterruption(record, now, locate);
        if (auto saved = store.saveOperation(repaired); !saved) {
            result.unsaved.emplace_back(repaired.id, saved.error());
        }
        result.repaired.push_back(std::move(repaired));
    }
    return result;
}

} // namespace korvane
