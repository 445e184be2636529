// Verifying, putting back and deleting records, and erasing the history.

#include "cleanup/SystemTrash.h"
#include "model/AppModel.h"
#include "model/DrivesModel.h"
#include "model/StorageToolsModel.h"
#include "model/internal/LocalizedText.h"
#include "operations/OperationRestorer.h"
#include "operations/RecordPutBack.h"
#include "operations/RestoredElsewhere.h"
#include "paths/PathText.h"
#include "support/EnumText.h"
#include "support/Localized.h"
#include "support/Log.h"

#include <QScopeGuard>
#include <algorithm>
#include <sys/stat.h>

namespace korvane::app {

namespace {

void replaceUnsaved(std::vector<CleanupReceipt>& unsaved, const CleanupReceipt& receipt)
{
    std::erase_if(unsaved, [&](const CleanupReceipt& entry) { return entry.id == receipt.id; });
    unsaved.push_back(receipt);
}

std::string joinedLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

// A put back records its items every this many moved back, besides once at
// its end: a stop in between leaves at most these few to be told apart by
// the Trash's follow-up.
constexpr std::size_t recordedPutBackBatch = 64;

// What a put back hears after each item moved back: the record as it stands,
// written every recordedPutBackBatch items through `write`. A failure here is
// reported by the job's final write.
template <typename Record, typename Write>
std::function<void(const Record&)> recordedAsItGoes(Write write)
{
    return [write = std::move(write), sinceWrite = std::size_t{0}](const Record& sofar) mutable {
        if (++sinceWrite < recordedPutBackBatch)
            return;
        sinceWrite = 0;
        (void)write(sofar);
    };
}

// Whether the Trash still holds an item, unknown without the Trash's reader.
std::function<TrashItemPresence(const std::string&)>
presenceOrUnknown(std::function<TrashItemPresence(const std::string&)> presence)
{
    return [presence = std::move(presence)](const std::string& path) {
        return presence ? presence(path) : TrashItemPresence::unknown;
    };
}

// Holds a record busy for the life of one action; frees it at the end,
// when the model still exists.
class RecordActionHold {
public:
    RecordActionHold(AppModel* model, Uuid id, std::function<void(const Uuid&)> end)
        : m_model(model)
        , m_id(id)
        , m_end(std::move(end))
    {
    }
    RecordActionHold(const RecordActionHold&) = delete;
    RecordActionHold& operator=(const RecordActionHold&) = delete;
    ~RecordActionHold()
    {
        if (m_model)
            m_end(m_id);
    }

private:
    QPointer<AppModel> m_model;
    Uuid m_id;
    std::function<void(const Uuid&)> m_end;
};

} // namespace

bool AppModel::beginRecordAction(const Uuid& id)
{
    if (m_deletingCleanupHistory || !m_busyRecords.insert(id).second)
        return false;
    emit busyRecordsChanged();
    return true;
}

void AppModel::endRecordAction(const Uuid& id)
{
    if (m_busyRecords.erase(id) > 0)
        emit busyRecordsChanged();
}

std::string AppModel::expandedPath(const std::string& path) const
{
    return m_services.pathContext.unabbreviate(path);
}

std::string AppModel::locationName(const std::string& path) const
{
    return m_storageTools->locationName(expandedPath(path));
}

bool AppModel::pathExists(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

QCoro::Task<> AppModel::verifyCleanup(CleanupReceipt receipt, bool quietly)
{
    if (!beginRecordAction(receipt.id))
        co_return;
    const RecordActionHold hold(this, receipt.id, [this](const Uuid& id) { endRecordAction(id); });
    TaskGuard guard(this);
    auto latestSnapshots = m_latestScan ? m_latestScan->localSnapshots : std::nullopt;
    const Date now = m_services.now();
    // Every item that went to the Trash must be checkable, or nothing is
    // marked as having left it. The look at each item runs on the worker
    // with the check itself: a receipt may hold tens of thousands of them.
    // A changed result is stored by the same job, so that a quit while the
    // check runs still leaves the record saying what was measured.
    struct Checked {
        bool checkable = false;
        std::size_t stillInTrash = 0;
        CleanupReceipt result;
        std::optional<DatabaseError> unsaved; // the changed result could not be stored
    };
    auto work = [verifier = m_services.verifier, receipt, latestSnapshots, now,
                 presence = m_storageTools->services().trashItemPresence,
                 context = m_services.pathContext, write = receiptWriter(),
                 trash = m_services.trash]() -> Checked {
        // What was put back outside Korvane is put back, not freed.
        const CleanupReceipt base =
            RestoredElsewhere::followed(receipt, context, presenceOrUnknown(presence),
                                        RestoredElsewhere::lookAtPath,
                                        RestoredElsewhere::removedFrom(trash))
                .value_or(receipt);
        for (const auto& path : base.paths) {
            if (path.outcome != ReceiptPath::Outcome::movedToTrash)
                continue;
            const bool checkable =
                path.trashPath && presence &&
                presence(context.unabbreviate(*path.trashPath)) != TrashItemPresence::unknown;
            if (!checkable)
                return {};
        }
        auto still = verifier.pathsStillInTrash(base);
        Checked checked{true, still.size(),
                        still.empty() && base.status != CleanupReceipt::Status::restored
                            ? verifier.verify(base, latestSnapshots, now)
                            : base,
                        std::nullopt};
        if (!(checked.result == receipt))
            if (auto saved = write(checked.result); !saved)
                checked.unsaved = saved.error();
        return checked;
    };
    auto checked = co_await onWorkerThread(m_workerJobs, std::move(work));
    if (!guard.modelExists())
        co_return;
    if (!checked.checkable) {
        if (!quietly)
            showToast(localized("Korvane can't check every item in the Trash. Nothing has been "
                                "marked as having left it.",
                                "Toast when a cleanup cannot be checked"));
        co_return;
    }
    const CleanupReceipt result = checked.result;
    const bool changed = !(result == receipt);
    const bool saved = !checked.unsaved;
    if (changed) {
        if (!saved) {
            noteFailedSave("the verification result for " + receipt.actionTitle,
                           internal::localizedText(
                               "Korvane couldn't save or read the verification result for %@. "
                               "The measured result is shown until Korvane quits.",
                               "When a verified cleanup record could not be saved; the action",
                               receipt.actionTitle),
                           *checked.unsaved);
            auto unsaved = m_unsavedReceipts;
            replaceUnsaved(unsaved, result);
            setUnsavedReceipts(std::move(unsaved));
        }
        co_await reloadReceipts();
        if (!guard.modelExists())
            co_return;
    }
    if (quietly)
        co_return;
    if (checked.stillInTrash > 0) {
        showToast(localizedPlural(
            "%lld item is still in the Trash. Empty the Trash, then check again.",
            "%lld items are still in the Trash. Empty the Trash, then check again.",
            static_cast<std::int64_t>(checked.stillInTrash),
            "Toast when a checked cleanup's items are still in the Trash; the count"));
        co_return;
    }
    if (!changed || !saved)
        co_return;
    // Items put back outside Korvane are back, not freed.
    if (result.status == CleanupReceipt::Status::restored)
        showToast(localized("Items were put back where they came from.",
                            "Toast after a cleanup was put back"));
    else
        showToast(localized("Checked: these items have left the Trash.",
                            "Toast when a cleanup was verified"));
}

QCoro::Task<> AppModel::putBackReceipt(CleanupReceipt receipt)
{
    if (!beginRecordAction(receipt.id))
        co_return;
    const RecordActionHold hold(this, receipt.id, [this](const Uuid& id) { endRecordAction(id); });
    TaskGuard guard(this);
    // The job that moves the items back records them: as it goes, and once
    // at the end. A quit stops it after the item under way, recorded.
    struct PutBackDone {
        ReceiptVerifier::PutBack putBack;
        std::optional<DatabaseError> unsaved; // the final record could not be stored
    };
    auto work3 = [verifier = m_services.verifier, validator = m_services.validator, receipt,
                  write = receiptWriter(), stop = m_lifetime.source.get_token(),
                  presence = m_storageTools->services().trashItemPresence] {
        PutBackDone done{putBackRecord(verifier, *validator, receipt, presenceOrUnknown(presence),
                                       stop, recordedAsItGoes<CleanupReceipt>(write)),
                         {}};
        if (auto saved = write(done.putBack.receipt); !saved)
            done.unsaved = saved.error();
        return done;
    };
    auto done = co_await onWorkerThread(m_workerJobs, std::move(work3));
    if (!guard.modelExists())
        co_return;
    const auto& putBack = done.putBack;
    const bool saved = !done.unsaved;
    if (!saved) {
        noteFailedSave(
            "the put-back result for " + receipt.actionTitle,
            internal::localizedText("Korvane couldn't save or read the put-back result for %@. The "
                                    "items were handled, but the record still shows the earlier "
                                    "state after Korvane quits.",
                                    "When a put-back cleanup record could not be saved; the action",
                                    receipt.actionTitle),
            *done.unsaved);
        auto unsaved = m_unsavedReceipts;
        replaceUnsaved(unsaved, putBack.receipt);
        setUnsavedReceipts(std::move(unsaved));
    }
    co_await reloadReceipts();
    if (!guard.modelExists())
        co_return;
    if (!putBack.failures.empty())
        setErrorMessage(localized("Some items couldn't be put back:",
                                  "Before the list of items that could not be put back") +
                        "\n" + joinedLines(putBack.failures));
    else
        showToast(localized("Items were put back where they came from.",
                            "Toast after a cleanup was put back"));
    co_await runVerificationScan();
}

QCoro::Task<> AppModel::deleteRecord(CleanupReceipt receipt)
{
    if (!beginRecordAction(receipt.id))
        co_return;
    const RecordActionHold hold(this, receipt.id, [this](const Uuid& id) { endRecordAction(id); });
    TaskGuard guard(this);
    auto unsaved = m_unsavedReceipts;
    std::erase_if(unsaved, [&](const CleanupReceipt& entry) { return entry.id == receipt.id; });
    setUnsavedReceipts(std::move(unsaved));
    auto work5 = [store = m_stores.receipts, id = receipt.id] { return store->deleteReceipt(id); };
    co_await performSave(
        "the deletion of a record",
        localized("Korvane couldn't save or read the deletion of a record. The record is still "
                  "stored on this Mac.",
                  "When a cleanup record could not be deleted"),
        std::move(work5));
    if (!guard.modelExists())
        co_return;
    co_await reloadReceipts();
    if (!guard.modelExists())
        co_return;
    co_await reloadLocalDataStatistics();
}

bool AppModel::canDeleteCleanupHistory() const
{
    return !m_deletingCleanupHistory && m_busyRecords.empty() && !isCleanupRunning() &&
           !m_isStartingToWatch;
}

QCoro::Task<> AppModel::deleteCleanupHistory()
{
    // Every action that writes receipts saves what it read before: one that
    // ended after the deletion would store its record again.
    if (!canDeleteCleanupHistory()) {
        setErrorMessage(localized("Korvane is still working on a cleanup record. Delete the "
                                  "cleanup history once it has finished.",
                                  "When the cleanup history cannot be deleted yet"));
        co_return;
    }
    TaskGuard guard(this);
    m_deletingCleanupHistory = true;
    emit busyRecordsChanged();
    const auto done = qScopeGuard([this, weak = QPointer<AppModel>(this)] {
        if (weak) {
            m_deletingCleanupHistory = false;
            emit busyRecordsChanged();
        }
    });
    setUnsavedReceipts({});
    auto work6 = [store = m_stores.receipts] { return store->deleteAllReceipts(); };
    const bool deleted = co_await performSave(
        "the deletion of your cleanup history",
        localized("Korvane couldn't save or read the deletion of your cleanup history. Your "
                  "cleanup history is still stored on this Mac.",
                  "When the cleanup history could not be deleted"),
        std::move(work6));
    if (!guard.modelExists())
        co_return;
    if (deleted) {
        setReceipts({});
    } else {
        co_await reloadReceipts();
        if (!guard.modelExists())
            co_return;
    }
    co_await reloadLocalDataStatistics();
}

QCoro::Task<> AppModel::putBackOperation(OperationRecord record)
{
    if (!record.canPutBack())
        co_return;
    if (!beginRecordAction(record.id))
        co_return;
    const RecordActionHold hold(this, record.id, [this](const Uuid& id) { endRecordAction(id); });
    TaskGuard guard(this);
    // The job that moves the items back records them: as it goes, and once
    // at the end. A quit stops it after the item under way, recorded.
    struct Restored {
        OperationRecord record;
        std::expected<std::vector<OperationRecord>, DatabaseError> stored; // then read again
    };
    auto work7 = [trash = m_services.trash, record, now = m_services.now(),
                  write = operationWriter(), store = m_stores.operations,
                  stop = m_lifetime.source.get_token(),
                  presence = m_storageTools->services().trashItemPresence,
                  context = m_services.pathContext]() -> Restored {
        Restored done{putBackRecord(trash, record, context, presenceOrUnknown(presence), now, stop,
                                    recordedAsItGoes<OperationRecord>(write)),
                      {}};
        if (auto saved = write(done.record); !saved) {
            done.stored = std::unexpected(saved.error());
            return done;
        }
        auto loaded = store->operations();
        if (!loaded)
            done.stored = std::unexpected(loaded.error());
        else
            done.stored = std::move(loaded->value);
        return done;
    };
    auto done = co_await onWorkerThread(m_workerJobs, std::move(work7));
    if (!guard.modelExists())
        co_return;
    const OperationRecord& restored = done.record;
    auto& stored = done.stored;
    if (stored) {
        setOperations(std::move(*stored));
    } else {
        auto list = m_operations;
        auto listed = std::ranges::find_if(
            list, [&](const OperationRecord& entry) { return entry.id == restored.id; });
        if (listed != list.end()) {
            *listed = restored;
            assign(m_operations, std::move(list), &AppModel::operationsChanged);
            trashRefresh().request();
        }
        rememberUnsavedOperation(restored);
        setErrorMessage(localized("The items were handled, but Korvane couldn't save the result to "
                                  "its history: ",
                                  "When a put-back removal could not be saved; the error follows") +
                        stored.error().description());
    }
    rebuildEvents();
    // What came back left the Trash: the Trash page measures it again.
    m_storageTools->refreshTrash();
    if (restored.status == OperationRecord::Status::restored) {
        showToast(internal::localizedText("%@ was put back where it came from.",
                                          "Toast after a removal was put back; its subject",
                                          restored.subjectName));
        co_return;
    }
    // Only what this put back tried and could not do is listed, not failures
    // the record carried from the removal itself.
    std::vector<std::string> lines;
    for (std::size_t index = 0; index < restored.items.size(); ++index) {
        const auto& item = restored.items[index];
        const bool changed = index >= record.items.size() || !(item == record.items[index]);
        if (changed && item.failure)
            lines.push_back(std::string(lastPathComponent(item.originalPath)) + ": " +
                            item.failure->localizedDescription);
    }
    if (!lines.empty())
        setErrorMessage(localized("Some items couldn't be put back:",
                                  "Before the list of items that could not be put back") +
                        "\n" + joinedLines(lines));
}

QCoro::Task<> AppModel::deleteOperationRecord(OperationRecord record)
{
    if (!beginRecordAction(record.id))
        co_return;
    const RecordActionHold hold(this, record.id, [this](const Uuid& id) { endRecordAction(id); });
    TaskGuard guard(this);
    auto work9 = [store = m_stores.operations,
                  id = record.id]() -> std::expected<std::vector<OperationRecord>, DatabaseError> {
        if (auto deleted = store->deleteOperation(id); !deleted)
            return std::unexpected(deleted.error());
        auto read = store->operations();
        if (!read)
            return std::unexpected(read.error());
        return std::move(read->value);
    };
    auto loaded = co_await onWorkerThread(m_workerJobs, std::move(work9));
    if (!guard.modelExists())
        co_return;
    if (loaded) {
        std::erase_if(m_unsavedOperations,
                      [&](const OperationRecord& entry) { return entry.id == record.id; });
        setOperations(std::move(*loaded));
    } else {
        setErrorMessage(localized("Korvane couldn't delete this record: ",
                                  "When a removal record could not be deleted; the error follows") +
                        loaded.error().description());
    }
    rebuildEvents();
    co_await reloadLocalDataStatistics();
}

QCoro::Task<> AppModel::eraseLocalHistory()
{
    TaskGuard guard(this);
    auto work10 = [store = m_stores.localData] { return store->eraseAll(); };
    auto erased = co_await onWorkerThread(m_workerJobs, std::move(work10));
    if (!guard.modelExists())
        co_return;
    if (!erased) {
        setErrorMessage(localized("Korvane couldn't erase its history: ",
                                  "When the local history could not be erased; the error follows") +
                        erased.error().description());
        co_return;
    }
    if (auto removed = m_preferenceDefaults->remove(TrashOutcomeMemory::defaultsKey); !removed)
        Logger("persistence")
            .warning("Removing the Trash outcome failed: {}", removed.error().description());
    m_trashMemory.reset();
    m_unshownTrashResult.clear();
    assign(m_trashLine, std::optional<TrashLine>{}, &AppModel::trashLineChanged);
    // What the history could not store would otherwise come back with the
    // next reload.
    setUnsavedReceipts({});
    m_unsavedOperations.clear();
    setSnapshots({});
    setReceipts({});
    setOperations({});
    setBudgets({});
    setViolations({});
    setWatches({});
    // The drives' events would otherwise be merged back by the rebuild.
    m_drives->forgetMeasurements();
    setEvents({});
    setHero(HeroSummary::empty());
    setOwnerGrowth({});
    co_await rebuildDerivedState(false);
    if (!guard.modelExists())
        co_return;
    co_await reloadLocalDataStatistics();
    if (!guard.modelExists())
        co_return;
    showToast(localized("Local history erased.", "Toast after the local history was erased"));
}

} // namespace korvane::app
