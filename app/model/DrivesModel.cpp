#include "model/DrivesModel.h"

#include "services/UserDefaults.h"

namespace korvane::app {

namespace {
constexpr std::string_view includedDrivesKey = "KorvaneIncludedDrives";
}

DrivesModel::DrivesModel(DriveServices services, bool isDemo,
                         std::shared_ptr<UserDefaults> preferences, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_isDemo(isDemo)
    , m_preferences(std::move(preferences))
{
    if (!m_preferences) {
        return;
    }
    const auto stored = m_preferences->value(includedDrivesKey);
    if (stored && stored->is_array()) {
        for (const auto& id : *stored) {
            if (id.is_string()) {
                m_includedDriveIDs.insert(id.get<std::string>());
            }
        }
    }
}

DrivesModel::~DrivesModel()
{
    m_stop.request_stop();
}

std::vector<StorageEvent> DrivesModel::includedDriveEvents() const
{
    if (m_includedDriveIDs.empty()) {
        return {};
    }
    return m_driveEvents;
}

void DrivesModel::setIncludedDriveEvents(std::vector<StorageEvent> events)
{
    m_driveEvents = std::move(events);
    if (onScansChanged) {
        onScansChanged();
    }
}

QCoro::Task<> DrivesModel::start()
{
    if (!m_services.connected || m_stop.stop_requested()) {
        co_return;
    }
    TaskGuard guard = TaskGuard(this).stoppedBy(m_stop.get_token());
    const auto readConnected = [services = m_services] { return services.connected(); };
    auto connected = co_await onWorkerThread(readConnected);
    if (!guard) {
        co_return;
    }
    if (connected != m_connected) {
        m_connected = std::move(connected);
        emit connectedDrivesChanged();
    }
}

void DrivesModel::shutDown()
{
    m_stop.request_stop();
}

} // namespace korvane::app
