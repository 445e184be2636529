// The helper's systemd units through a fake systemd manager on a private bus.

#include "system/SystemdHelperDaemon.h"

#include "PrivateBus.h"
#include "system/BackgroundTask.h"

#include <QCoreApplication>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace korvane::app::systemd_helper_daemon_test {

// Stands in for the manager object on the bus. The slot names and signatures are the D-Bus
// interface, so renaming one breaks the calls that reach it. QDBusContext gives a slot the message
// being handled, which is needed for error replies and for reading the interactive flag.
class FakeSystemd : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.systemd1.Manager")
public:
    // Enabling and disabling overwrite this, so a status asked afterwards shows the last change.
    QString state = "disabled"; // empty: no such unit
    // Matched as a prefix of the recorded text, so a bare method name refuses that method whatever
    // its arguments.
    QString refuse;             // a method that answers with access denied
    QStringList calls;

public slots:
    QString GetUnitFileState(const QString& file)
    {
        calls << "GetUnitFileState " + file;
        if (state.isEmpty()) {
            // The error reply takes the place of the normal one, so the value returned below is
            // not sent.
            sendErrorReply("org.freedesktop.systemd1.NoSuchUnit", "No such unit");
        }
        return state;
    }
    bool EnableUnitFiles(const QStringList& files, bool runtime, bool force)
    {
        // A flag is written only when it is true, so an expected entry that ends in the file name
        // also proves that neither runtime nor force was passed.
        record("EnableUnitFiles " + files.join(",") + (runtime ? " runtime" : "") +
               (force ? " force" : ""));
        state = "enabled";
        return true;
    }
    bool DisableUnitFiles(const QStringList& files, bool)
    {
        record("DisableUnitFiles " + files.join(","));
        state = "disabled";
        return true;
    }
    void Reload() { record("Reload"); }
    QDBusObjectPath StartUnit(const QString& unit, const QString& mode)
    {
        record("StartUnit " + unit + " " + mode);
        return QDBusObjectPath("/job/1");
    }
    QDBusObjectPath StopUnit(const QString& unit, const QString& mode)
    {
        record("StopUnit " + unit + " " + mode);
        return QDBusObjectPath("/job/2");
    }

private:
    // The suffix is added when the flag is absent, so the plain entries in the expected lists also
    // check that each change allowed interactive authorisation.
    void record(const QString& call)
    {
        // Changes ask polkit, which may ask the user: only with the flag set.
        calls << call + (message().isInteractiveAuthorizationAllowed() ? "" : " (not interactive)");
        // The empty check is needed because every string starts with the empty string; without it
        // all changes would be refused by default.
        if (call.startsWith(refuse) && !refuse.isEmpty()) {
            sendErrorReply("org.freedesktop.DBus.Error.AccessDenied", "Not authorised");
        }
    }
};

namespace {

// The fake's slots run through this thread's event loop, so the work is handed off and events are
// processed here until its future finishes. A blocking call made directly from the test would keep
// the fake from answering.
template <class Work> auto await(Work work)
{
    auto future = runInBackground(std::move(work));
    korvane::testing::processUntil([&] { return future.isFinished(); });
    return future.result();
}

TEST(SystemdHelperDaemonTest, statusRegisterAndUnregister)
{
    testing::PrivateBus bus;
    if (!bus.isRunning()) {
        GTEST_SKIP() << "dbus-daemon could not be started (the dbus package is missing)";
    }
    FakeSystemd systemd;
    auto server = bus.connect("systemd");
    // The object is exported before the name is claimed, so whoever finds the name also finds the
    // object.
    ASSERT_TRUE(server.registerObject("/org/freedesktop/systemd1", &systemd,
                                      QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(server.registerService("org.freedesktop.systemd1"));
    // Shared, and captured by value in each lambda below, so the daemon lives as long as the work
    // that uses it.
    auto daemon =
        std::make_shared<SystemdHelperDaemon>(bus.connect("client"), "app.korvane.Korvane");

    EXPECT_EQ(await([daemon] { return daemon->status(); }), HelperDaemonStatus::notRegistered);
    systemd.state = "";
    EXPECT_EQ(await([daemon] { return daemon->status(); }), HelperDaemonStatus::notFound);
    systemd.state = "masked";
    EXPECT_EQ(await([daemon] { return daemon->status(); }), HelperDaemonStatus::unknown);

    systemd.state = "disabled";
    // Drops the entries left by the status calls, so the list compared next holds the registration
    // alone.
    systemd.calls.clear();
    ASSERT_TRUE(await([daemon] { return daemon->registerDaemon(); }));
    EXPECT_EQ(systemd.calls,
              (QStringList{"EnableUnitFiles app.korvane.Korvane.helper.socket", "Reload",
                           "StartUnit app.korvane.Korvane.helper.socket replace"}));
    EXPECT_EQ(await([daemon] { return daemon->status(); }), HelperDaemonStatus::enabled);

    systemd.calls.clear();
    ASSERT_TRUE(await([daemon] { return daemon->unregisterDaemon(); }));
    // The socket stops before the service, because a socket still listening could start the
    // service again on a new connection.
    EXPECT_EQ(systemd.calls, (QStringList{"StopUnit app.korvane.Korvane.helper.socket replace",
                                          "StopUnit app.korvane.Korvane.helper.service replace",
                                          "DisableUnitFiles app.korvane.Korvane.helper.socket"}));

    // A refusal is the system's error, unchanged, and nothing after it runs.
    systemd.refuse = "EnableUnitFiles";
    systemd.calls.clear();
    const auto refused = await([daemon] { return daemon->registerDaemon(); });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().name, "org.freedesktop.DBus.Error.AccessDenied");
    // Just the refused call is there; going on with the reload and the start would make it three.
    EXPECT_EQ(systemd.calls.size(), 1);
}

TEST(SystemdHelperDaemonTest, withoutASystemBusNothingIsKnown)
{
    // No connection was ever opened under this name, so the object is disconnected and calls fail
    // without a fake to answer them. That is why await is not needed here.
    SystemdHelperDaemon daemon(QDBusConnection(QString("none")), "app.korvane.Korvane");
    EXPECT_EQ(daemon.status(), HelperDaemonStatus::unknown);
    EXPECT_FALSE(daemon.registerDaemon());
    EXPECT_EQ(SystemdHelperDaemon::statusForUnitFileState("enabled"), HelperDaemonStatus::enabled);
    EXPECT_EQ(SystemdHelperDaemon::statusForUnitFileState("static"), HelperDaemonStatus::unknown);
}

} // namespace
} // namespace korvane::app::systemd_helper_daemon_test

#include "SystemdHelperDaemonTest.moc"
#include "testing/EventLoopWait.h"
