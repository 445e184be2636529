#include "model/StorageToolsModel.h"

#include "support/CancellationError.h"

namespace korvane::app {

namespace {
template <class T, class Signal>
void assignField(StorageToolsModel* model, T& field, T value, Signal changed)
{
    if (field == value) {
        return;
    }
    field = std::move(value);
    emit(model->*changed)();
}
} // namespace

StorageToolsModel::StorageToolsModel(bool isDemo, StorageToolsServices services, QObject* parent)
    : QObject(parent)
    , m_isDemo(isDemo)
    , m_services(std::move(services))
{
}

void StorageToolsModel::setSelection(StorageToolSection section)
{
    assignField(this, m_selection, section, &StorageToolsModel::selectionChanged);
}

void StorageToolsModel::setApplicationSearch(std::string text)
{
    assignField(this, m_applicationSearch, std::move(text),
                &StorageToolsModel::applicationSearchChanged);
}

void StorageToolsModel::setFocusedApplicationID(std::optional<std::string> id)
{
    assignField(this, m_focusedApplicationID, std::move(id),
                &StorageToolsModel::focusedApplicationIDChanged);
}

void StorageToolsModel::setErrorMessage(std::optional<std::string> message)
{
    assignField(this, m_errorMessage, std::move(message), &StorageToolsModel::errorMessageChanged);
}

void StorageToolsModel::setUninstallFlow(std::optional<Uuid> flow)
{
    assignField(this, m_uninstallFlow, std::move(flow), &StorageToolsModel::uninstallFlowChanged);
}

void StorageToolsModel::setLargestFileRemovalFlow(std::optional<Uuid> flow)
{
    assignField(this, m_largestFileRemovalFlow, std::move(flow),
                &StorageToolsModel::largestFileRemovalFlowChanged);
}

void StorageToolsModel::setDuplicateRemovalFlow(std::optional<Uuid> flow)
{
    assignField(this, m_duplicateRemovalFlow, std::move(flow),
                &StorageToolsModel::duplicateRemovalFlowChanged);
}

void StorageToolsModel::setActiveScan(std::optional<StorageToolScanOperation> scan)
{
    assignField(this, m_activeScan, std::move(scan), &StorageToolsModel::activeScanChanged);
}

void StorageToolsModel::measureApplications(bool /*quiet*/)
{
    if (!m_services.scanApplications) {
        return;
    }
    runScan<ApplicationScanResult>(
        StorageToolSection::applications,
        [scan = m_services.scanApplications](std::stop_token stop) {
            return scan(StorageToolsServices::Progress{}, std::move(stop));
        },
        [this](ApplicationScanResult result) {
            assignField(this, m_applications, std::optional<ApplicationScanResult>(result),
                        &StorageToolsModel::applicationsChanged);
            if (onApplicationsMeasured) {
                onApplicationsMeasured(result);
            }
        });
}

void StorageToolsModel::refreshTrash()
{
    if (!m_services.scanTrash) {
        return;
    }
    runScan<TrashScanReport>(
        StorageToolSection::trash, m_services.scanTrash, [this](TrashScanReport report) {
            assignField(this, m_trashReport, std::optional<TrashScanReport>(std::move(report)),
                        &StorageToolsModel::trashReportChanged);
        });
}

template <class Result>
void StorageToolsModel::runScan(StorageToolSection tool,
                                std::function<Result(std::stop_token)> scan,
                                std::function<void(Result)> apply)
{
    if (m_activeScan) {
        return;
    }
    const StorageToolScanOperation operation{Uuid::random(), tool, false};
    setActiveScan(operation);
    TaskGuard guard(this);
    m_scanTask =
        ModelTask::start([this, guard, operation, scan = std::move(scan),
                          apply = std::move(apply)](std::stop_token stop) -> QCoro::Task<> {
            const auto work = [scan, stop]() -> std::optional<Result> {
                try {
                    return scan(stop);
                } catch (const CancellationError&) {
                    return std::nullopt;
                }
            };
            auto running = onWorkerThread(work);
            std::optional<Result> result = co_await running;
            const TaskGuard current = guard.stoppedBy(stop);
            if (!current || !m_activeScan || m_activeScan->id != operation.id) {
                co_return;
            }
            setActiveScan(std::nullopt);
            if (result) {
                apply(std::move(*result));
            }
        });
}

void StorageToolsModel::stopScan()
{
    m_scanTask.cancel();
    setActiveScan(std::nullopt);
}

void StorageToolsModel::recheckUninstallAccess()
{
    if (!m_uninstallFlow) {
        return;
    }
    const Uuid flowID = *m_uninstallFlow;
    QPointer<StorageToolsModel> weak(this);
    ModelTask::start([weak, flowID](std::stop_token) -> QCoro::Task<> {
        if (!weak) {
            co_return;
        }
        const StorageToolsServices services = weak->m_services;
        PrivilegedHelperAvailability helper = StorageToolsServices::noHelper();
        if (services.helperAvailability) {
            auto asking = onWorkerThread(services.helperAvailability);
            helper = co_await asking;
        }
        PermissionStatus fullDiskAccess = PermissionStatus::unknown;
        if (services.fullDiskAccess) {
            auto reading = services.fullDiskAccess();
            fullDiskAccess = co_await reading;
        }
        if (!weak || weak->m_uninstallFlow != flowID) {
            co_return;
        }
        assignField(weak.data(), weak->m_uninstallAccess,
                    std::optional<UninstallAccess>(UninstallAccess{flowID, helper, fullDiskAccess}),
                    &StorageToolsModel::uninstallAccessChanged);
    });
}

void StorageToolsModel::noteTrashedItemsDeleted(const TrashDeletionState& state,
                                                const std::set<Uuid>& operationIDs)
{
    bool changed = false;
    for (const Uuid& id : operationIDs) {
        auto [entry, added] = m_trashDeletions.try_emplace(id, state);
        if (added || entry->second != state) {
            entry->second = state;
            changed = true;
        }
    }
    if (changed) {
        emit trashDeletionsChanged();
    }
}

std::optional<TrashDeletionState> StorageToolsModel::trashDeletionOf(const Uuid& operationID) const
{
    const auto found = m_trashDeletions.find(operationID);
    if (found == m_trashDeletions.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace korvane::app
