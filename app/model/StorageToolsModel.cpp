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
    if (m_activeScan || !m_services.scanApplications) {
        return;
    }
    const StorageToolScanOperation operation{Uuid::random(), StorageToolSection::applications,
                                             false};
    setActiveScan(operation);
    TaskGuard guard(this);
    m_scanTask = ModelTask::start([this, guard, operation](std::stop_token stop) -> QCoro::Task<> {
        const auto measure = [scan = m_services.scanApplications,
                              stop]() -> std::optional<ApplicationScanResult> {
            try {
                return scan(stop);
            } catch (const CancellationError&) {
                return std::nullopt;
            }
        };
        std::optional<ApplicationScanResult> result = co_await onWorkerThread(measure);
        const TaskGuard current = guard.stoppedBy(stop);
        if (!current || !m_activeScan || m_activeScan->id != operation.id) {
            co_return;
        }
        setActiveScan(std::nullopt);
        if (result) {
            assignField(this, m_applications, std::optional<ApplicationScanResult>(*result),
                        &StorageToolsModel::applicationsChanged);
            if (onApplicationsMeasured) {
                onApplicationsMeasured(*result);
            }
        }
    });
}

void StorageToolsModel::stopScan()
{
    m_scanTask.cancel();
    setActiveScan(std::nullopt);
}

} // namespace korvane::app
