// What the companions' hooks do in the model: a finished storage-tools
// operation, a fresh applications measurement, and the event list that drive
// scans and record changes rebuild.

#include "model/AppModel.h"
#include "model/DrivesModel.h"
#include "paths/PathContext.h"
#include "records/OperationRecordTexts.h"
#include "services/UserDefaultsPreferences.h"
#include "support/Clock.h"
#include "support/Localized.h"
#include "system/AppLog.h"
#include "system/SpotlightAppSizes.h"
#include "timeline/AppsTotal.h"
#include "timeline/EventList.h"

#include <algorithm>

namespace korvane::app {

// Brings the model up to date after a storage-tools operation. No write happens here: the history
// is read back, and `failure` carries the reason when the record could not be saved.
QCoro::Task<> AppModel::saveOperation(OperationRecord record,
                                      std::optional<OperationFailure> failure)
{
    TaskGuard guard(this);
    // Applications the record took away leave the desktop search.
    const PathContext context = m_services.pathContext;
    m_spotlight->removeUninstalled(
        record, [&context](const std::string& path) { return context.unabbreviate(path); });
    const auto reload = [store = m_stores.operations] { return store->operations(); };
    auto reloaded = co_await onWorkerThread(m_workerJobs, reload);
    if (!guard) {
        co_return;
    }
    // A failed read is logged and `m_operations` stays as it was; the check below then works on
    // that old list.
    if (reloaded) {
        setOperations(std::move(reloaded->value));
    } else {
        appLog().error("Reloading operations failed: {}", reloaded.error().description());
    }
    // One test covers both cases, a history that lacks the record and a list that could not be
    // read again. Either way the record is put in front.
    const bool known = std::ranges::any_of(
        m_operations, [&](const OperationRecord& stored) { return stored.id == record.id; });
    if (!known) {
        // Shown for the rest of this run even though the history lacks it.
        std::vector<OperationRecord> withRecord = m_operations;
        withRecord.insert(withRecord.begin(), record);
        assign(m_operations, std::move(withRecord), &AppModel::operationsChanged);
        trashRefresh().request();
    }
    // The alert says that the operation is listed, so it comes after the record has been put into
    // the list.
    if (failure) {
        setErrorMessage(localized(
            "%@. Korvane couldn't save this to its history (%@). It is listed in Cleanup History until "
            "Korvane quits; note the item locations shown there.",
            "Alert after an uninstall or removal whose record could not be saved; the values are "
            "the operation's title and the error's domain and code",
            {title(record), failure->technicalDetail()}));
    }
    rebuildEvents();
    co_await reloadLocalDataStatistics();
}

// Updates the desktop search with every result, but records a total only for the measurement that
// follows a scan, outside Demo Mode.
void AppModel::applicationsMeasured(const ApplicationScanResult& result)
{
    // The clock service may be unset; the system clock then gives the time.
    const Date now = m_services.now ? m_services.now() : SystemClock().now();
    m_spotlight->update(result, now);
    // The mark is stored now that a measurement has arrived, and cleared so that the next one
    // doesn't store it again.
    if (m_pendingAppsMark) {
        UserDefaultsPreferences preferences(m_preferenceDefaults);
        AppsChangeCheck::Mark::save(m_pendingAppsMark, preferences);
        m_pendingAppsMark.reset();
    }
    // The flag is read and cleared before the early returns, so it applies to this measurement
    // alone and cannot leak into a later one.
    const bool afterScan = m_measuringAppsAfterScan;
    setMeasuringAppsAfterScan(false);
    if (m_services.isDemo || !afterScan) {
        return;
    }
    // A result holding nothing but system applications, or none at all, records no total.
    const bool any = std::ranges::any_of(result.applications, [](const auto& application) {
        return !application.isSystemApplication;
    });
    if (!any) {
        return;
    }
    const std::int64_t total = appsTotal(result.applications);
    // The recording runs in a task of its own that may begin after the model is gone, so it holds
    // a weak pointer and checks it.
    QPointer<AppModel> weak(this);
    ModelTask::start([weak, total](std::stop_token) -> QCoro::Task<> {
        if (weak) {
            co_await weak->recordApplicationsTotal(total);
        }
    });
}

// Makes an engine from the model's present fields. It is a copy of their state, so a caller needs
// a new one after the pins, the pending folders or the receipts change.
TimelineEngine AppModel::makeTimelineEngine() const
{
    TimelineEngine engine(m_services.ruleStore.rules());
    engine.pinnedFolders = std::set<std::string>(m_pinnedFolders.begin(), m_pinnedFolders.end());
    engine.foldersPending = m_foldersPending;
    for (const CleanupReceipt& receipt : m_receipts) {
        if (receipt.movedToTrash) {
            engine.trashMoves.push_back(receipt.date);
        }
    }
    return engine;
}

// Derives the whole event list anew instead of patching it. Call it after the fields it reads have
// been set; an earlier call would show the old state.
void AppModel::rebuildEvents()
{
    const TimelineEngine engine = makeTimelineEngine();
    const EventSources sources{snapshots(), m_receipts,   m_osUpdates,
                               m_watches,   m_violations, m_operations};
    const Date now = m_services.now ? m_services.now() : Date{};
    setEvents(mergingDriveEvents(korvane::events(engine, sources, now)));
}

std::vector<StorageEvent> AppModel::mergingDriveEvents(std::vector<StorageEvent> list) const
{
    std::vector<StorageEvent> drive = m_drives->includedDriveEvents();
    // Without drive events the list is returned in the order it came in and isn't sorted here.
    if (drive.empty()) {
        return list;
    }
    list.insert(list.end(), std::make_move_iterator(drive.begin()),
                std::make_move_iterator(drive.end()));
    // The drive events were appended at the end, so the sort puts the newest first again: dates 5,
    // 3 and a drive event at 4 become 5, 4, 3.
    std::ranges::sort(list,
                      [](const StorageEvent& a, const StorageEvent& b) { return a.date > b.date; });
    return list;
}

} // namespace korvane::app
