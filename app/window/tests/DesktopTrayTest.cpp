// Whether the desktop has a tray, followed on a session bus of the test's
// own as a panel announces it: its StatusNotifier watcher coming and going,
// and a host (the panel that shows the icons) registering with it and
// leaving it; the first answer is asked for without waiting, so a watcher
// that hangs holds nothing up. The watcher answers from a thread of its
// own, as another process would.

#include "window/DesktopTray.h"

#include "../../entry/tests/PrivateBus.h"
#include "testing/Patience.h"

#include <QDBusConnection>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <utility>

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
        release();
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
                started =
                    m_connection.registerObject(QStringLiteral("/StatusNotifierWatcher"), m_watcher,
                                                QDBusConnection::ExportAllContents) &&
                    m_connection.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
            },
            Qt::BlockingQueuedConnection);
        return started;
    }
    // The watcher stops answering (its thread hangs) until release().
    void hang()
    {
        QMetaObject::invokeMethod(m_watcher, [this] {
            m_hanging.release();
            m_released.acquire();
        });
        m_hanging.acquire();
        m_hung = true;
    }
    void release()
    {
        if (std::exchange(m_hung, false))
            m_released.release();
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
    QSemaphore m_hanging;
    QSemaphore m_released;
    bool m_hung = false;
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

    // A tray there at start is known once the watcher answers, and what
    // waits for that answer (a start as a login item) is told then.
    {
        DesktopTray atStart(bus.connect(), true, false);
        std::optional<bool> told;
        atStart.whenKnown([&] { told = atStart.isAvailable(); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return told.has_value(); }, patienceMs));
        EXPECT_EQ(told, true);
        DesktopTray offscreen(bus.connect(), false, false);
        EXPECT_TRUE(offscreen.isKnown()) << "nothing to ask";
        EXPECT_FALSE(offscreen.isAvailable()) << "a platform that shows no icons has no tray";
    }
    // A watcher that does not answer holds nothing up: the start goes on
    // without its answer (the regression waited for it on the main thread,
    // up to 5 s before the first window), which counts once it comes.
    {
        panel.hang();
        DesktopTray whileHung(bus.connect(), true, false);
        EXPECT_FALSE(whileHung.isKnown()) << "the start waited for the watcher";
        EXPECT_FALSE(whileHung.isAvailable());
        panel.release();
        EXPECT_TRUE(QTest::qWaitFor([&] { return whileHung.isKnown(); }, patienceMs));
        EXPECT_TRUE(whileHung.isAvailable());
    }

    // The panel goes: its watcher's name is gone.
    panel.stop();
    EXPECT_TRUE(becomes(tray, false));
    EXPECT_EQ(changes.count(), 4) << "each change told once";
}

} // namespace
} // namespace korvane::app::desktop_tray_test

#include "DesktopTrayTest.moc"
