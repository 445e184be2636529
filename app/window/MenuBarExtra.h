#pragma once

// The menu-bar extra of this desktop: a tray icon that shows scan progress
// and opens the menu-bar panel. Present while the menu-bar icon setting is on
// and the desktop has a system tray, which it follows (DesktopTray): a tray
// that starts after the program gets the icon when it comes. Without a tray
// nothing is shown and the program stays a regular application. The icon is
// made the first time it is shown, not before: Qt settles which kind of tray
// its icons use when the first one is made.

#include <QIcon>
#include <QObject>
#include <functional>
#include <memory>

class QSystemTrayIcon;

namespace korvane::app {

class AppController;
class AppModel;
class MenuBarPanel;
class UpdateController;

class MenuBarExtra : public QObject {
public:
    // `openMainWindow` shows and activates the main window. `updates` (kept
    // by the caller for the life of the extra; may be null) gives the
    // panel's update line: the version its reminder waits with, and the
    // "Install…" button that shows it.
    MenuBarExtra(AppController& controller, std::function<void()> openMainWindow,
                 UpdateController* updates = nullptr, QObject* parent = nullptr);
    ~MenuBarExtra() override;

    MenuBarPanel* panel() const { return m_panel.get(); }
    bool isShown() const;

private:
    void followController();
    void followModel();
    void redrawIcon();
    // The tray icon, made on first use.
    QSystemTrayIcon& tray();

    AppController& m_controller;
    std::function<void()> m_openMainWindow;
    QSystemTrayIcon* m_tray = nullptr;
    QIcon m_icon;
    std::unique_ptr<MenuBarPanel> m_panel;
    AppModel* m_model = nullptr;
    QList<QMetaObject::Connection> m_modelConnections;
};

} // namespace korvane::app
