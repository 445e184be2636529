#include "model/DrivesModel.h"

#include "demo/DemoDrives.h"
#include "drives/DriveFolderChanges.h"
#include "services/UserDefaults.h"

#include <algorithm>
#include <iterator>

namespace korvane::app {

namespace {

constexpr std::string_view includedDrivesKey = "KorvaneIncludedDrives";

// The folder sizes of the newest stored measurement that has them.
std::optional<FolderSizes> previousFolders(const std::vector<DriveScan>& scans)
{
    for (auto scan = scans.rbegin(); scan != scans.rend(); ++scan) {
        if (scan->folders) {
            return scan->folders;
        }
    }
    return std::nullopt;
}

} // namespace

DrivesModel::DrivesModel(DriveServices services, bool isDemo,
                         std::shared_ptr<UserDefaults> preferences, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_isDemo(isDemo)
    , m_preferences(std::move(preferences))
{
    if (m_isDemo) {
        m_includedDriveIDs = DemoDrives::includedIDs();
        return;
    }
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

void DrivesModel::forgetMeasurements()
{
    m_scans.clear();
    m_applications.clear();
    m_changedSinceScan.clear();
    if (!m_problems.empty()) {
        m_problems.clear();
        emit problemsChanged();
    }
    emit scansChanged();
    setIncludedDriveEvents({});
}

std::string DrivesModel::driveName(const std::string& driveID) const
{
    const auto connected = std::ranges::find(m_connected, driveID, &Drive::id);
    return connected == m_connected.end() ? std::string() : connected->name;
}

void DrivesModel::refreshDriveEvents()
{
    std::vector<StorageEvent> events;
    for (const std::string& id : m_includedDriveIDs) {
        const auto scans = m_scans.find(id);
        if (scans == m_scans.end()) {
            continue;
        }
        auto drive = folderChangeEvents(driveName(id), scans->second, eventThreshold);
        std::ranges::move(drive, std::back_inserter(events));
    }
    emit scansChanged();
    setIncludedDriveEvents(std::move(events));
}

QCoro::Task<> DrivesModel::start()
{
    if (m_stop.stop_requested()) {
        co_return;
    }
    TaskGuard guard = TaskGuard(this).stoppedBy(m_stop.get_token());
    if (m_services.scans) {
        // The included drives' measurements, as the set stood at the start.
        const std::set<std::string> included = m_includedDriveIDs;
        auto readScans = onWorkerThread([services = m_services, included] {
            std::map<std::string, std::vector<DriveScan>> scans;
            for (const std::string& id : included) {
                auto read = services.scans(id);
                scans[id] = read ? std::move(read->value) : std::vector<DriveScan>{};
            }
            return scans;
        });
        auto scans = co_await readScans;
        if (!guard) {
            co_return;
        }
        for (auto& [id, list] : scans) {
            m_scans.try_emplace(id, std::move(list)); // a measurement meanwhile is newer
        }
    }
    auto reading = readConnectedDrives();
    co_await reading;
    if (!guard) {
        co_return;
    }
    refreshDriveEvents();
}

QCoro::Task<> DrivesModel::readConnectedDrives()
{
    if (!m_services.connected || m_stop.stop_requested()) {
        co_return;
    }
    TaskGuard guard = TaskGuard(this).stoppedBy(m_stop.get_token());
    auto readConnected = onWorkerThread([services = m_services] { return services.connected(); });
    auto connected = co_await readConnected;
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

QCoro::Task<> DrivesModel::measureConnected(std::function<bool(const Drive&)> wanted)
{
    // The drives connected when the call began, the state read afresh for each.
    const std::vector<Drive> drives = m_connected;
    TaskGuard guard(this);
    for (const Drive& drive : drives) {
        if (!guard.modelExists() || m_stop.stop_requested()) {
            co_return;
        }
        if (wanted(drive)) {
            auto measuring = runMeasurement(drive);
            co_await measuring;
        }
    }
}

QCoro::Task<> DrivesModel::measureIncludedDrives()
{
    std::function<bool(const Drive&)> wanted = [this](const Drive& drive) {
        return m_includedDriveIDs.contains(drive.id);
    };
    auto measuring = measureConnected(std::move(wanted));
    co_await measuring;
}

QCoro::Task<> DrivesModel::measureChangedDrives()
{
    // Nothing here tells of writes to a drive, so one whose used space is
    // no longer its last measurement's counts as changed, read afresh now.
    TaskGuard guard(this);
    auto reading = readConnectedDrives();
    co_await reading;
    if (!guard.modelExists()) {
        co_return;
    }
    for (const Drive& drive : m_connected) {
        const auto scans = m_scans.find(drive.id);
        if (scans != m_scans.end() && !scans->second.empty() &&
            scans->second.back().usedBytes() != drive.usedBytes()) {
            markChanged(drive.id);
        }
    }
    // A drive never measured is left to the user's own scans.
    std::function<bool(const Drive&)> wanted = [this](const Drive& drive) {
        const auto scans = m_scans.find(drive.id);
        return m_includedDriveIDs.contains(drive.id) && m_changedSinceScan.contains(drive.id) &&
               scans != m_scans.end() && !scans->second.empty();
    };
    auto measuring = measureConnected(std::move(wanted));
    co_await measuring;
}

QCoro::Task<> DrivesModel::runMeasurement(Drive drive)
{
    if (!drive.isMeasurable() || !m_includedDriveIDs.contains(drive.id) ||
        m_measuring.contains(drive.id) || m_stop.stop_requested() || !m_services.measure ||
        !m_services.saveScan) {
        co_return;
    }
    const std::string id = drive.id;
    m_measuring.insert(id);
    emit measuringChanged();
    TaskGuard guard = TaskGuard(this).stoppedBy(m_stop.get_token());

    const auto stored = m_scans.find(id);
    const std::optional<FolderSizes> previous =
        stored == m_scans.end() ? std::nullopt : previousFolders(stored->second);
    const auto finish = [this, id] {
        m_measuring.erase(id);
        emit measuringChanged();
    };
    const auto fail = [this, finish, id](std::string problem) {
        m_problems[id] = std::move(problem);
        emit problemsChanged();
        finish();
    };
    auto measure = onWorkerThread(
        [services = m_services, drive, previous] { return services.measure(drive, previous); });
    auto measured = co_await measure;
    if (!guard.modelExists()) {
        co_return;
    }
    if (m_stop.stop_requested()) {
        finish(); // shut down meanwhile: the result is dropped, nothing stored
        co_return;
    }
    if (!measured) {
        fail(measured.error().description());
        co_return;
    }
    auto save = onWorkerThread(
        [services = m_services, scan = *measured] { return services.saveScan(scan); });
    auto outcome = co_await save;
    if (!guard.modelExists()) {
        co_return;
    }
    if (!outcome) {
        // Not kept unless the history keeps it.
        fail(DriveError{DriveError::Kind::notReadable, drive.name}.description());
        co_return;
    }
    m_scans[id].push_back(std::move(*outcome));
    m_changedSinceScan.erase(id);
    if (m_problems.erase(id) > 0) {
        emit problemsChanged();
    }
    refreshDriveEvents();

    if (m_services.applications) {
        auto listApplications =
            onWorkerThread([services = m_services, drive] { return services.applications(drive); });
        auto applications = co_await listApplications;
        if (!guard.modelExists()) {
            co_return;
        }
        m_applications[id] = std::move(applications);
    }
    finish();
}

void DrivesModel::markChanged(const std::string& driveID)
{
    m_changedSinceScan.insert(driveID);
}

std::vector<Drive> DrivesModel::sidebarDrives() const
{
    std::vector<Drive> listed;
    for (const Drive& drive : m_connected)
        if (m_includedDriveIDs.contains(drive.id))
            listed.push_back(drive);
    for (const Drive& drive : m_connected)
        if (drive.kind == Drive::Kind::timeMachine && !m_includedDriveIDs.contains(drive.id))
            listed.push_back(drive);
    return listed;
}

} // namespace korvane::app
