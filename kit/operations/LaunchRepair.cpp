#include "operations/LaunchRepair.h"

#include "helper-core/TrashMover.h"
#include "support/Localized.h"

#include <sys/stat.h>

namespace korvane {

namespace {

using State = OperationItem::State;

State repairedState(const OperationItem& item, const InterruptionProbe& probe)
{
    const auto holdsItem = [&](const std::string& path) {
        const std::optional<ItemIdentity> found = probe.identityAt(path);
        if (!found) {
            return false;
        }
        return !probe.comparesIdentities || !item.movedIdentity || *found == *item.movedIdentity;
    };
    const auto atOriginal = [&] { return holdsItem(item.originalPath); };
    const auto inTrash = [&] { return item.trashPath && holdsItem(*item.trashPath); };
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

InterruptionProbe InterruptionProbe::live(std::shared_ptr<const TrashMover> mover)
{
    InterruptionProbe probe;
    probe.identityAt = [](const std::string& path) -> std::optional<ItemIdentity> {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) {
            return std::nullopt;
        }
        return ItemIdentity{static_cast<std::int64_t>(status.st_dev), status.st_ino};
    };
    if (mover) {
        probe.removeUnusedRecords = [mover](std::span<const std::string> paths) {
            mover->removeUnusedRecords(paths);
        };
    }
    return probe;
}

InterruptionProbe InterruptionProbe::locating(PathLocator locate)
{
    InterruptionProbe probe;
    probe.comparesIdentities = false;
    probe.identityAt = [locate = std::move(locate)](const std::string& path) {
        return locate(path) ? std::optional(ItemIdentity{}) : std::nullopt;
    };
    return probe;
}

OperationRecord reconciledAfterInterruption(const OperationRecord& record, Date now,
                                            const InterruptionProbe& probe)
{
    if (!OperationRecord::isInProgress(record.status)) {
        return record;
    }
    OperationRecord repaired = record;
    for (OperationItem& item : repaired.items) {
        item.state = repairedState(item, probe);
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
    if (repaired.status != record.status && probe.removeUnusedRecords) {
        std::vector<std::string> unmoved;
        for (const OperationItem& item : repaired.items) {
            if (item.state == State::notAttempted || item.state == State::failed) {
                unmoved.push_back(item.originalPath);
            }
        }
        if (!unmoved.empty()) {
            probe.removeUnusedRecords(unmoved);
        }
    }
    return repaired;
}

std::expected<LaunchRepair, DatabaseError>
repairInterruptedOperations(OperationStore& store, Date now, const PathLocator& locate)
{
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
    for (const OperationRecord& record : stored->value) {
        if (!OperationRecord::isInProgress(record.status)) {
            continue;
        }
        OperationRecord repaired = repairedAfterInterruption(record, now, probe);
        if (auto saved = store.saveOperation(repaired); !saved) {
            result.unsaved.emplace_back(repaired.id, saved.error());
        }
        result.repaired.push_back(std::move(repaired));
    }
    return result;
}

} // namespace korvane
