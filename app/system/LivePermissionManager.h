#pragma once

// The permissions of this machine.
//
// - Full Disk Access: Linux has no such grant, so it reads as granted; what
//   Unix permissions refuse still shows where it is met (access denied).
// - Downloads access: notRequested until the user asked once
//   ("KorvaneDownloadsAccessRequested"); then whether the XDG download folder
//   can be opened for reading, on every reading.
// - Application data: "KorvaneAppDataEnabled" (never written here).
// - Notifications: NotificationAuthorization over the desktop's server.
// - Open at login: the autostart entry
//   $XDG_CONFIG_HOME/autostart/app.korvane.Korvane.desktop, whose Exec passes
//   "-KorvaneLaunchedAsLoginItem YES".

#include "PermissionProviding.h"

#include <memory>
#include <string>

namespace korvane::app {

class DesktopNotifications;
class Preferences;

class LivePermissionManager final : public PermissionProviding {
public:
    static constexpr std::string_view downloadsRequestedKey = "KorvaneDownloadsAccessRequested";
    static constexpr std::string_view appDataEnabledKey = "KorvaneAppDataEnabled";

    struct Environment {
        std::string downloadsFolder; // the XDG download folder
        std::string autostartFile;   // the login item's desktop entry
        std::string executable;      // the program the login item starts
        std::shared_ptr<Preferences> preferences;
        std::shared_ptr<DesktopNotifications> notifications; // none: no server
    };

    // This user's folders and this program.
    static Environment current(std::shared_ptr<Preferences> preferences,
                               std::shared_ptr<DesktopNotifications> notifications);

    explicit LivePermissionManager(Environment environment);

    QCoro::Task<PermissionState> currentState() override;
    QCoro::Task<PermissionStatus> requestDownloadsAccess() override;
    QCoro::Task<PermissionStatus> requestNotificationAuthorization() override;
    // Writes (atomically) or removes the autostart entry; removing one that
    // is not there succeeds.
    std::expected<void, OpenAtLoginError> setOpensAtLogin(bool on) override;

    // The autostart entry's text for `executable`.
    static std::string autostartEntry(const std::string& executable);

private:
    PermissionStatus downloadsStatus() const;
    PermissionStatus openAtLoginStatus() const;
    QCoro::Task<bool> serverPresent();

    Environment m_environment;
};

} // namespace korvane::app
