#pragma once

// Notices writes on one external drive: inotify watches on the drive's mount
// folder and on each of its visible top-level folders (on the drive's own
// device), whose events are gathered into batches: the first event after a
// quiet spell starts the latency (60 s by default) and, when it ends, the
// change handler is called once for everything that arrived meanwhile. A
// top-level folder made later is watched as soon as it appears. Nothing that
// happened before the watcher started is reported.
//
// inotify is not recursive: a write deeper than a top-level folder's own
// entries is not seen here, which is why the drives model still compares a
// watched drive's used space at each automatic check.
//
// Where the drive cannot be watched (a network file system, whose remote
// writes never reach inotify; or the system's inotify limits are used up)
// the watcher holds no watches and says so through mode(): the drive's
// changes are then learnt only from its used space.
//
// Main thread only. The handler is called on the main thread and never after
// stop() or destruction.

#include <QObject>

#include <chrono>
#include <functional>
#include <map>
#include <string>

class QSocketNotifier;
class QTimer;

namespace korvane::app {

class DriveChangeWatcher : public QObject {
    Q_OBJECT

public:
    enum class Mode {
        fileEvents, // the drive's file-system events are followed
        usedSpace,  // no events: its used space is compared instead
    };
    enum class Fallback {
        none,
        networkFileSystem, // writes made elsewhere never reach inotify
        tooManyWatches,    // the system's inotify instances or watches are used up
        unavailable,       // the folder could not be watched at all
    };

    static constexpr std::chrono::milliseconds defaultLatency = std::chrono::seconds(60);

    DriveChangeWatcher(std::string path, std::function<void()> onChange,
                       std::chrono::milliseconds latency = defaultLatency,
                       QObject* parent = nullptr);
    ~DriveChangeWatcher() override;

    const std::string& path() const { return m_path; }
    Mode mode() const { return m_fallback == Fallback::none ? Mode::fileEvents : Mode::usedSpace; }
    Fallback fallback() const { return m_fallback; }
    // How many folders are watched now (the mount folder included).
    std::size_t watchCount() const { return m_watches.size(); }

    // Stops following the drive; a batch in progress is dropped. A second
    // call does nothing.
    void stop();

private:
    void start();
    // Adds a watch on `folder` (relative name, empty for the mount folder);
    // false when the system refused for lack of watches.
    bool watch(const std::string& name);
    void readEvents();
    void deliver();

    std::string m_path;
    std::function<void()> m_onChange;
    std::chrono::milliseconds m_latency;
    Fallback m_fallback = Fallback::none;
    int m_descriptor = -1;
    unsigned long long m_device = 0;
    std::map<int, std::string> m_watches; // watch descriptor → folder name ("" for the mount)
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_batch = nullptr;
    bool m_pending = false;
};

} // namespace korvane::app
