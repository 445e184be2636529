/*
 * Starts a dbus-daemon as a child process, reads the address it prints and opens connections to
 * it, which the destructor drops before it kills the daemon.
 */
#include "PrivateBus.h"

#include "testing/Patience.h"

#include <QUuid>

namespace korvane::app::testing {

PrivateBus::PrivateBus()
{
    m_daemon.setProgram("dbus-daemon");
    m_daemon.setArguments({"--session", "--nofork", "--nopidfile", "--print-address=1"});
    m_daemon.start();
    if (!m_daemon.waitForStarted(korvane::testing::patienceMs)) {
        return;
    }
    // Readable bytes may be just part of the address, so this waits for the end of the line.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(korvane::testing::patienceMs)) {
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    // Qt keeps named connections for the whole process until they are disconnected.
    for (const auto& name : m_connections) {
        QDBusConnection::disconnectFromBus(name);
    }
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.kill();
        m_daemon.waitForFinished(korvane::testing::patienceMs);
    }
}

QDBusConnection PrivateBus::connect(const QString& name)
{
    // Connection names are process-wide: keep them unique per bus.
    const QString unique = name + "-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_connections << unique;
    return QDBusConnection::connectToBus(m_address, unique);
}

} // namespace korvane::app::testing
