#pragma once

// A session bus of the test's own: a dbus-daemon started for the test and
// stopped with it, so that bus names never meet the machine's session.

#include "testing/Patience.h"

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <atomic>
#include <optional>

namespace korvane::app::testing {

class PrivateBus {
public:
    PrivateBus()
    {
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                               QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        m_daemon.start();
        if (m_daemon.waitForStarted(korvane::testing::patienceMs) &&
            m_daemon.waitForReadyRead(korvane::testing::patienceMs)) {
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        }
    }
    ~PrivateBus()
    {
        for (const QString& name : m_connections) {
            QDBusConnection::disconnectFromBus(name);
        }
        m_daemon.kill();
        m_daemon.waitForFinished(korvane::testing::patienceMs);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    const QString& address() const { return m_address; }

    // A new connection to the bus (a new unique name).
    QDBusConnection connect()
    {
        static std::atomic<int> counter{0};
        const QString name = QStringLiteral("private-bus-%1").arg(counter++);
        m_connections.push_back(name);
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

} // namespace korvane::app::testing
