#pragma once

// The desktop services one process shares between its starts of the
// services: the notification server's client (whose click routing must
// outlive any one model) and the standard preferences over the user
// defaults. Main thread only.

#include <memory>

namespace korvane::app {

class DesktopNotifications;
class PermissionProviding;
class Preferences;

struct LiveDesktop {
    // The client of the session bus's notification server, made on first use.
    static std::shared_ptr<DesktopNotifications> notifications();
    // The standard user defaults (UserDefaults::standard()) as preferences.
    static std::shared_ptr<Preferences> preferences();
    // A new permission provider for this user.
    static std::shared_ptr<PermissionProviding> permissions();
};

} // namespace korvane::app
