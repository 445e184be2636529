#pragma once

// The application's scenes: the main window ("main", 1100 x 760), the Legal
// window ("legal", 900 x 700), the Settings window (one, non-modal, raised
// on request) and, while the user keeps the menu-bar icon on and the desktop
// has a tray, the tray icon. It makes the one AppController, the first time
// a scene needs it, and keeps it for the life of the process.
//
// The main window's content follows the controller: the terms agreement
// while the terms wait for acceptance, else the root view of the running
// model (made anew for every start of the services, as `generation`
// changes), else the start-up failure view with its ways out. Its sheets
// include the privacy set-up sheet and the one-time usage-counts notice of
// the settings layer. Every scene's font is the system font at 13 points
// times the shared text scale, to the nearest half point.
//
// Main thread only.

#include "entry/ApplicationMenus.h"
#include "model/AppController.h"
#include "window/MainWindow.h"
#include "window/MenuBarExtra.h"

#include <QDBusConnection>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

namespace korvane::app {

class AppDelegate;
class AppModel;
class DesktopActions;
class DesktopLauncher;
class ProgramCompanions;
class SearchProvider;

// The title of a legal document, as the Legal window and the Help menu show it.
std::string legalDocumentTitle(LegalDocument document);

class KorvaneApp : public QObject {
    Q_OBJECT

public:
    // Views of layers not built here. The agreement's default is a plain
    // stand-in; the Settings view's is the real Settings window of the model
    // (the window of a failed start without one).
    struct Views {
        std::function<QWidget*(AppController&)> agreementView;
        std::function<QWidget*(AppController&, AppModel*)> settingsView;
    };

    // `environment` is what the controller is made with, when first needed;
    // without companions of its own it gets the program's (usage counts and
    // the review prompt).
    KorvaneApp(AppDelegate& delegate, AppController::Environment environment, Views views = {},
               QObject* parent = nullptr);
    ~KorvaneApp() override;

    // The one controller, made on first use.
    AppController& controller();

    // The main window, made on first use and shown.
    MainWindow& showMainWindow();
    // Closes every main window (a login-item start from the tray).
    void closeMainWindows();
    MainWindow* mainWindow() const { return m_mainWindow; }
    // The main window's menus; none before the window was made.
    ApplicationMenus* menus() const { return m_menus; }
    // The tray icon and its panel; none before the controller was made.
    MenuBarExtra* menuBarExtra() const { return m_menuBarExtra; }
    // Opens or raises the one Settings window. Its content follows the
    // controller: a new model (a restart, Demo Mode switched) gets a new
    // Settings view, and the old one never touches the old model again.
    QWidget& showSettings();
    // Opens or raises the Legal window on the controller's selection.
    QWidget& showLegal();

    // Quits and starts the program again (Settings' "Quit & Reopen"); tests
    // replace it before the first model is made.
    void setRelauncher(std::function<void()> relauncher) { m_relauncher = std::move(relauncher); }
    // How the desktop is asked to show files, the Trash and settings panes
    // (the session's file manager and process launcher by default); tests
    // replace it before the first model is made.
    void setDesktopLauncher(std::shared_ptr<DesktopLauncher> launcher);
    const DesktopActions& desktop() const { return *m_desktop; }

    // Serves the desktop's search on `bus` (the session bus whose name this
    // copy holds): results open the application on the chosen application.
    // False when the provider could not be registered.
    bool registerSearchProvider(QDBusConnection bus);

    // 13 points times `factor`, to the nearest half point (halves away from zero).
    static double scaledPointSize(double factor);

private:
    void refreshMainContent();
    void refreshSettingsContent();
    void refreshTrayIcon();
    void applyTextSize();

    AppDelegate& m_delegate;
    AppController::Environment m_environment;
    Views m_views;
    std::unique_ptr<ProgramCompanions> m_companions; // outlives the controller
    std::unique_ptr<AppController> m_controller;
    QPointer<MainWindow> m_mainWindow;
    QPointer<ApplicationMenus> m_menus;
    QPointer<QWidget> m_settingsWindow;
    QPointer<QWidget> m_settingsContent;
    QPointer<AppModel> m_settingsModel; // the model the content shows
    bool m_settingsShown = false;
    QPointer<QWidget> m_legalWindow;
    QPointer<MenuBarExtra> m_menuBarExtra;
    QPointer<AppModel> m_wiredModel; // the model given the program's hooks
    std::function<void()> m_relauncher;
    std::shared_ptr<const DesktopActions> m_desktop;
    QPointer<SearchProvider> m_searchProvider;
};

} // namespace korvane::app
