#pragma once

// The main window's menu bar, built from the menu commands: one QAction per
// item with its shortcut, enabled from the controller's and the model's state
// as it is now, and each command's effect on the controller, its model and
// the program's scenes. The actions follow every state they read (the
// model's modal state through its one change signal); their enabling is
// checked again before a shortcut is matched and when a command runs, so a
// stale action neither acts nor blocks its key. Titles are set again only
// when what the items read changed, never on a scan's progress.
//
// Main thread only.

#include "system/MenuCommands.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace korvane::app {

class AppController;
class AppModel;

class ApplicationMenus : public QObject {
public:
    struct Scenes {
        std::function<void()> showSettings;
        std::function<void()> showLegal;
        // Opens an https page (the Help menu's product links).
        std::function<void(const std::string& address)> openWebPage;
    };

    ApplicationMenus(AppController& controller, Scenes scenes, QMenuBar& bar);

    // The state the items read, now.
    MenuContext context() const;
    // Runs `command` (with `legalIndex` for a legal document) when its item
    // is present and enabled now; false otherwise.
    bool run(MenuCommand command, int legalIndex = -1);

    // The action of `command`, for tests; none when the item is absent.
    QAction* action(MenuCommand command, int legalIndex = -1) const;

    // The application menu's own items, which the desktop has no menu for.
    QAction* settingsAction() const { return m_settings; }
    QAction* quitAction() const { return m_quit; }

    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build(QMenuBar& bar);
    void followModel();

    AppController& m_controller;
    Scenes m_scenes;
    // The Help menu's product links, read when the menus are built.
    std::optional<std::string> m_supportLink;
    std::optional<std::string> m_releaseNotesLink;
    std::vector<std::string> m_legalTitles;
    std::map<std::pair<MenuCommand, int>, QPointer<QAction>> m_actions;
    QAction* m_settings = nullptr;
    QAction* m_quit = nullptr;
    std::optional<MenuContext> m_shownContext; // what the actions show now
    QPointer<AppModel> m_followedModel;
    std::vector<QMetaObject::Connection> m_modelConnections;
};

} // namespace korvane::app
