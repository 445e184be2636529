#pragma once

// What happens at the level of the process rather than of a window: the
// quiet start as a login item while the menu-bar icon is on, the keyboard
// alias Ctrl+"=" for "Make Text Bigger", keeping the activation policy and
// the Trash watch in step with the windows, whether closing the last window
// quits, stopping a paused Explore scan when its window closes, the search
// result waiting to be shown, and the answers to clicks on notifications.
// (The single-instance rule runs before the delegate exists: see main.cpp.)
//
// The delegate never keeps the controller alive: it holds it weakly, from
// the moment the scenes attach it. Main thread only.

#include "system/NotificationResponses.h"

#include <QObject>
#include <QPointer>
#include <Qt>
#include <functional>
#include <optional>
#include <string>

namespace korvane::app {

class AppController;
class UserDefaults;

class AppDelegate : public QObject, public NotificationResponseTarget {
    Q_OBJECT

public:
    // The launch argument a login item starts the program with.
    static constexpr const char* loginItemArgumentKey = "KorvaneLaunchedAsLoginItem";

    explicit AppDelegate(std::shared_ptr<UserDefaults> defaults, QObject* parent = nullptr);
    ~AppDelegate() override;

    AppController* controller() const { return m_controller; }
    // Attaches the controller (weakly) and shows a waiting search result.
    void attach(AppController* controller);

    // The stored "KorvaneMenuBarIcon" when it is a Boolean, else true.
    static bool menuBarIconSetting(const UserDefaults& defaults);
    // Ctrl+"=" with no other modifier (the keypad flag aside).
    static bool isMakeTextBiggerAlias(int key, Qt::KeyboardModifiers modifiers);

    // The launch sequence: login-item start, the key alias, the window
    // watchers, the notification answers. `showMainWindow` brings the main
    // window (made on demand) to the screen; `closeMainWindows` closes them.
    void didFinishLaunching(std::function<void()> showMainWindow,
                            std::function<void()> closeMainWindows);
    // Whether this launch came from the login item ("-KorvaneLaunchedAsLoginItem YES").
    bool isLoginItemLaunch() const;
    // True exactly when the menu-bar icon is off.
    bool shouldTerminateAfterLastWindowClosed() const;
    // The activation policy and the Trash watch for the windows as they are now.
    void refreshWindowState();

    // A search result (an application's identifier) the user opened; shown
    // at once when a model exists, else kept until one does.
    void continueSearchResult(const std::string& applicationID);
    void openPendingSearchResult();
    const std::optional<std::string>& pendingSearchResult() const { return m_pendingSearchResult; }

    // NotificationResponseTarget
    bool hasModel() const override;
    bool hasAvailableUpdate() const override;
    void showUpdate() override;
    void showMainWindow() override;
    void activateApplication() override;
    void turnOffFreeSpaceDropWarnings() override;
    void showActivityHistory() override;
    void handleStorageAlertAction(const Uuid& budgetID, int action) override;
    void openAlertSettings() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applicationBecameActive();
    void mainWindowClosing();

    std::shared_ptr<UserDefaults> m_defaults;
    QPointer<AppController> m_controller;
    std::optional<std::string> m_pendingSearchResult;
    std::function<void()> m_showMainWindow;
    bool m_launched = false;
};

} // namespace korvane::app
