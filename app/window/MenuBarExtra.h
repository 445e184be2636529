#pragma once

// The menu-bar extra of this desktop: a tray icon that shows scan progress
// and opens the menu-bar panel. Present while the menu-bar icon setting is on
// and the desktop has a system tray; without a tray nothing is shown and the
// program stays a regular application.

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

    AppController& m_controller;
    std::function<void()> m_openMainWindow;
    QSystemTrayIcon* m_tray;
    std::unique_ptr<MenuBarPanel> m_panel;
    AppModel* m_model = nullptr;
    QList<QMetaObject::Connection> m_modelConnections;
};

} // namespace korvane::app
