// The Trash outcome (what Korvane moved to the Trash in the last 30 days and
// what became of it), deleting chosen items from the Trash for good, and the
// watch of the home Trash folder that keeps the outcome current (events while
// the model lives, or polling while a main window is shown).

#include "model/AppModel.h"
#include "model/StorageToolsModel.h"
#include "model/TrashOutcomeCheck.h"
#include "model/TrashOutcomeInputs.h"
#include "model/internal/LocalizedText.h"
#include "operations/RestoredElsewhere.h"
#include "records/OperationRecordTexts.h"
#include "removal/TrashDeletion.h"
#include "services/UserDefaults.h"
#include "support/Localized.h"
#include "system/AppLog.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <utility>

namespace korvane::app {

// --- The Trash outcome ---

QCoro::Task<> AppModel::refreshTrashOutcome()
{
    if (!m_isLoaded || m_loadError)
        co_return;
    TaskGuard guard(this);
    auto work = [inspector = m_services.volumeInspector,
                 url = m_services.volumeURL]() -> std::optional<VolumeStats> {
        if (!inspector)
            return std::nullopt;
        auto stats = inspector->stats(url);
        return stats ? std::optional(*stats) : std::nullopt;
    };
    auto fresh = co_await onWorkerThread(m_workerJobs, std::move(work));
    if (!guard.modelExists())
        co_return;
    const Date now = m_services.now();

    if (fresh && (!m_volumeReading || m_volumeReading->stats != *fresh))
        setVolumeReading(VolumeReading{*fresh, now});
    std::optional<TrashOutcomeInputs::StoredVolume> stored;
    if (m_volumeReading)
        stored = TrashOutcomeInputs::StoredVolume{m_volumeReading->stats, m_volumeReading->readAt};
    std::optional<TrashOutcomeInputs::StoredVolume> measured;
    if (m_latestScan && m_latestScan->volume)
        measured =
            TrashOutcomeInputs::StoredVolume{*m_latestScan->volume, m_latestScan->finishedAt};
    else if (!snapshots().empty())
        measured =
            TrashOutcomeInputs::StoredVolume{snapshots().back().volume, snapshots().back().date};
    const auto freeSpace =
        TrashOutcomeInputs::freeSpace(fresh, fresh ? std::nullopt : stored, measured);

    // Whether each moved item is still in the Trash is looked up on a
    // worker: a record may hold tens of thousands of them. The same job
    // follows every record with items in the Trash (but those an action is
    // working on): an item that left the Trash and is back at its former
    // place was put back outside Korvane, and the job records it so, so that
    // nothing counts it as freed.
    auto runs = TrashOutcomeInputs::runs(m_receipts, m_operations, now);
    std::vector<CleanupReceipt> receipts;
    std::ranges::copy_if(m_receipts, std::back_inserter(receipts), [&](const CleanupReceipt& r) {
        return !m_busyRecords.contains(r.id) && !r.isDemo &&
               std::ranges::any_of(r.paths, [](const ReceiptPath& path) {
                   return path.outcome == ReceiptPath::Outcome::movedToTrash && path.movedIdentity;
               });
    });
    std::vector<OperationRecord> operations;
    std::ranges::copy_if(m_operations, std::back_inserter(operations),
                         [&](const OperationRecord& r) {
                             return !m_busyRecords.contains(r.id) && !r.isDemo &&
                                    r.kind != OperationRecord::Kind::trashDeletion &&
                                    std::ranges::any_of(r.items, [](const OperationItem& item) {
                                        return item.isInTrash() && item.movedIdentity;
                                    });
                         });
    struct Looked {
        std::map<std::string, TrashItemPresence> presence;
        std::vector<CleanupReceipt> receipts; // put back outside Korvane
        std::vector<OperationRecord> operations;
        std::vector<std::pair<std::string, DatabaseError>> unsaved; // a title, its write's error
        std::set<Uuid> unsavedIDs;
    };
    auto looking = [runs, context = m_services.pathContext, trash = m_services.trash,
                    service = m_storageTools->services().trashItemPresence,
                    receipts = std::move(receipts), operations = std::move(operations),
                    writeReceipt = receiptWriter(), writeOperation = operationWriter(), now] {
        // Each place in the Trash is looked at once.
        std::map<std::string, TrashItemPresence> seen;
        const auto presenceOf = [&](const std::string& path) {
            auto found = seen.find(path);
            if (found == seen.end())
                found =
                    seen.emplace(path, service ? service(path) : TrashItemPresence::unknown).first;
            return found->second;
        };
        Looked looked;
        looked.presence = TrashOutcomeInputs::presence(runs, context, presenceOf);
        for (const auto& receipt : receipts) {
            auto changed = RestoredElsewhere::followed(receipt, context, presenceOf,
                                                       RestoredElsewhere::lookAtPath,
                                                       RestoredElsewhere::removedFrom(trash));
            if (!changed)
                continue;
            if (auto saved = writeReceipt(*changed); !saved) {
                looked.unsaved.emplace_back(changed->actionTitle, saved.error());
                looked.unsavedIDs.insert(changed->id);
            }
            looked.receipts.push_back(std::move(*changed));
        }
        for (const auto& operation : operations) {
            auto changed = RestoredElsewhere::followed(operation, context, presenceOf,
                                                       RestoredElsewhere::lookAtPath, now,
                                                       RestoredElsewhere::removedFrom(trash));
            if (!changed)
                continue;
            if (auto saved = writeOperation(*changed); !saved) {
                looked.unsaved.emplace_back(changed->subjectName, saved.error());
                looked.unsavedIDs.insert(changed->id);
            }
            looked.operations.push_back(std::move(*changed));
        }
        return looked;
    };
    auto looked = co_await onWorkerThread(m_workerJobs, std::move(looking));
    if (!guard.modelExists())
        co_return;
    const auto& presence = looked.presence;
    if (followPutBackElsewhere(looked.receipts, looked.operations, looked.unsavedIDs))
        runs = TrashOutcomeInputs::runs(m_receipts, m_operations, now);
    for (const auto& [title, error] : looked.unsaved)
        noteFailedSave("the put-back result for " + title,
                       internal::localizedText(
                           "Korvane couldn't save or read the put-back result for %@. The items "
                           "were handled, but the record still shows the earlier state after "
                           "Korvane quits.",
                           "When a put-back cleanup record could not be saved; the action", title),
                       error);
    const TrashOutcomeMemory memory =
        m_trashMemory ? *m_trashMemory : TrashOutcomeMemory::load(*m_preferenceDefaults);
    const bool needsFullDiskAccess = m_permissions.fullDiskAccess != PermissionStatus::granted;
    auto check =
        TrashOutcomeCheck::refresh(runs, presence, freeSpace, memory, needsFullDiskAccess, now);

    if (check.memory.acknowledged != memory.acknowledged ||
        check.memory.watched != memory.watched || check.memory.hasSeeded != memory.hasSeeded) {
        if (auto saved = check.memory.save(*m_preferenceDefaults); !saved)
            cleanupLog().warning("Saving the Trash outcome failed: {}",
                                 saved.error().description());
    }
    m_trashMemory = check.memory;
    m_unshownTrashResult = check.resultRecords;
    assign(m_trashRunOutcomes, std::move(check.runs), &AppModel::trashRunOutcomesChanged);
    assign(m_trashLine, std::move(check.line), &AppModel::trashLineChanged);
}

bool AppModel::followPutBackElsewhere(const std::vector<CleanupReceipt>& receipts,
                                      const std::vector<OperationRecord>& operations,
                                      const std::set<Uuid>& unsaved)
{
    if (receipts.empty() && operations.empty())
        return false;
    if (!receipts.empty()) {
        auto list = m_receipts;
        auto unsavedList = m_unsavedReceipts;
        for (const auto& receipt : receipts) {
            auto listed = std::ranges::find(list, receipt.id, &CleanupReceipt::id);
            if (listed != list.end())
                *listed = receipt;
            if (unsaved.contains(receipt.id)) {
                std::erase_if(unsavedList,
                              [&](const CleanupReceipt& entry) { return entry.id == receipt.id; });
                unsavedList.push_back(receipt);
            }
        }
        setUnsavedReceipts(std::move(unsavedList));
        setReceipts(std::move(list));
    }
    if (!operations.empty()) {
        auto list = m_operations;
        for (const auto& operation : operations) {
            auto listed = std::ranges::find(list, operation.id, &OperationRecord::id);
            if (listed != list.end())
                *listed = operation;
            if (unsaved.contains(operation.id))
                rememberUnsavedOperation(operation);
        }
        setOperations(std::move(list));
        rebuildEvents();
    }
    return true;
}

QCoro::Task<> AppModel::refreshTrashAndWait()
{
    trashRefresh().request();
    co_await trashRefresh().waitUntilIdle();
}

void AppModel::acknowledgeTrashOutcome()
{
    if (!m_trashLine || m_trashLine->kind != TrashLine::Kind::leftTheTrash ||
        m_unshownTrashResult.empty() || !m_trashMemory)
        return;
    TrashOutcomeMemory memory = *m_trashMemory;
    for (const auto& [id, date] : m_unshownTrashResult)
        memory.acknowledged.emplace(id, date); // an earlier acknowledgement keeps its date
    memory.shownResultBytes = m_trashLine->movedBytes;
    if (auto saved = memory.save(*m_preferenceDefaults); !saved)
        cleanupLog().warning("Saving the Trash outcome failed: {}", saved.error().description());
    m_trashMemory = std::move(memory);
    m_unshownTrashResult.clear();
}

// --- Deleting from the Trash ---

void AppModel::openTrash()
{
    if (m_services.isDemo) {
        showToast(localized("Demo Mode does not open your real Trash.",
                            "Toast when the Trash is to be opened in Demo Mode"));
        return;
    }
    if (m_storageTools->showTrash)
        m_storageTools->showTrash();
}

void AppModel::setTrashDeletion(const TrashDeletionState& state,
                                const std::vector<TrashedItem>& items)
{
    // The storage tools' removals whose items these are show the state too.
    std::set<Uuid> operationIDs;
    for (const TrashedItem& item : items)
        if (item.operationID)
            operationIDs.insert(*item.operationID);
    if (!operationIDs.empty())
        m_storageTools->noteTrashedItemsDeleted(state, operationIDs);

    if (!m_cleanupFlow)
        return;
    const bool holdsOne =
        std::ranges::any_of(m_cleanupFlow->trashedItems, [&](const TrashedItem& shown) {
            return std::ranges::any_of(
                items, [&](const TrashedItem& item) { return item.trashURL == shown.trashURL; });
        });
    if (!holdsOne)
        return;
    auto flow = *m_cleanupFlow;
    flow.trashDeletion = state;
    setCleanupFlow(std::move(flow));
}

namespace {

// The records of one kind that moved the items (receipts or removal
// records), as a deletion keeps them while it runs: each batch's answers
// change them, and the changed ones are written at once by `write`, the
// history's writer of a record's later state. What could not be written is
// kept with its error, until a later write of the same record succeeds.
template <class Record> struct OriginRecords {
    std::vector<Record> records;
    std::function<std::expected<void, DatabaseError>(const Record&)> write;
    std::vector<Record> changed;                    // the latest state of each one changed
    std::map<Uuid, DatabaseError> unsaved;          // by id: its latest write failed

    void take(std::vector<Record> fresh)
    {
        for (Record& record : fresh) {
            if (auto saved = write(record); !saved)
                unsaved.insert_or_assign(record.id, saved.error());
            else
                unsaved.erase(record.id);
            if (auto kept = std::ranges::find(records, record.id, &Record::id);
                kept != records.end())
                *kept = record;
            if (auto listed = std::ranges::find(changed, record.id, &Record::id);
                listed != changed.end())
                *listed = std::move(record);
            else
                changed.push_back(std::move(record));
        }
    }
};

} // namespace

QCoro::Task<TrashDeletionAnswer> AppModel::deleteFromTrash(std::vector<TrashedItem> items)
{
    if (items.empty())
        co_return TrashDeletionAnswer{};
    TaskGuard guard(this);
    // The records that moved the items are held for the whole deletion, as
    // a put back holds its record: no other action on them (a put back, a
    // check, the Trash's follow-up) writes them meanwhile, and the deletion
    // starts from what they are once held. One already held by an action
    // under way leaves the items alone.
    std::set<Uuid> origins;
    for (const TrashedItem& item : items) {
        if (item.receiptID)
            origins.insert(*item.receiptID);
        if (item.operationID)
            origins.insert(*item.operationID);
    }
    std::vector<Uuid> held;
    const auto release = qScopeGuard([this, weak = QPointer<AppModel>(this), &held] {
        if (weak)
            for (const Uuid& id : held)
                endRecordAction(id);
    });
    for (const Uuid& id : origins) {
        if (!beginRecordAction(id)) {
            const std::string problem = localized(
                "Korvane is still working on the record of these items. Delete them from the "
                "Trash once it has finished.",
                "When items cannot be deleted from the Trash while another action changes their "
                "record");
            setErrorMessage(problem);
            co_return TrashDeletionAnswer{0, {problem}};
        }
        held.push_back(id);
    }
    setTrashDeletion(TrashDeletionState{TrashDeletionState::Phase::running, 0, {}}, items);

    auto record =
        TrashDeletion::makeRecord(items, TrashDeletion::recordName(items, m_receipts, m_operations),
                                  m_services.now(), m_services.isDemo);
    // Only the records that moved these items go to the job.
    std::vector<CleanupReceipt> receipts;
    std::ranges::copy_if(m_receipts, std::back_inserter(receipts), [&](const CleanupReceipt& r) {
        return origins.contains(r.id);
    });
    std::vector<OperationRecord> operations;
    std::ranges::copy_if(m_operations, std::back_inserter(operations),
                         [&](const OperationRecord& r) { return origins.contains(r.id); });
    // In Demo Mode the storage tools' deleter empties the demo world's
    // simulated Trash of what it deleted. The job records as it goes: the
    // deletion's record before each batch of items, and the receipts and
    // records that moved the items after it, so that a quit (which stops the
    // deletion between two items) or a stop leaves none of them saying its
    // items are in the Trash when they are gone.
    struct Deleted {
        TrashDeletion::Run run;
        OriginRecords<CleanupReceipt> receipts;
        OriginRecords<OperationRecord> operations;
    };
    auto work = [store = m_stores.operations, remove = m_storageTools->services().deleteFromTrash,
                 now = m_services.now, record, items,
                 receipts = OriginRecords<CleanupReceipt>{std::move(receipts), receiptWriter()},
                 operations =
                     OriginRecords<OperationRecord>{std::move(operations), operationWriter()},
                 stop = m_lifetime.source.get_token()]() mutable {
        const auto recordAnswers = [&](std::span<const TrashedItemResult> batch) {
            auto changed = TrashDeletion::changedRecords({batch.begin(), batch.end()},
                                                         receipts.records, operations.records,
                                                         now());
            receipts.take(std::move(changed.receipts));
            operations.take(std::move(changed.operations));
        };
        Deleted deleted;
        deleted.run = TrashDeletion::run(record, items, remove, *store, now, stop, recordAnswers);
        deleted.receipts = std::move(receipts);
        deleted.operations = std::move(operations);
        return deleted;
    };
    auto deleted = co_await onWorkerThread(m_workerJobs, std::move(work));
    if (!guard.modelExists())
        co_return TrashDeletionAnswer{};
    auto& ran = deleted.run;
    if (ran.unrecorded) {
        noteFailedSave(
            "the Trash deletion",
            localized("Korvane couldn't save or read the Trash deletion. Nothing was deleted.",
                      "When the record of a deletion from the Trash could not be saved first"),
            *ran.unrecorded);
        TrashDeletionAnswer answer{0, {TrashDeletion::nothingDeletedProblem()}};
        setTrashDeletion(TrashDeletionState{TrashDeletionState::Phase::done, 0, answer.problems},
                         items);
        co_return answer;
    }
    auto& finished = ran.finished;
    if (ran.unsaved) {
        noteFailedSave("the Trash deletion result",
                       localized("Korvane couldn't save or read the Trash deletion result. Cleanup "
                                 "History shows the result until Korvane quits.",
                                 "When the result of a deletion from the Trash could not be saved"),
                       *ran.unsaved);
        rememberUnsavedOperation(finished.record);
    }
    // A record whose new state could not be stored is shown in that state
    // until Korvane quits.
    if (!deleted.receipts.unsaved.empty()) {
        auto unsavedList = m_unsavedReceipts;
        for (const CleanupReceipt& receipt : deleted.receipts.changed) {
            const auto failed = deleted.receipts.unsaved.find(receipt.id);
            if (failed == deleted.receipts.unsaved.end())
                continue;
            noteFailedSave("the record for " + receipt.actionTitle,
                           internal::localizedText(
                               "Korvane couldn't save or read the record for %@. The record "
                               "still says its items are in the Trash.",
                               "When a cleanup record could not learn that its items were "
                               "deleted from the Trash; the action",
                               receipt.actionTitle),
                           failed->second);
            std::erase_if(unsavedList,
                          [&](const CleanupReceipt& entry) { return entry.id == receipt.id; });
            unsavedList.push_back(receipt);
        }
        setUnsavedReceipts(std::move(unsavedList));
    }
    for (const OperationRecord& operation : deleted.operations.changed) {
        const auto failed = deleted.operations.unsaved.find(operation.id);
        if (failed == deleted.operations.unsaved.end())
            continue;
        const std::string name = korvane::title(operation);
        noteFailedSave(
            "the record for " + name,
            internal::localizedText("Korvane couldn't save or read the record for %@. The record "
                                    "still says its items are in the Trash.",
                                    "When a removal record could not learn that its items were "
                                    "deleted from the Trash; the record's title",
                                    name),
            failed->second);
        rememberUnsavedOperation(operation);
    }
    if (!deleted.receipts.changed.empty()) {
        co_await reloadReceipts();
        if (!guard.modelExists())
            co_return TrashDeletionAnswer{};
    }
    co_await reloadOperations(finished.record);
    if (!guard.modelExists())
        co_return TrashDeletionAnswer{};

    TrashDeletionAnswer answer{finished.deletedBytes, finished.problems, finished.gone,
                               finished.deletedBytesEstimated};
    setTrashDeletion(TrashDeletionState{TrashDeletionState::Phase::done, answer.deletedBytes,
                                        answer.problems, answer.gone, answer.deletedBytesEstimated},
                     items);
    if (finished.somethingLeft)
        co_await runVerificationScan();
    co_return answer;
}

// --- The watch of the Trash folder ---

void AppModel::setTrashWatchTiming(std::chrono::milliseconds settle, std::chrono::milliseconds poll)
{
    m_trashSettle = settle;
    m_trashPoll = poll;
}

void AppModel::startTrashWatch()
{
    if (m_services.isDemo)
        return;
    const std::string folder = m_storageTools->services().homeTrashURL;
    setTrashWatchUsesEvents(m_trashEventsAvailable && m_trashEventsAvailable(folder));
    if (m_trashWatchUsesEvents || (m_isMainWindowOpen && m_isMainWindowOpen()))
        startPollingOrEventWatch();
    else
        m_trashWatch.cancel();
}

void AppModel::startPollingOrEventWatch()
{
    auto monitor =
        std::make_unique<TrashChangeMonitor>(m_storageTools->services().homeTrashURL, m_trashPoll);
    // A change waits m_trashSettle before it asks for a refresh; changes
    // during the wait leave one more request for after it. So a burst asks
    // at most twice, and the refresh itself folds requests made while it runs.
    // The timer belongs to the monitor: a wait ends with its watch.
    auto* settle = new QTimer(monitor.get());
    settle->setSingleShot(true);
    settle->setInterval(m_trashSettle);
    auto pending = std::make_shared<bool>(false);
    connect(monitor.get(), &TrashChangeMonitor::changed, settle, [settle, pending] {
        if (settle->isActive())
            *pending = true;
        else
            settle->start();
    });
    connect(settle, &QTimer::timeout, this, [this, settle, pending] {
        trashRefresh().request();
        // The Trash page, when it was measured or is shown, follows a Trash
        // changed outside Korvane too.
        m_storageTools->refreshTrash();
        if (std::exchange(*pending, false))
            settle->start();
    });
    m_trashWatch.start(std::move(monitor)); // ends the earlier watch, starts this one
}

void AppModel::stopTrashWatch()
{
    m_trashWatch.cancel();
}

void AppModel::updateTrashWatch(bool isOpen)
{
    if (!m_isLoaded || m_isShutDown || m_services.isDemo || m_trashWatchUsesEvents)
        return;
    if (!isOpen) {
        m_trashWatch.cancel();
        return;
    }
    if (m_trashWatch.monitor())
        return;
    startTrashWatch();
    ModelTask::start([model = QPointer<AppModel>(this)](std::stop_token) -> QCoro::Task<> {
        if (model)
            co_await model->refreshTrashAndWait();
    });
}

} // namespace korvane::app
