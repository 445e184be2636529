#pragma once

// Whether the desktop shows a system tray, followed as the desktop announces
// it: a tray that starts after the program (a panel that starts late, is
// restarted or added) is seen when it comes, and one that goes when it goes.
//
// Two kinds of tray are followed:
// - the StatusNotifier tray of the session bus: the watcher that owns the
//   name "org.kde.StatusNotifierWatcher" says whether a host (the panel that
//   shows the icons) is registered; the name's owner changes and the
//   watcher's StatusNotifierHostRegistered and StatusNotifierHostUnregistered
//   signals announce the changes;
// - on X11, the system tray selection "_NET_SYSTEM_TRAY_S<screen>": its new
//   owner announces itself with a MANAGER message to the root window, and
//   the owner's window goes when the tray goes.
// There is a tray only where the platform can put an icon in one (the xcb
// and Wayland platforms); elsewhere (offscreen, a frame buffer) there is
// none, and nothing is followed.
//
// Qt decides once per process, when the first tray icon is made or
// QSystemTrayIcon::isSystemTrayAvailable() is first asked, whether its icons
// use the session bus's tray: the program makes its tray icon, and asks Qt,
// only once this says a tray is there. Nothing here waits on the bus: the
// watcher is asked asynchronously, and a watcher that hangs delays nothing.
//
// Main thread only.

#include <QDBusConnection>
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace korvane::app {

class DesktopTray : public QObject {
    Q_OBJECT

public:
    // The desktop of this process: its session bus and, on the xcb platform,
    // its X display. Made on first use, with the application as parent.
    static DesktopTray& shared();

    // Follows the StatusNotifier tray of `bus` and, with `x11`, the tray
    // selection of the application's X display, when `platformShowsIcons`.
    DesktopTray(QDBusConnection bus, bool platformShowsIcons, bool x11, QObject* parent = nullptr);
    ~DesktopTray() override;

    // Whether there is a tray, as far as known: false until the watcher
    // answered the first question, which is asked without waiting.
    bool isAvailable() const;
    // Whether the first answers are in (the watcher's, or its silence for
    // answerMilliseconds); at once where nothing is asked.
    bool isKnown() const { return m_known; }
    // Runs `then` once the first answers are in: now when they are.
    void whenKnown(std::function<void()> then);

    // How long the watcher has to answer before it counts as no tray.
    static constexpr int answerMilliseconds = 5000;

signals:
    // Whether there is a tray has changed.
    void availabilityChanged();

private slots:
    // Asks the watcher whether a host is registered.
    void readStatusNotifierHost();

private:
    class X11Selection;

    void setStatusNotifierHost(bool registered);
    void setX11Tray(bool owned);

    QDBusConnection m_bus;
    bool m_platformShowsIcons;
    bool m_statusNotifierHost = false;
    bool m_x11Tray = false;
    quint64 m_hostReads = 0; // the answer of an older read changes nothing
    bool m_known = false;
    std::vector<std::function<void()>> m_waiting; // for the first answers
    std::unique_ptr<X11Selection> m_x11;
};

} // namespace korvane::app
