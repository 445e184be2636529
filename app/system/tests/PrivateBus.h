#pragma once

// A private D-Bus message bus for one test: a dbus-daemon of its own, so the
// tests never reach the machine's session or system bus (CI has neither).

#include <QDBusConnection>
#include <QProcess>
#include <QString>

namespace korvane::app::testing {

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // False when no dbus-daemon could be started (the test should skip).
    bool isRunning() const { return !m_address.isEmpty(); }
    const QString& address() const { return m_address; }

    // A new connection of its own (its own unique name), named `name`.
    QDBusConnection connect(const QString& name);

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

} // namespace korvane::app::testing
