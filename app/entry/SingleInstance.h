#pragma once

// At most one running copy per desktop session. The first copy owns the
// session-bus name "app.korvane.Korvane" and answers
// org.freedesktop.Application.Activate on "/app/korvane/Korvane" (and its
// ActivateAction "preferences", which opens Settings). A later
// copy finds the name's owner, and when the owner runs this same executable
// (the device and inode of /proc/PID/exe), asks it to activate and quits. A
// copy of another executable (another installation) does not count. Without
// a session bus every copy runs alone.
//
// Main thread only.

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>
#include <optional>
#include <sys/types.h>
#include <unistd.h>

namespace korvane::app {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr const char* serviceName = "app.korvane.Korvane";
    static constexpr const char* objectPath = "/app/korvane/Korvane";
    static constexpr const char* interfaceName = "org.freedesktop.Application";

    // `self` is this process; tests give another one.
    explicit SingleInstance(QDBusConnection bus, pid_t self = ::getpid(),
                            QObject* parent = nullptr);

    // The process that owns the name and runs this same executable, when it
    // is not `self`; none without a bus, without an owner, or for an owner
    // that runs another program.
    std::optional<pid_t> otherRunningInstance() const;

    // Asks the other copy to activate and waits (at most 5 s) for its answer;
    // false when it did not answer.
    bool activateOther() const;

    // Takes the name and serves activation; false when the bus is not
    // connected or the name is owned already.
    bool claim();

    // Whether two processes run the same executable file.
    static bool sameExecutable(pid_t first, pid_t second);

signals:
    // Another copy (or the desktop) asked this one to come to the front.
    void activationRequested();
    // The desktop asked for the application's preferences (Settings).
    void settingsRequested();

private:
    friend class ApplicationAdaptor;

    QDBusConnection m_bus;
    pid_t m_self;
    bool m_claimed = false;
};

} // namespace korvane::app
