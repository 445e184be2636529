#include "services/LiveDesktop.h"

#include "services/UserDefaultsPreferences.h"
#include "system/DesktopNotifications.h"
#include "system/LivePermissionManager.h"

#include <QDBusConnection>

namespace korvane::app {

std::shared_ptr<DesktopNotifications> LiveDesktop::notifications()
{
    // Kept until the process ends, past the application object, so it is
    // never destroyed after the bus connection it uses.
    static const auto* shared = new std::shared_ptr<DesktopNotifications>(
        std::make_shared<DesktopNotifications>(QDBusConnection::sessionBus()));
    return *shared;
}

std::shared_ptr<Preferences> LiveDesktop::preferences()
{
    return std::make_shared<UserDefaultsPreferences>(UserDefaults::standard());
}

std::shared_ptr<PermissionProviding> LiveDesktop::permissions()
{
    return std::make_shared<LivePermissionManager>(
        LivePermissionManager::current(preferences(), notifications()));
}

} // namespace korvane::app
