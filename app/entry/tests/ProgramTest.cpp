// The program itself, run offscreen in a fixture home on a private session
// bus: it starts in Demo Mode and live, a second copy asks the first to come
// forward and quits, the desktop's "preferences" action opens Settings,
// SIGTERM ends it cleanly, and, on an X display of its own, its tray icon
// comes to the panel's tray whenever the tray starts.

#include "PrivateBus.h"
#include "services/BundleInfo.h"
#include "testing/Patience.h"
#include "testing/TempDir.h"
#include "testing/VirtualDisplay.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace korvane::app::program_test {
namespace {

namespace fs = std::filesystem;

// The StatusNotifier watcher of a desktop's panel, on the test's bus: a host
// (the panel) is registered with it, and it keeps the icons registered.
class FakeStatusNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredStatusNotifierItems)

public:
    bool isStatusNotifierHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registeredStatusNotifierItems() const { return m_items; }

public slots:
    void RegisterStatusNotifierItem(const QString& service)
    {
        m_items.push_back(service);
        emit StatusNotifierItemRegistered(service);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList m_items;
};

class ProgramTest : public ::testing::Test {
protected:
    // With `display`, the program runs on that X display instead of offscreen;
    // with `runtime`, its session's runtime folder is that one (else it has
    // none, as after su or in cron).
    QProcessEnvironment environment(const QString& busAddress, const QString& display = {},
                                    const QString& runtime = {}) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString home = QString::fromStdString((m_home.path() / "home").string());
        environment.insert("HOME", home);
        environment.insert("XDG_CONFIG_HOME", home + "/.config");
        environment.insert("XDG_DATA_HOME", home + "/.local/share");
        environment.insert("XDG_CACHE_HOME", home + "/.cache");
        environment.insert("XDG_STATE_HOME", home + "/.local/state");
        environment.remove("XDG_RUNTIME_DIR");
        if (!runtime.isEmpty())
            environment.insert("XDG_RUNTIME_DIR", runtime);
        environment.insert("QT_QPA_PLATFORM", display.isEmpty() ? "offscreen" : "xcb");
        if (!display.isEmpty()) {
            environment.insert("DISPLAY", display);
            // Qt's own desktop integration, whatever desktop runs the test.
            for (const char* name : {"XAUTHORITY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                                     "QT_QPA_PLATFORMTHEME", "WAYLAND_DISPLAY"})
                environment.remove(name);
        }
        environment.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
        // QtDBus leaves a libdbus allocation behind at exit.
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        return environment;
    }

    void start(QProcess& program, const QStringList& arguments, const QString& busAddress,
               const QString& display = {}, const QString& runtime = {})
    {
        program.setProcessEnvironment(environment(busAddress, display, runtime));
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(KORVANE_PROGRAM), arguments);
        ASSERT_TRUE(program.waitForStarted(korvane::testing::patienceMs));
    }

    // Where a copy's lock keeps its socket: beside the history's folder.
    fs::path socketPath() const
    {
        return m_home.path() / "home/.local/share/app.korvane.Korvane.socket";
    }

    // Waits, within the patience, until `program` listens or ends; whether
    // it listens.
    bool listens(QProcess& program) const
    {
        const auto end = std::chrono::steady_clock::now() + korvane::testing::patience;
        while (!fs::exists(socketPath()) && program.state() == QProcess::Running &&
               std::chrono::steady_clock::now() < end) {
            program.waitForFinished(100);
        }
        return fs::exists(socketPath());
    }

    // Accepted terms, so that the model starts as it does for a returning user.
    void acceptTerms()
    {
        const fs::path config = m_home.path() / "home/.config/Korvane";
        fs::create_directories(config);
        std::ofstream(config / "app.korvane.Korvane.json")
            << R"({"KorvaneAcceptedTermsVersion": ")" << legalTermsVersion() << R"("})";
    }

    static bool waitForName(QDBusConnection& bus, std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (bus.interface()->isServiceRegistered(QStringLiteral("app.korvane.Korvane"))) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // A second copy started with the bus at `busAddress` quits at once, having
    // asked `first`, which keeps running, to come forward.
    void expectASecondCopyBringsItForward(QProcess& first, const QString& busAddress,
                                          const QString& runtime = {})
    {
        QProcess second;
        start(second, {}, busAddress, {}, runtime);
        ASSERT_TRUE(second.waitForFinished(korvane::testing::patienceMs));
        EXPECT_EQ(second.exitCode(), 0);
        const QString secondLog = QString::fromUtf8(second.readAll());
        EXPECT_TRUE(secondLog.contains("it was asked to come forward")) << secondLog.toStdString();
        EXPECT_EQ(first.state(), QProcess::Running);
    }

    static QString stopped(QProcess& program)
    {
        program.terminate();
        EXPECT_TRUE(program.waitForFinished(korvane::testing::patienceMs));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        return QString::fromUtf8(program.readAll());
    }

    korvane::testing::TempDir m_home;
};

TEST_F(ProgramTest, demoModeRunsQuitsCleanlyAndASecondCopyActivatesIt)
{
    testing::PrivateBus bus;
    if (!bus.isRunning()) {
        GTEST_SKIP() << "dbus-daemon could not be started";
    }
    acceptTerms();
    QProcess first;
    start(first, {QStringLiteral("-KorvaneDemoMode"), QStringLiteral("YES")}, bus.address());
    QDBusConnection watcher = bus.connect();
    ASSERT_TRUE(waitForName(watcher, korvane::testing::patience))
        << QString::fromUtf8(first.readAll()).toStdString();

    expectASecondCopyBringsItForward(first, bus.address());

    const QString log = stopped(first);
    EXPECT_FALSE(log.contains(" error ")) << log.toStdString();
    EXPECT_TRUE(log.contains("Korvane quit")) << log.toStdString();
    // Demo Mode made no history.
    EXPECT_FALSE(fs::exists(m_home.path() / "home/.local/share/Korvane"));
    EXPECT_TRUE(fs::exists(m_home.path() / "home/.local/share/app.korvane.Korvane.lock"));
}

// With no session bus at all the rule still holds: a second copy finds the
// running one by its lock and asks it forward through its socket, then quits.
TEST_F(ProgramTest, withoutASessionBusASecondCopyActivatesTheFirst)
{
    acceptTerms();
    const QString noBus = QStringLiteral("unix:path=/nonexistent");
    QProcess first;
    start(first, {QStringLiteral("-KorvaneDemoMode"), QStringLiteral("YES")}, noBus);
    ASSERT_TRUE(listens(first)) << QString::fromUtf8(first.readAll()).toStdString();

    expectASecondCopyBringsItForward(first, noBus);
    const QString log = stopped(first);
    EXPECT_TRUE(log.contains("Korvane quit")) << log.toStdString();
}

// Copies of one user started from sessions with different runtime folders
// (two private ones, and none, as su, ssh or cron give) share one history, so
// they meet at one lock: the first keeps running and every later one asks it
// forward and quits.
TEST_F(ProgramTest, copiesWithDifferentRuntimeFoldersLeaveOneRunning)
{
    acceptTerms();
    const QString noBus = QStringLiteral("unix:path=/nonexistent");
    QStringList runtimes;
    for (const char* name : {"run-desktop", "run-other"}) {
        const fs::path folder = m_home.path() / name;
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
        runtimes.push_back(QString::fromStdString(folder.string()));
    }
    QProcess first;
    start(first, {QStringLiteral("-KorvaneDemoMode"), QStringLiteral("YES")}, noBus, {},
          runtimes[0]);
    ASSERT_TRUE(listens(first)) << QString::fromUtf8(first.readAll()).toStdString();

    for (const QString& runtime : {runtimes[1], QString(), runtimes[0]}) {
        SCOPED_TRACE(runtime.isEmpty() ? std::string("no runtime folder") : runtime.toStdString());
        expectASecondCopyBringsItForward(first, noBus, runtime);
    }
    const QString log = stopped(first);
    EXPECT_TRUE(log.contains("Korvane quit")) << log.toStdString();
}

// Quitting while the start's jobs are still on workers (the demo history's
// seeding, the reading of the machine's facts, the first scan) ends cleanly:
// the models go after their jobs, and nothing a job still reads is destroyed
// under it (the build is sanitized: a read of freed memory ends the program
// with an error). Quit as soon as the copy listens, while its models start,
// and as soon as it answers the desktop's search, while its first scan runs.
TEST_F(ProgramTest, quittingWhileBackgroundJobsRunEndsCleanly)
{
    acceptTerms();
    for (const char* demo : {"YES", "NO"}) {
        for (const bool whenReady : {false, true}) {
            SCOPED_TRACE(std::string("Demo Mode ") + demo +
                         (whenReady ? ", once it answers" : ", once it listens"));
            testing::PrivateBus bus;
            ASSERT_TRUE(bus.isRunning()) << "dbus-daemon could not be started";
            QProcess program;
            start(program, {QStringLiteral("-KorvaneDemoMode"), QString::fromLatin1(demo)},
                  bus.address());
            const fs::path socket = socketPath();
            QDBusConnection desktop = bus.connect();
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    if (program.state() != QProcess::Running)
                        return true;
                    if (!whenReady)
                        return fs::exists(socket);
                    return desktop.interface()
                        ->isServiceRegistered(QStringLiteral("app.korvane.Korvane"))
                        .value();
                },
                korvane::testing::patienceMs));
            ASSERT_EQ(program.state(), QProcess::Running)
                << QString::fromUtf8(program.readAll()).toStdString();
            if (whenReady) {
                QDBusMessage search = QDBusMessage::createMethodCall(
                    QStringLiteral("app.korvane.Korvane"),
                    QStringLiteral("/app/korvane/Korvane/SearchProvider"),
                    QStringLiteral("org.gnome.Shell.SearchProvider2"),
                    QStringLiteral("GetInitialResultSet"));
                search << QStringList{QStringLiteral("editor")};
                EXPECT_EQ(desktop.call(search, QDBus::Block, 30'000).type(),
                          QDBusMessage::ReplyMessage);
            }
            const QString log = stopped(program);
            // Any sanitizer the build has: Address or Thread.
            EXPECT_FALSE(log.contains("Sanitizer")) << log.toStdString();
            EXPECT_FALSE(log.contains("runtime error")) << log.toStdString();
            EXPECT_TRUE(log.contains("Korvane quit")) << log.toStdString();
        }
    }
}

TEST_F(ProgramTest, theDesktopsPreferencesActionOpensSettingsInDemoModeAndLive)
{
    acceptTerms();
    for (const bool demo : {true, false}) {
        SCOPED_TRACE(demo ? "Demo Mode" : "live");
        testing::PrivateBus bus; // one each, so the first copy's name is gone
        if (!bus.isRunning()) {
            GTEST_SKIP() << "dbus-daemon could not be started";
        }
        QProcess program;
        start(program,
              demo ? QStringList{QStringLiteral("-KorvaneDemoMode"), QStringLiteral("YES")}
                   : QStringList{QStringLiteral("-KorvaneDemoMode"), QStringLiteral("NO")},
              bus.address());
        QDBusConnection desktop = bus.connect();
        ASSERT_TRUE(waitForName(desktop, korvane::testing::patience))
            << QString::fromUtf8(program.readAll()).toStdString();
        QDBusMessage action = QDBusMessage::createMethodCall(
            QStringLiteral("app.korvane.Korvane"), QStringLiteral("/app/korvane/Korvane"),
            QStringLiteral("org.freedesktop.Application"), QStringLiteral("ActivateAction"));
        action << QStringLiteral("preferences") << QVariantList() << QVariantMap();
        const QDBusMessage reply = desktop.call(action, QDBus::Block, 30'000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // The window's tabs build and read the services for a moment.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const QString log = stopped(program);
        EXPECT_TRUE(log.contains("Settings opened (with the model's tabs)")) << log.toStdString();
        EXPECT_FALSE(log.contains(" error ")) << log.toStdString();
    }
}

// Two copies started at the same moment: exactly one stays, whichever
// claims the session-bus name, and the other asks it forward and quits. The
// running copy serves the desktop's search under the same name.
TEST_F(ProgramTest, twoCopiesStartedTogetherLeaveOneRunningThatServesSearch)
{
    acceptTerms();
    for (int trial = 0; trial < 3; ++trial) {
        SCOPED_TRACE(trial);
        testing::PrivateBus bus;
        if (!bus.isRunning()) {
            GTEST_SKIP() << "dbus-daemon could not be started";
        }
        const QStringList demo{QStringLiteral("-KorvaneDemoMode"), QStringLiteral("YES")};
        QProcess first;
        QProcess second;
        start(first, demo, bus.address());
        start(second, demo, bus.address());
        QDBusConnection watcher = bus.connect();
        ASSERT_TRUE(waitForName(watcher, korvane::testing::patience));
        const auto end = std::chrono::steady_clock::now() + korvane::testing::patience;
        while (first.state() == QProcess::Running && second.state() == QProcess::Running &&
               std::chrono::steady_clock::now() < end) {
            first.waitForFinished(100);
            second.waitForFinished(100);
        }
        const bool firstRuns = first.state() == QProcess::Running;
        const bool secondRuns = second.state() == QProcess::Running;
        ASSERT_NE(firstRuns, secondRuns) << "exactly one copy runs";
        QProcess& quitter = firstRuns ? second : first;
        EXPECT_EQ(quitter.exitCode(), 0);
        EXPECT_TRUE(QString::fromUtf8(quitter.readAll()).contains("Another copy of Korvane runs"));

        QDBusMessage search = QDBusMessage::createMethodCall(
            QStringLiteral("app.korvane.Korvane"),
            QStringLiteral("/app/korvane/Korvane/SearchProvider"),
            QStringLiteral("org.gnome.Shell.SearchProvider2"),
            QStringLiteral("GetInitialResultSet"));
        search << QStringList{QStringLiteral("editor")};
        const QDBusMessage reply = watcher.call(search, QDBus::Block, 30'000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        stopped(firstRuns ? first : second);
    }
}

// The panel's tray, as the panel announces it on the session bus (its
// StatusNotifier watcher takes its name with a host registered), gets the
// program's icon whether it was there before the program started or comes
// after it: the program, on an X display of its own with no tray of any
// other kind, registers its icon with the watcher.
TEST_F(ProgramTest, theTrayIconComesToThePanelsTrayWhetherTheTrayStartsFirstOrLater)
{
    acceptTerms();
    for (const bool trayFirst : {true, false}) {
        SCOPED_TRACE(trayFirst ? "the tray first" : "the tray after the program");
        testing::PrivateBus bus;
        ASSERT_TRUE(bus.isRunning()) << "dbus-daemon could not be started";
        korvane::testing::VirtualDisplay display;
        ASSERT_TRUE(display.isRunning()) << display.error();
        QDBusConnection panel = bus.connect();
        FakeStatusNotifierWatcher watcher;
        const auto startTray = [&] {
            ASSERT_TRUE(panel.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                             QDBusConnection::ExportAllContents));
            ASSERT_TRUE(panel.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        };
        if (trayFirst)
            startTray();
        QProcess program;
        start(program, {QStringLiteral("-KorvaneDemoMode"), QStringLiteral("YES")}, bus.address(),
              QString::fromStdString(display.name()));
        // The program is up once it answers the desktop's search, which it
        // serves after its scenes (and their tray icon) are made. The test
        // waits without blocking: the watcher answers the program meanwhile.
        QDBusConnection desktop = bus.connect();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return desktop.interface()->isServiceRegistered(QStringLiteral("app.korvane.Korvane")) ||
                       program.state() != QProcess::Running;
            },
            korvane::testing::patienceMs));
        ASSERT_EQ(program.state(), QProcess::Running) << QString::fromUtf8(program.readAll()).toStdString();
        QDBusMessage search = QDBusMessage::createMethodCall(
            QStringLiteral("app.korvane.Korvane"), QStringLiteral("/app/korvane/Korvane/SearchProvider"),
            QStringLiteral("org.gnome.Shell.SearchProvider2"), QStringLiteral("GetInitialResultSet"));
        search << QStringList{QStringLiteral("editor")};
        QDBusPendingCall answer = desktop.asyncCall(search, korvane::testing::patienceMs);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }, korvane::testing::patienceMs));
        ASSERT_FALSE(answer.isError()) << answer.error().message().toStdString();
        if (!trayFirst)
            startTray();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !watcher.registeredStatusNotifierItems().isEmpty(); },
                                    korvane::testing::patienceMs))
            << "no icon was registered with the tray";
        const QString log = stopped(program);
        EXPECT_FALSE(log.contains(" error ")) << log.toStdString();
        panel.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        panel.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    }
}

TEST_F(ProgramTest, liveModeOpensTheHistoryOfTheHome)
{
    acceptTerms();
    QProcess program;
    // No session bus: the copy runs alone.
    start(program, {}, QStringLiteral("unix:path=/nonexistent"));
    const fs::path history = m_home.path() / "home/.local/share/Korvane/history.sqlite";
    const auto end = std::chrono::steady_clock::now() + korvane::testing::patience;
    while (!fs::exists(history) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(fs::exists(history));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const QString log = stopped(program);
    EXPECT_FALSE(log.contains(" error ")) << log.toStdString();
}

} // namespace
} // namespace korvane::app::program_test

#include "ProgramTest.moc"
