// Whether the desktop has a tray, followed on a session bus of the test's
// own as a panel announces it: its StatusNotifier watcher coming and going,
// and a host (the panel that shows the icons) registering with it and
// leaving it. The watcher answers from a thread of its own, as another
// process would, so that a blocking call of this one reaches it.

#include "../../entry/tests/PrivateBus.h"
#include "testing/Patience.h"
#include "window/DesktopTray.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace korvane::app::desktop_tray_test {
namespace {

using korvane::testing::patienceMs;

// A panel's StatusNotifier watcher whose host comes and goes.
class PanelWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)

public:
    bool isStatusNotifierHostRegistered() const { return m_host; }

    // From the test's thread: the host registers or leaves, as the watcher
    // announces it.
    void setHost(bool registered)
    {
        QMetaObject::invokeMethod(
            this,
            [this, registered] {
                m_host = registered;
                if (registered)
                    emit StatusNotifierHostRegistered();
                else
                    emit StatusNotifierHostUnregistered();
            },
            Qt::BlockingQueuedConnection);
    }

signals:
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();

private:
    std::atomic<bool> m_host = false;
};

// The panel: the watcher on its own connection and thread, with its name
// taken while it runs.
class Panel {
public:
    explicit Panel(testing::PrivateBus& bus)
        : m_connection(bus.connect())
        , m_watcher(new PanelWatcher)
    {
        m_watcher->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_watcher, &QObject::deleteLater);
        m_thread.start();
    }
    ~Panel()
    {
        stop();
        m_thread.quit();
        m_thread.wait();
    }
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    PanelWatcher& watcher() { return *m_watcher; }
    // In the watcher's thread: what the bus keeps for an object lives there.
    bool start()
    {
        bool started = false;
        QMetaObject::invokeMethod(
            m_watcher,
            [this, &started] {
                started = m_connection.registerObject(QStringLiteral("/StatusNotifierWatcher"),
                                                      m_watcher, QDBusConnection::ExportAllContents) &&
                          m_connection.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
            },
            Qt::BlockingQueuedConnection);
        return started;
    }
    void stop()
    {
        QMetaObject::invokeMethod(
            m_watcher,
            [this] {
                m_connection.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
                m_connection.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
            },
            Qt::BlockingQueuedConnection);
    }

private:
    QDBusConnection m_connection;
    QThread m_thread;
    PanelWatcher* m_watcher; // lives in m_thread, deleted as it finishes
};

bool becomes(const DesktopTray& tray, bool available)
{
    return QTest::qWaitFor([&] { return tray.isAvailable() == available; }, patienceMs);
}

TEST(DesktopTrayTest, theTrayFollowsThePanelsWatcherAndItsHost)
{
    testing::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    Panel panel(bus);

    DesktopTray tray(bus.connect(), true, false);
    EXPECT_FALSE(tray.isAvailable()) << "no watcher yet";
    QSignalSpy changes(&tray, &DesktopTray::availabilityChanged);

    // A watcher without a host shows no icon; its host makes the tray.
    ASSERT_TRUE(panel.start());
    panel.watcher().setHost(true);
    EXPECT_TRUE(becomes(tray, true));
    panel.watcher().setHost(false);
    EXPECT_TRUE(becomes(tray, false));
    panel.watcher().setHost(true);
    EXPECT_TRUE(becomes(tray, true));

    // A tray there at start is known at once, before anything is decided.
    {
        DesktopTray atStart(bus.connect(), true, false);
        EXPECT_TRUE(atStart.isAvailable());
        DesktopTray offscreen(bus.connect(), false, false);
        EXPECT_FALSE(offscreen.isAvailable()) << "a platform that shows no icons has no tray";
    }

    // The panel goes: its watcher's name is gone.
    panel.stop();
    EXPECT_TRUE(becomes(tray, false));
    EXPECT_EQ(changes.count(), 4) << "each change told once";
}

} // namespace
} // namespace korvane::app::desktop_tray_test

#include "DesktopTrayTest.moc"
