#include "model/DrivesModel.h"

#include "demo/DemoDrives.h"
#include "drives/DriveFolderChanges.h"
#include "services/UserDefaults.h"
#include "support/NaturalOrder.h"
#include "support/Clock.h"
#include "support/Localized.h"

#include <QSocketNotifier>
#include <algorithm>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace korvane::app {

namespace {

constexpr std::string_view includedDrivesKey = "KorvaneIncludedDrives";

DrivesModel::AskPermission& defaultAskPermission()
{
    static DrivesModel::AskPermission ask;
    return ask;
}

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
    , askPermission(defaultAskPermission())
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
    for (auto& [id, running] : m_running) {
        running->stop.request_stop();
    }
    m_workerJobs.waitForAll();
}

void DrivesModel::setDefaultAskPermission(AskPermission ask)
{
    defaultAskPermission() = std::move(ask);
}

QString DrivesModel::mapObjectName(const std::string& driveID)
{
    return QStringLiteral("driveMap:") + QString::fromStdString(driveID);
}

void DrivesModel::dropMap(const std::string& driveID)
{
    const QString name = mapObjectName(driveID);
    for (QObject* child : children()) {
        if (child->objectName() == name) {
            child->setObjectName({}); // a new map is made if the drive comes back
            child->deleteLater();
        }
    }
}

std::optional<DriveChangeWatcher::Mode> DrivesModel::watchMode(const std::string& driveID) const
{
    const auto watcher = m_watchers.find(driveID);
    if (watcher == m_watchers.end()) {
        return std::nullopt;
    }
    return watcher->second->mode();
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
    // The included set stays: the person's choices outlive the history; the
    // connected drives are remembered again at once.
    m_known.clear();
    m_measuredSinceMount.clear();
    emit knownDrivesChanged();
    refresh(false);
    for (const auto& [id, list] : m_scans) {
        dropMap(id);
    }
    m_scans.clear();
    if (!m_applications.empty()) {
        m_applications.clear();
        emit applicationsChanged();
    }
    m_changedSinceScan.clear();
    if (!m_problems.empty()) {
        m_problems.clear();
        emit problemsChanged();
    }
    publishScans({});
}

std::string DrivesModel::driveName(const std::string& driveID) const
{
    const auto known = knownDrive(driveID);
    return known ? known->drive.name : std::string();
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
    publishScans(std::move(events));
}

void DrivesModel::publishScans(std::vector<StorageEvent> events)
{
    // The events go with the scans they come from: a reader woken by
    // scansChanged gets both new.
    m_driveEvents = std::move(events);
    emit scansChanged();
    if (onScansChanged) {
        onScansChanged();
    }
}

QCoro::Task<> DrivesModel::start()
{
    if (m_stop.stop_requested()) {
        co_return;
    }
    TaskGuard guard = TaskGuard(this).stoppedBy(m_stop.get_token());
    if (m_services.knownDrives) {
        auto readKnown = onWorkerThread(m_workerJobs, [services = m_services] {
            std::vector<KnownDrive> known;
            if (auto read = services.knownDrives()) {
                for (KnownDrive& drive : read->value) {
                    if (drive.drive.kind == Drive::Kind::external) {
                        known.push_back(std::move(drive));
                    }
                }
            }
            return known;
        });
        auto known = co_await readKnown;
        if (!guard) {
            co_return;
        }
        m_known = std::move(known);
        emit knownDrivesChanged();
    }
    if (m_services.scans) {
        // The included drives' measurements, as the set stood at the start.
        const std::set<std::string> included = m_includedDriveIDs;
        auto readScans = onWorkerThread(m_workerJobs, [services = m_services, included] {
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
    refreshDriveEvents();
    observeMounts();
    auto refreshing = refresh(!m_isDemo);
    co_await refreshing;
}

QCoro::Task<> DrivesModel::refresh(bool measure)
{
    if (m_stop.stop_requested()) {
        co_return;
    }
    TaskGuard guard = TaskGuard(this).stoppedBy(m_stop.get_token());
    auto reading = readConnectedDrives();
    co_await reading;
    if (!guard) {
        co_return;
    }
    std::erase_if(m_measuredSinceMount,
                  [this](const std::string& id) { return !isConnected(id); });
    endMeasurementsOfUnpluggedDrives();

    // Remember every connected external drive as seen now.
    const Date seen = currentDate();
    std::vector<KnownDrive> seenNow;
    for (const Drive& drive : m_connected) {
        if (drive.kind != Drive::Kind::external) {
            continue;
        }
        KnownDrive record{drive, seen};
        const auto stored = std::ranges::find(m_known, drive.id, &KnownDrive::id);
        if (stored == m_known.end()) {
            m_known.push_back(record);
        } else {
            *stored = record;
        }
        seenNow.push_back(std::move(record));
    }
    if (!seenNow.empty()) {
        emit knownDrivesChanged();
        if (m_services.saveKnownDrive) {
            // A record that cannot be saved is saved again when next seen.
            auto saving = onWorkerThread(m_workerJobs, [services = m_services, seenNow] {
                for (const KnownDrive& record : seenNow) {
                    (void)services.saveKnownDrive(record);
                }
            });
            co_await saving;
            if (!guard) {
                co_return;
            }
        }
    }
    syncWatchers();
    if (!measure) {
        co_return;
    }
    const std::vector<Drive> drives = m_connected;
    for (const Drive& drive : drives) {
        if (!guard) {
            co_return;
        }
        if (drive.kind != Drive::Kind::external || !m_includedDriveIDs.contains(drive.id) ||
            m_measuredSinceMount.contains(drive.id)) {
            continue;
        }
        auto measuring = this->measure(drive);
        co_await measuring;
    }
}

void DrivesModel::endMeasurementsOfUnpluggedDrives()
{
    std::vector<std::string> gone;
    for (const auto& [id, running] : m_running) {
        if (!isConnected(id)) {
            gone.push_back(id);
        }
    }
    for (const std::string& id : gone) {
        const std::shared_ptr<RunningMeasurement> running = m_running[id];
        running->ended = true;
        running->stop.request_stop();
        m_running.erase(id);
        m_measuring.erase(id);
        m_problems[id] = DriveError{DriveError::Kind::notReadable, driveName(id)}.description();
    }
    if (!gone.empty()) {
        emit problemsChanged();
        emit measuringChanged();
    }
}

void DrivesModel::syncWatchers()
{
    if (m_isDemo || m_stop.stop_requested()) {
        return;
    }
    std::map<std::string, std::string> wanted; // drive id → mount path; the first drive wins
    for (const Drive& drive : m_connected) {
        if (drive.kind == Drive::Kind::external && m_includedDriveIDs.contains(drive.id)) {
            wanted.try_emplace(drive.id, drive.mountPath);
        }
    }
    bool changed = false;
    for (auto watcher = m_watchers.begin(); watcher != m_watchers.end();) {
        const auto want = wanted.find(watcher->first);
        if (want != wanted.end() && want->second == watcher->second->path()) {
            ++watcher;
        } else {
            watcher = m_watchers.erase(watcher); // stops it
            changed = true;
        }
    }
    for (const auto& [id, path] : wanted) {
        if (!m_watchers.contains(id)) {
            // The watcher is the model's own, stopped before it goes: the
            // handler never outlives the model.
            m_watchers.emplace(id, std::make_unique<DriveChangeWatcher>(
                                       path, [this, id] { markChanged(id); }, changeBatchLatency));
            changed = true;
        }
    }
    if (changed) {
        emit watchersChanged();
    }
}

void DrivesModel::observeMounts()
{
    if (m_mountWatch || m_isDemo || m_stop.stop_requested()) {
        return;
    }
    // The kernel marks the mount table changed with an exceptional condition
    // on an open mountinfo file: no timer, and nothing when nothing happens.
    const int descriptor = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return;
    }
    m_mountWatch = new QSocketNotifier(descriptor, QSocketNotifier::Exception, this);
    connect(m_mountWatch, &QSocketNotifier::activated, this, [this, descriptor] {
        // Reading the table to its end acknowledges the change.
        char buffer[4096];
        ::lseek(descriptor, 0, SEEK_SET);
        while (::read(descriptor, buffer, sizeof buffer) > 0) {
        }
        if (!m_stop.stop_requested()) {
            refresh(true);
        }
    });
    connect(m_mountWatch, &QObject::destroyed, [descriptor] { ::close(descriptor); });
}

Date DrivesModel::currentDate() const
{
    return now ? now() : SystemClock().now();
}

std::optional<KnownDrive> DrivesModel::knownDrive(const std::string& driveID) const
{
    if (const auto stored = std::ranges::find(m_known, driveID, &KnownDrive::id);
        stored != m_known.end()) {
        return *stored;
    }
    if (const auto drive = std::ranges::find(m_connected, driveID, &Drive::id);
        drive != m_connected.end()) {
        return KnownDrive{*drive, currentDate()};
    }
    return std::nullopt;
}

bool DrivesModel::isConnected(const std::string& driveID) const
{
    return std::ranges::find(m_connected, driveID, &Drive::id) != m_connected.end();
}

DriveStatus DrivesModel::status(const std::string& driveID) const
{
    std::optional<Date> lastChecked;
    if (const auto scans = m_scans.find(driveID); scans != m_scans.end() && !scans->second.empty()) {
        lastChecked = scans->second.back().date;
    }
    if (!knownDrive(driveID)) {
        return DriveStatus{DriveStatus::NotConnected{}};
    }
    return DriveStatus::of(driveID, m_connected, lastChecked);
}

std::vector<KnownDrive> DrivesModel::sidebarDrives() const
{
    std::vector<KnownDrive> drives;
    for (const KnownDrive& known : m_known) {
        if (m_includedDriveIDs.contains(known.id())) {
            drives.push_back(known);
        }
    }
    // An included drive connected before it was first remembered.
    for (const Drive& drive : m_connected) {
        if (m_includedDriveIDs.contains(drive.id) &&
            std::ranges::find(drives, drive.id, &KnownDrive::id) == drives.end()) {
            drives.push_back({drive, currentDate()});
        }
    }
    for (const Drive& drive : m_connected) {
        if (drive.kind == Drive::Kind::timeMachine &&
            std::ranges::find(drives, drive.id, &KnownDrive::id) == drives.end()) {
            drives.push_back({drive, currentDate()});
        }
    }
    return drives;
}

std::vector<KnownDrive> DrivesModel::settingsDrives() const
{
    const Date seen = currentDate();
    std::vector<KnownDrive> drives;
    for (const Drive& drive : m_connected) {
        const auto stored = std::ranges::find(m_known, drive.id, &KnownDrive::id);
        drives.push_back(stored != m_known.end() ? *stored : KnownDrive{drive, seen});
    }
    std::vector<KnownDrive> unplugged;
    for (const KnownDrive& known : m_known) {
        if (!isConnected(known.id())) {
            unplugged.push_back(known);
        }
    }
    const NaturalOrder order(TextLocale::current());
    std::ranges::stable_sort(unplugged, [&order](const KnownDrive& a, const KnownDrive& b) {
        return order(a.drive.name, b.drive.name);
    });
    std::ranges::move(unplugged, std::back_inserter(drives));
    return drives;
}

void DrivesModel::storeIncluded()
{
    if (m_isDemo || !m_preferences) {
        return;
    }
    // std::set iterates in plain string order: stored sorted.
    const std::vector<std::string> ids(m_includedDriveIDs.begin(), m_includedDriveIDs.end());
    (void)m_preferences->set(includedDrivesKey, ids);
}

void DrivesModel::setIncluded(const Drive& drive, bool included)
{
    if (included && drive.kind != Drive::Kind::external) {
        return;
    }
    if (included) {
        m_includedDriveIDs.insert(drive.id);
    } else {
        m_includedDriveIDs.erase(drive.id);
    }
    storeIncluded();
    emit includedDrivesChanged();
    syncWatchers();
    refreshDriveEvents();
    if (included) {
        loadAndMeasure(drive);
    }
}

QCoro::Task<> DrivesModel::loadAndMeasure(Drive drive)
{
    TaskGuard guard = TaskGuard(this).stoppedBy(m_stop.get_token());
    if (!m_scans.contains(drive.id) && m_services.scans) {
        auto readScans = onWorkerThread(m_workerJobs, [services = m_services, id = drive.id] {
            auto read = services.scans(id);
            return read ? std::move(read->value) : std::vector<DriveScan>{};
        });
        auto scans = co_await readScans;
        if (!guard) {
            co_return;
        }
        m_scans.try_emplace(drive.id, std::move(scans));
        refreshDriveEvents();
    }
    if (const auto connected = std::ranges::find(m_connected, drive.id, &Drive::id);
        connected != m_connected.end()) {
        auto measuring = measure(*connected);
        co_await measuring;
    }
}

QCoro::Task<> DrivesModel::forget(std::string driveID)
{
    TaskGuard guard = TaskGuard(this).stoppedBy(m_stop.get_token());
    if (m_services.forgetDrive) {
        auto forgetting = onWorkerThread(m_workerJobs, [services = m_services, driveID] {
            return services.forgetDrive(driveID);
        });
        auto forgotten = co_await forgetting;
        if (!guard) {
            co_return;
        }
        if (!forgotten) {
            // Dropped here but kept in the history, it would return at the
            // next start: it stays listed, with the reason.
            m_forgetProblems[driveID] = forgotten.error().description();
            emit knownDrivesChanged();
            co_return;
        }
    }
    m_forgetProblems.erase(driveID);
    std::erase_if(m_known, [&driveID](const KnownDrive& known) { return known.id() == driveID; });
    const bool wasIncluded = m_includedDriveIDs.erase(driveID) > 0;
    m_scans.erase(driveID);
    dropMap(driveID);
    if (m_problems.erase(driveID) > 0) {
        emit problemsChanged();
    }
    if (wasIncluded) {
        storeIncluded();
        emit includedDrivesChanged();
    }
    emit knownDrivesChanged();
    refreshDriveEvents();
}

QCoro::Task<> DrivesModel::readConnectedDrives()
{
    if (!m_services.connected || m_stop.stop_requested()) {
        co_return;
    }
    TaskGuard guard = TaskGuard(this).stoppedBy(m_stop.get_token());
    auto readConnected =
        onWorkerThread(m_workerJobs, [services = m_services] { return services.connected(); });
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
    delete m_mountWatch;
    m_mountWatch = nullptr;
    if (!m_watchers.empty()) {
        m_watchers.clear();
        emit watchersChanged();
    }
    // Running measurements end here: nothing of them is kept.
    for (auto& [id, running] : m_running) {
        running->ended = true;
        running->stop.request_stop();
        m_measuring.erase(id);
    }
    if (!m_running.empty()) {
        m_running.clear();
        emit measuringChanged();
    }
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
    // The drives connected when the call began, the included set read afresh.
    const std::vector<Drive> drives = m_connected;
    TaskGuard guard(this);
    for (const Drive& drive : drives) {
        if (!guard.modelExists() || m_stop.stop_requested()) {
            co_return;
        }
        if (m_includedDriveIDs.contains(drive.id)) {
            auto measuring = measure(drive);
            co_await measuring;
        }
    }
}

QCoro::Task<> DrivesModel::measureChangedDrives()
{
    // The watchers see the top two levels of a drive and nothing at all of
    // a drive they cannot watch, so one whose used space is no longer its
    // last measurement's counts as changed too, read afresh now.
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
        m_measuring.contains(drive.id) || m_asking.contains(drive.id) ||
        m_stop.stop_requested() || !m_services.measure || !m_services.saveScan) {
        co_return;
    }
    const std::string id = drive.id;
    m_measuring.insert(id);
    const auto running = std::make_shared<RunningMeasurement>();
    m_running[id] = running;
    emit measuringChanged();
    TaskGuard guard = TaskGuard(this).stoppedBy(m_stop.get_token());

    const auto stored = m_scans.find(id);
    const std::optional<FolderSizes> previous =
        stored == m_scans.end() ? std::nullopt : previousFolders(stored->second);
    const auto finish = [this, id, running] {
        if (const auto current = m_running.find(id);
            current != m_running.end() && current->second == running) {
            m_running.erase(current);
        }
        m_measuring.erase(id);
        emit measuringChanged();
    };
    const auto fail = [this, finish, id](std::string problem) {
        m_problems[id] = std::move(problem);
        emit problemsChanged();
        finish();
    };
    auto measure = onWorkerThread(
        m_workerJobs, [services = m_services, drive, previous, stop = running->stop.get_token()] {
            return services.measure(drive, previous, stop);
        });
    auto measured = co_await measure;
    if (!guard.modelExists()) {
        co_return;
    }
    if (running->ended) {
        co_return; // unplugged or shut down meanwhile: already ended, the result is dropped
    }
    if (m_stop.stop_requested()) {
        finish(); // shut down meanwhile: the result is dropped, nothing stored
        co_return;
    }
    if (!measured) {
        fail(measured.error().description());
        co_return;
    }
    auto save = onWorkerThread(m_workerJobs, [services = m_services, scan = *measured] {
        return services.saveScan(scan);
    });
    auto outcome = co_await save;
    if (!guard.modelExists()) {
        co_return;
    }
    if (!outcome) {
        // Not kept unless the history keeps it. The drive was read: what
        // failed is the history, and its own error says how.
        fail(localized("Korvane measured %@ but couldn't save the measurement to its history: %@",
                       "A drive's problem when its measurement could not be stored; the drive's "
                       "name and the history's error",
                       {drive.name, outcome.error().description()}));
        co_return;
    }
    m_scans[id].push_back(std::move(*outcome));
    m_measuredSinceMount.insert(id);
    m_changedSinceScan.erase(id);
    if (m_problems.erase(id) > 0) {
        emit problemsChanged();
    }
    // The measurement ends with its stored scan: listing the drive's
    // applications is no part of it, so a drive unplugged meanwhile keeps its
    // scan without a problem.
    finish();
    refreshDriveEvents();
    auto listing = listApplications(std::move(drive));
    co_await listing;
}

QCoro::Task<> DrivesModel::listApplications(Drive drive)
{
    if (!m_services.applications || m_stop.stop_requested()) {
        co_return;
    }
    TaskGuard guard = TaskGuard(this).stoppedBy(m_stop.get_token());
    const std::string id = drive.id;
    auto listing = onWorkerThread(
        m_workerJobs, [services = m_services, drive] { return services.applications(drive); });
    auto applications = co_await listing;
    if (!guard || !isConnected(id)) {
        co_return; // unplugged meanwhile: what was read of it may be partial
    }
    m_applications[id] = std::move(applications);
    emit applicationsChanged();
}

QCoro::Task<> DrivesModel::measure(Drive drive)
{
    const std::string id = drive.id;
    if (m_stop.stop_requested() || m_asking.contains(id)) {
        co_return; // the request waiting for the answer is the one that measures
    }
    TaskGuard guard(this);
    const auto stored = m_scans.find(id);
    const bool neverMeasured = stored == m_scans.end() || stored->second.empty();
    const bool fullDiskAccess = hasFullDiskAccess && hasFullDiskAccess();
    if (!m_isDemo && !fullDiskAccess && neverMeasured && !m_explained.contains(id)) {
        m_explained.insert(id);
        bool goOn = true;
        if (askPermission) {
            m_asking.insert(id);
            auto asking = askPermission(drive);
            goOn = co_await asking;
            if (!guard.modelExists()) {
                co_return;
            }
            m_asking.erase(id);
        }
        if (m_stop.stop_requested()) {
            co_return;
        }
        if (!goOn) {
            m_problems[id] = localized(
                "Not checked yet. Choose Check Now when you're ready; macOS will ask whether "
                "Korvane may read this drive.",
                "A drive the person chose not to check yet");
            emit problemsChanged();
            co_return;
        }
    }
    auto measuring = runMeasurement(std::move(drive));
    co_await measuring;
}

QCoro::Task<> DrivesModel::loadApplications(std::string driveID)
{
    if (m_applications.contains(driveID) || !m_includedDriveIDs.contains(driveID) ||
        m_stop.stop_requested() || !m_services.applications) {
        co_return;
    }
    const auto stored = m_scans.find(driveID);
    if (stored == m_scans.end() || stored->second.empty()) {
        co_return;
    }
    const auto connected = std::ranges::find(m_connected, driveID, &Drive::id);
    if (connected == m_connected.end() || connected->kind != Drive::Kind::external) {
        co_return;
    }
    auto listing = listApplications(*connected);
    co_await listing;
}

void DrivesModel::markChanged(const std::string& driveID)
{
    m_changedSinceScan.insert(driveID);
}

} // namespace korvane::app
