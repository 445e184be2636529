#pragma once

// The companion model of external drives, in the part the application model
// uses: the connected drives, the drives the user included (read from the
// preferences when made, "KorvaneIncludedDrives"), their stored measurements,
// the measuring of included drives beside a scan, a problem text per drive,
// the applications found on a measured drive, and the events of the
// measurements for the Activity page.
//
// A drive is measured one at a time (a second request while one runs does
// nothing); after an automatic scan only the included drives marked changed
// since their last measurement, and measured before, are measured again;
// after any other scan every connected included drive is.
//
// Each connected included external drive has a change watcher (inotify on
// its top-level folders, batched); a drive that cannot be watched falls back
// to the comparison of its used space at each automatic check. Before a
// drive's first measurement the person may be told what the system will ask
// (askPermission); while that question is up, no request measures the drive.
//
// A measurement ends when its scan is stored, when its drive is unplugged
// before that (with the problem text of an unreadable drive) and when the
// model shuts down (with nothing kept).
//
// Main thread only. Every outside effect goes through DriveServices, on a
// worker. The hooks hold the application model weakly.

#include <QObject>

class QSocketNotifier;

#ifndef Q_MOC_RUN
#include "model/DriveChangeWatcher.h"
#include "model/ModelTask.h"
#include "records/Drive.h"
#include "records/DriveScan.h"
#include "records/DriveStatus.h"
#include "records/KnownDrive.h"
#include "records/InstalledApplication.h"
#include "records/StorageEvent.h"
#include "services/DriveServices.h"
#endif

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace korvane::app {

class UserDefaults;

class DrivesModel : public QObject {
    Q_OBJECT

public:
    // A folder of an included drive that grew or shrank by this much between
    // two measurements is an Activity event.
    static constexpr std::int64_t eventThreshold = 500'000'000;

    // Answers whether to go on measuring a drive after explaining what the
    // system is about to ask; the program installs the alert that asks.
    using AskPermission = std::function<QCoro::Task<bool>(Drive drive)>;
    // The question every model made from now on starts with (none: models
    // measure without asking). Main thread; set before models are made.
    static void setDefaultAskPermission(AskPermission ask);

    // The object name of a drive's storage map kept as a child of this
    // model; such children are dropped when the drive is forgotten or the
    // history is erased.
    static QString mapObjectName(const std::string& driveID);

    DrivesModel(DriveServices services, bool isDemo, std::shared_ptr<UserDefaults> preferences,
                QObject* parent = nullptr);
    ~DrivesModel() override;

    bool isDemo() const { return m_isDemo; }
    const std::set<std::string>& includedDriveIDs() const { return m_includedDriveIDs; }
    const std::vector<Drive>& connectedDrives() const { return m_connected; }
    // The stored measurements of each drive whose measurements were read,
    // oldest first.
    const std::map<std::string, std::vector<DriveScan>>& scans() const { return m_scans; }
    // The drives being measured now.
    const std::set<std::string>& measuring() const { return m_measuring; }
    // Why a drive's last measurement failed; none after a measurement worked.
    const std::map<std::string, std::string>& problems() const { return m_problems; }
    // The applications found on each measured drive.
    const std::map<std::string, std::vector<InstalledApplication>>& applications() const
    {
        return m_applications;
    }
    // The drives marked changed since their last measurement.
    const std::set<std::string>& changedSinceScan() const { return m_changedSinceScan; }
    // The remembered external drives, in the history's order.
    const std::vector<KnownDrive>& knownDrives() const { return m_known; }
    // The drives whose explanation was offered during this model's life.
    const std::set<std::string>& explained() const { return m_explained; }
    // How changes of a watched drive are learnt; none for a drive without a
    // watcher (not connected, not included, not external, Demo Mode).
    std::optional<DriveChangeWatcher::Mode> watchMode(const std::string& driveID) const;
    // Why forgetting a drive failed; the drive stays listed meanwhile.
    const std::map<std::string, std::string>& forgetProblems() const { return m_forgetProblems; }

    // The remembered record of a drive, else the connected drive as a record
    // seen now; none for a drive neither remembered nor connected.
    std::optional<KnownDrive> knownDrive(const std::string& driveID) const;
    bool isConnected(const std::string& driveID) const;
    // Connected with the drive as it is now, or not connected with its last
    // measurement's date.
    DriveStatus status(const std::string& driveID) const;
    // The sidebar's drives: the remembered included drives (connected or
    // not), then the connected Time Machine drives not among them.
    std::vector<KnownDrive> sidebarDrives() const;
    // The Drives settings' rows: every connected drive (its remembered record
    // when there is one), then the remembered drives not connected, by name
    // in natural order.
    std::vector<KnownDrive> settingsDrives() const;
    // Includes an external drive (stores the set, loads its measurements and
    // measures it when connected) or excludes a drive of any kind.
    void setIncluded(const Drive& drive, bool included);
    // Deletes the drive and its measurements from the history and drops it;
    // when the history cannot delete it, the drive stays (it would come back
    // at the next start) and its forget problem says why.
    QCoro::Task<> forget(std::string driveID);

    // The events of every included drive's measurements; empty when no drive
    // is included.
    std::vector<StorageEvent> includedDriveEvents() const;
    // Replaces the events of the included drives' measurements and calls
    // onScansChanged (a measurement sets them from the stored scans).
    void setIncludedDriveEvents(std::vector<StorageEvent> events);

    // Reads the remembered drives, the included ones' measurements and the
    // connected drives off the main thread, then follows the mount table.
    QCoro::Task<> start();
    // Reads the connected drives again, remembers the external ones and,
    // with `measure`, measures the included ones not measured since they
    // were mounted.
    QCoro::Task<> refresh(bool measure);
    // Stops following drives: no measurement starts after it and a result
    // that arrives after it is dropped.
    void shutDown();

    // Beside a scan the user or a check started: every connected included
    // drive, one after another.
    QCoro::Task<> measureIncludedDrives();
    // Beside an automatic check: the connected included drives marked changed
    // that have at least one stored measurement. A drive whose used space
    // differs from its last measurement's is marked changed first.
    QCoro::Task<> measureChangedDrives();
    // Measures a drive on request (Check Now, a mount, a scan): before the
    // first measurement of a drive, outside Demo Mode and without Full Disk
    // Access, asks once per model's life; "not now" leaves a problem text.
    // Does nothing while the question for this drive is up.
    QCoro::Task<> measure(Drive drive);
    // Measures one drive when it is external, included, not being measured
    // and the model is not shut down; stores the measurement or sets the
    // drive's problem text. The measurement ends once its scan is stored;
    // the drive's applications are listed after it.
    QCoro::Task<> runMeasurement(Drive drive);
    // Lists the applications of an included, connected, measured external
    // drive once (a measurement lists them again).
    QCoro::Task<> loadApplications(std::string driveID);
    // Something changed on the drive since it was last measured.
    void markChanged(const std::string& driveID);
    // The history was erased: every measurement, its events, applications and
    // problems are forgotten (the included drives and the connected list stay).
    void forgetMeasurements();

    // Hooks set by the application model.
    std::function<Date()> now;
    std::function<bool()> hasFullDiskAccess;
    std::function<void()> onScansChanged;
    AskPermission askPermission;
    // How long a watcher gathers a drive's events before it reports them.
    std::chrono::milliseconds changeBatchLatency = DriveChangeWatcher::defaultLatency;

signals:
    void connectedDrivesChanged();
    void knownDrivesChanged();
    void includedDrivesChanged();
    void scansChanged();
    void measuringChanged();
    void problemsChanged();
    void applicationsChanged();
    void watchersChanged();

private:
    // Reads the connected drives off the main thread and sets them.
    QCoro::Task<> readConnectedDrives();
    QCoro::Task<> measureConnected(std::function<bool(const Drive&)> wanted);
    void refreshDriveEvents();
    // Stores the included drives' events, then emits scansChanged and calls onScansChanged.
    void publishScans(std::vector<StorageEvent> events);
    std::string driveName(const std::string& driveID) const;
    void storeIncluded();
    // Re-reads the drives when the mount table changes.
    void observeMounts();
    QCoro::Task<> loadAndMeasure(Drive drive);
    // Lists the applications of the drive and keeps them, unless it was
    // unplugged or the model shut down meanwhile.
    QCoro::Task<> listApplications(Drive drive);
    Date currentDate() const;
    // Keeps one watcher per connected included external drive.
    void syncWatchers();
    // Ends the measurements of drives no longer connected, with a problem text.
    void endMeasurementsOfUnpluggedDrives();
    void dropMap(const std::string& driveID);

    const DriveServices m_services;
    const bool m_isDemo;
    std::shared_ptr<UserDefaults> m_preferences;
    std::set<std::string> m_includedDriveIDs;
    std::vector<Drive> m_connected;
    std::vector<KnownDrive> m_known;
    std::set<std::string> m_measuredSinceMount;
    std::map<std::string, std::string> m_forgetProblems;
    class QSocketNotifier* m_mountWatch = nullptr;
    std::map<std::string, std::vector<DriveScan>> m_scans;
    std::set<std::string> m_measuring;
    std::map<std::string, std::string> m_problems;
    std::map<std::string, std::vector<InstalledApplication>> m_applications;
    std::set<std::string> m_changedSinceScan;
    std::vector<StorageEvent> m_driveEvents;
    std::set<std::string> m_explained;
    std::set<std::string> m_asking; // the explanation is up for these drives
    std::map<std::string, std::unique_ptr<DriveChangeWatcher>> m_watchers;
    // A running measurement, ended early when its drive goes or the model
    // shuts down; its result is then dropped.
    struct RunningMeasurement {
        std::stop_source stop;
        bool ended = false;
    };
    std::map<std::string, std::shared_ptr<RunningMeasurement>> m_running;
    std::stop_source m_stop;
    WorkerJobs m_workerJobs; // waited for (within a bound) when the model goes
};

} // namespace korvane::app
