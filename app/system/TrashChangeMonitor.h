#pragma once

// Tells when the user's Trash folder may have changed (something trashed,
// put back or emptied, also by other programs), so its contents are read
// again. It does not say what changed.
//
// It follows the Trash folder and its files/ and info/ folders with inotify.
// A burst of events gives one `changed` signal. When one of the folders is
// removed or renamed its watch is dead: the watches are set up again at once,
// and while that is not possible (the folder is missing, the system's watch
// limit is reached) the folders' modification times are polled every
// `pollInterval` instead; each tick also tries the watches again, and a
// change of a modification time (a folder appearing or disappearing
// included) is signalled.
//
// A user who never trashed anything has no Trash folder yet: the monitor
// polls until it appears.
//
// Main thread only; nothing blocks.

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace korvane::app {

class TrashChangeMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultPollInterval{5000};
    // Events closer together than this are one change.
    static constexpr std::chrono::milliseconds coalescing{100};

    // `trashFolder`: the folder holding files/ and info/.
    explicit TrashChangeMonitor(std::string trashFolder,
                                std::chrono::milliseconds pollInterval = defaultPollInterval,
                                QObject* parent = nullptr);
    ~TrashChangeMonitor() override;

    const std::string& trashFolder() const { return m_folder; }

    void start();
    void stop();

    // The kernel reports changes (no polling).
    bool usesEvents() const { return m_notifier != nullptr; }
    // The descriptor of the watches; -1 while polling or stopped (tests look
    // at it to see that no dead watch is kept).
    int eventDescriptor() const { return m_inotify; }

signals:
    void changed();

private:
    using Times = std::array<std::optional<std::pair<long long, long>>, 3>;

    bool arm();
    void disarm();
    void readEvents();
    void poll();
    Times modificationTimes() const;
    void signalChange();

    std::string m_folder;
    std::chrono::milliseconds m_pollInterval;
    bool m_running = false;
    int m_inotify = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_pollTimer;
    QTimer m_coalesceTimer;
    Times m_times;
};

// Keeps the one Trash watch of a consumer: starting a new one ends the old.
class TrashWatchHandle {
public:
    void start(std::unique_ptr<TrashChangeMonitor> monitor);
    void cancel();
    TrashChangeMonitor* monitor() const { return m_monitor.get(); }

private:
    std::unique_ptr<TrashChangeMonitor> m_monitor;
};

} // namespace korvane::app
