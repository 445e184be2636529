#pragma once

// The companion model of external drives, in the part the application model
// uses: the connected drives, the drives the user included (read from the
// preferences when made, "KorvaneIncludedDrives"), the events of their
// measurements for the Activity page, and the hooks the application model
// sets.
//
// Main thread only. The hooks hold the application model weakly.

#include <QObject>

#ifndef Q_MOC_RUN
#include "model/ModelTask.h"
#include "records/Drive.h"
#include "records/StorageEvent.h"
#include "services/DriveServices.h"
#endif

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace korvane::app {

class UserDefaults;

class DrivesModel : public QObject {
    Q_OBJECT

public:
    DrivesModel(DriveServices services, bool isDemo, std::shared_ptr<UserDefaults> preferences,
                QObject* parent = nullptr);
    ~DrivesModel() override;

    bool isDemo() const { return m_isDemo; }
    const std::set<std::string>& includedDriveIDs() const { return m_includedDriveIDs; }
    const std::vector<Drive>& connectedDrives() const { return m_connected; }

    // The events of every included drive's measurements; empty when no drive
    // is included.
    std::vector<StorageEvent> includedDriveEvents() const;
    // Replaces the events of the included drives' measurements (the drive
    // measurement sets them) and calls onScansChanged.
    void setIncludedDriveEvents(std::vector<StorageEvent> events);

    // Reads the connected drives off the main thread and sets them.
    QCoro::Task<> start();
    // Stops following drives; later results change nothing.
    void shutDown();

    // Hooks set by the application model.
    std::function<bool()> hasFullDiskAccess;
    std::function<void()> onScansChanged;

signals:
    void connectedDrivesChanged();

private:
    const DriveServices m_services;
    const bool m_isDemo;
    std::shared_ptr<UserDefaults> m_preferences;
    std::set<std::string> m_includedDriveIDs;
    std::vector<Drive> m_connected;
    std::vector<StorageEvent> m_driveEvents;
    std::stop_source m_stop;
};

} // namespace korvane::app
