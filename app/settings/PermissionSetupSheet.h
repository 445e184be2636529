#pragma once

#include <QWidget>
#include <functional>

#ifndef Q_MOC_RUN
#include "components/SheetHost.h"
#include "records/PermissionState.h"
#endif

class QTimer;
class QVBoxLayout;

namespace korvane::app {

// The sheet that offers the optional permissions: Full Disk Access
// (recommended), the Downloads folder and opening at login. While it shows it
// reads the permissions every 2 s (not in Demo Mode) so that its rows change
// as soon as the user has acted in the system settings. Every way of closing
// it (Not Now, Done, Escape, the window's close button) finishes the set-up
// once.
class PermissionSetupSheet : public QWidget, public CancellableSheet {
public:
    struct State {
        PermissionState permissions;
        bool openedSettings = false; // System Settings was opened at Full Disk Access
        bool operator==(const State&) const = default;
    };
    // A working action reports its end through `done`; meanwhile the bottom
    // buttons are disabled.
    using Done = std::function<void()>;
    struct Actions {
        std::function<void(Done)> requestPermissions;     // "Allow All"
        std::function<void(Done)> requestDownloadsAccess; // "Allow…"
        std::function<void(bool, Done)> setOpensAtLogin;
        std::function<void()> openFullDiskAccessSettings;
        std::function<void(const std::string& address, const std::string& pane)> openSystemSettings;
        std::function<void()> showApplicationInFileManager;
        std::function<void()> quitAndReopen;
        std::function<void()> finish;          // "Not Now", "Done" and any dismissal
        std::function<void()> pollPermissions; // reads the permissions into the model
    };

    PermissionSetupSheet(State state, bool isDemo, Actions actions, QWidget* parent = nullptr);

    void setState(const State& state);
    bool isWorking() const { return m_working; }
    bool isPolling() const;

    // Stops the reading and finishes the set-up (once).
    void finish();
    void cancelSheet() override { finish(); }

private:
    void build();
    void runWorking(const std::function<void(Done)>& action);

    State m_state;
    Actions m_actions;
    bool m_working = false;
    bool m_finished = false;
    QWidget* m_content = nullptr;
    QWidget* m_bottomBar = nullptr;
    QVBoxLayout* m_layout;
    QTimer* m_poll = nullptr;
};

} // namespace korvane::app
