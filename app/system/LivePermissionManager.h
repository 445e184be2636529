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
//   $XDG_CONFIG_HOME/autostart/app.korvane.Korvane.desktop, a copy of the
//   installed desktop entry (same name, so the desktop shows one application)
//   whose Exec passes "-KorvaneLaunchedAsLoginItem YES". Without an installed
//   entry (a run from the build tree) a small entry starts this program.

#include "PermissionProviding.h"

#include <memory>
#include <optional>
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
        std::string installedEntry;  // the installed desktop entry; empty: none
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

    // The installed desktop entry `installed` as the autostart entry: its
    // main group's Exec without field codes and with the login item's
    // argument, not D-Bus activated (that would drop the argument), and
    // enabled. None when `installed` has no main group with an Exec.
    static std::optional<std::string> autostartCopy(std::string_view installed);

private:
    PermissionStatus downloadsStatus() const;
    PermissionStatus openAtLoginStatus() const;
    QCoro::Task<bool> serverPresent();

    Environment m_environment;
};

} // namespace korvane::app
