// The Trash outcome (what Korvane moved to the Trash in the last 30 days and
// what became of it), deleting chosen items from the Trash for good, and the
// watch of the home Trash folder that keeps the outcome current.

#include "model/AppModel.h"

#include "model/StorageToolsModel.h"
#include "model/TrashDeletion.h"
#include "model/TrashOutcomeCheck.h"
#include "model/TrashOutcomeInputs.h"
#include "model/TrashedItemAccess.h"
#include "model/internal/LocalizedText.h"
#include "records/OperationRecordTexts.h"
#include "services/UserDefaults.h"
#include "support/Localized.h"
#include "support/Log.h"

#include <QFileSystemWatcher>
#include <QTimer>
#include <algorithm>
#include <sys/stat.h>

namespace korvane::app {

namespace {

const Logger& trashLog()
{
    static const Logger log("cleanup");
    return log;
}

// Bursts of changes in the Trash folder become one request after this wait.
constexpr auto watchSettleTime = std::chrono::milliseconds(500);
// How often the polling form looks at the folder.
constexpr auto pollInterval = std::chrono::seconds(5);

// The folder's modification time, or none when it cannot be read.
std::optional<std::pair<std::int64_t, std::int64_t>> modificationOf(const std::string& folder)
{
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0)
        return std::nullopt;
    return std::pair<std::int64_t, std::int64_t>{status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

} // namespace

// --- The Trash outcome ---

QCoro::Task<> AppModel::refreshTrashOutcome()
{
    if (!m_isLoaded || m_loadError)
        co_return;
    TaskGuard guard(this);
    auto fresh = co_await onWorkerThread(
        [inspector = m_services.volumeInspector, url = m_services.volumeURL]()
            -> std::optional<VolumeStats> {
            if (!inspector)
                return std::nullopt;
            auto stats = inspector->stats(url);
            return stats ? std::optional(*stats) : std::nullopt;
        });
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
        measured = TrashOutcomeInputs::StoredVolume{*m_latestScan->volume, m_latestScan->finishedAt};
    else if (!m_snapshots.empty())
        measured = TrashOutcomeInputs::StoredVolume{m_snapshots.back().volume, m_snapshots.back().date};
    const auto freeSpace = TrashOutcomeInputs::freeSpace(fresh, fresh ? std::nullopt : stored,
                                                         measured);

    const auto runs = TrashOutcomeInputs::runs(m_receipts, m_operations, now);
    const TrashOutcomeMemory memory = m_trashMemory ? *m_trashMemory
                                                    : TrashOutcomeMemory::load(*m_preferenceDefaults);
    const auto presence = TrashOutcomeInputs::presence(
        runs, m_services.pathContext,
        [this](const std::string& path) { return TrashedItemAccess::presence(m_services, path); });
    const bool needsFullDiskAccess = m_permissions.fullDiskAccess != PermissionStatus::granted;
    auto check = TrashOutcomeCheck::refresh(runs, presence, freeSpace, memory, needsFullDiskAccess,
                                            now);

    if (check.memory.acknowledged != memory.acknowledged || check.memory.watched != memory.watched ||
        check.memory.hasSeeded != memory.hasSeeded) {
        if (auto saved = check.memory.save(*m_preferenceDefaults); !saved)
            trashLog().warning("Saving the Trash outcome failed: {}", saved.error().description());
    }
    m_trashMemory = check.memory;
    m_unshownTrashResult = check.resultRecords;
    assign(m_trashRunOutcomes, std::move(check.runs), &AppModel::trashRunOutcomesChanged);
    assign(m_trashLine, std::move(check.line), &AppModel::trashLineChanged);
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
        trashLog().warning("Saving the Trash outcome failed: {}", saved.error().description());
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
    if (m_folderOpener)
        m_folderOpener(TrashedItemAccess::homeTrashFiles(m_services), false);
}

void AppModel::setTrashDeletion(const TrashDeletionState& state,
                                const std::vector<TrashedItem>& items)
{
    if (!m_cleanupFlow)
        return;
    const bool holdsOne = std::ranges::any_of(m_cleanupFlow->trashedItems, [&](const TrashedItem& shown) {
        return std::ranges::any_of(items,
                                   [&](const TrashedItem& item) { return item.trashURL == shown.trashURL; });
    });
    if (!holdsOne)
        return;
    auto flow = *m_cleanupFlow;
    flow.trashDeletion = state;
    setCleanupFlow(std::move(flow));
}

QCoro::Task<TrashDeletionAnswer> AppModel::deleteFromTrash(std::vector<TrashedItem> items)
{
    if (items.empty())
        co_return TrashDeletionAnswer{};
    TaskGuard guard(this);
    setTrashDeletion(TrashDeletionState{TrashDeletionState::Phase::running, 0, {}}, items);

    auto record = TrashDeletion::makeRecord(
        items, TrashDeletion::recordName(items, m_receipts, m_operations), m_services.now(),
        m_services.isDemo);
    const bool recorded = co_await performSave(
        "the Trash deletion",
        localized("Korvane couldn't save or read the Trash deletion. Nothing was deleted.",
                  "When the record of a deletion from the Trash could not be saved first"),
        [store = m_stores.operations, record] { return store->saveOperation(record); });
    if (!guard.modelExists())
        co_return TrashDeletionAnswer{};
    if (!recorded) {
        TrashDeletionAnswer answer{0, {TrashDeletion::nothingDeletedProblem()}};
        setTrashDeletion(TrashDeletionState{TrashDeletionState::Phase::done, 0, answer.problems}, items);
        co_return answer;
    }

    auto results = co_await onWorkerThread(
        [services = m_services, items] { return TrashedItemAccess::deleteItems(services, items); });
    if (!guard.modelExists())
        co_return TrashDeletionAnswer{};

    auto finished = TrashDeletion::finish(std::move(record), items, results, m_services.now());
    const bool saved = co_await performSave(
        "the Trash deletion result",
        localized("Korvane couldn't save or read the Trash deletion result. Activity shows the "
                  "result until Korvane quits.",
                  "When the result of a deletion from the Trash could not be saved"),
        [store = m_stores.operations, finishedRecord = finished.record] {
            return store->saveOperation(finishedRecord);
        });
    if (!guard.modelExists())
        co_return TrashDeletionAnswer{};
    if (!saved)
        rememberUnsavedOperation(finished.record);

    // The receipts and records that moved the items learn what became of them.
    auto changed = TrashDeletion::changedRecords(results, m_receipts, m_operations, m_services.now());
    for (const auto& receipt : changed.receipts) {
        const bool receiptSaved = co_await performSave(
            "the record for " + receipt.actionTitle,
            internal::localizedText("Korvane couldn't save or read the record for %@. The record "
                                    "still says its items are in the Trash.",
                                    "When a cleanup record could not learn that its items were "
                                    "deleted from the Trash; the action",
                                    receipt.actionTitle),
            [store = m_stores.receipts, receipt] { return store->saveReceipt(receipt); });
        if (!guard.modelExists())
            co_return TrashDeletionAnswer{};
        (void)receiptSaved;
    }
    for (const auto& operation : changed.operations) {
        const std::string name = korvane::title(operation);
        const bool operationSaved = co_await performSave(
            "the record for " + name,
            internal::localizedText("Korvane couldn't save or read the record for %@. The record "
                                    "still says its items are in the Trash.",
                                    "When a removal record could not learn that its items were "
                                    "deleted from the Trash; the record's title",
                                    name),
            [store = m_stores.operations, operation] { return store->saveOperation(operation); });
        if (!guard.modelExists())
            co_return TrashDeletionAnswer{};
        (void)operationSaved;
    }
    if (!changed.receipts.empty()) {
        co_await reloadReceipts();
        if (!guard.modelExists())
            co_return TrashDeletionAnswer{};
    }
    co_await reloadOperations(finished.record);
    if (!guard.modelExists())
        co_return TrashDeletionAnswer{};

    TrashDeletionAnswer answer{finished.deletedBytes, finished.problems};
    setTrashDeletion(
        TrashDeletionState{TrashDeletionState::Phase::done, answer.deletedBytes, answer.problems},
        items);
    if (finished.somethingLeft)
        co_await runVerificationScan();
    co_return answer;
}

// --- The watch of the Trash folder ---

void AppModel::startTrashWatch()
{
    if (m_services.isDemo)
        return;
    const std::string folder = m_storageTools->services().homeTrashURL;
    setTrashWatchUsesEvents(m_trashEventsAvailable && m_trashEventsAvailable(folder));
    if (m_trashWatchUsesEvents || (m_isMainWindowOpen && m_isMainWindowOpen())) {
        startPollingOrEventWatch();
    } else {
        delete m_trashWatch;
        m_trashWatch = nullptr;
    }
}

void AppModel::startPollingOrEventWatch()
{
    delete m_trashWatch;
    m_trashWatch = new QObject(this);
    const std::string folder = m_storageTools->services().homeTrashURL;

    // One request after the first change of a burst has settled.
    auto* settle = new QTimer(m_trashWatch);
    settle->setSingleShot(true);
    settle->setInterval(watchSettleTime);
    connect(settle, &QTimer::timeout, this, [this] { trashRefresh().request(); });
    auto changed = [settle] {
        if (!settle->isActive())
            settle->start();
    };

    if (m_trashWatchUsesEvents) {
        auto* watcher = new QFileSystemWatcher(m_trashWatch);
        for (const std::string& path : {folder, folder + "/files", folder + "/info"})
            watcher->addPath(QString::fromStdString(path));
        connect(watcher, &QFileSystemWatcher::directoryChanged, m_trashWatch, changed);
        return;
    }
    auto* poll = new QTimer(m_trashWatch);
    poll->setInterval(pollInterval);
    auto noted = std::make_shared<std::optional<std::pair<std::int64_t, std::int64_t>>>(
        modificationOf(folder));
    connect(poll, &QTimer::timeout, m_trashWatch, [folder, noted, changed] {
        auto now = modificationOf(folder);
        if (now != *noted) {
            *noted = now;
            changed();
        }
    });
    poll->start();
}

void AppModel::updateTrashWatch(bool isOpen)
{
    if (!m_isLoaded || m_isShutDown || m_services.isDemo || m_trashWatchUsesEvents)
        return;
    if (!isOpen) {
        delete m_trashWatch;
        m_trashWatch = nullptr;
        return;
    }
    if (m_trashWatch)
        return;
    startTrashWatch();
    ModelTask::start([model = QPointer<AppModel>(this)](std::stop_token) -> QCoro::Task<> {
        if (model)
            co_await model->refreshTrashAndWait();
    });
}

} // namespace korvane::app
