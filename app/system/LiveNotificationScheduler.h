#pragma once

// Posts storage alerts and free-space drops to the desktop's notification
// server, when the user allowed notifications and a server is present
// (NotificationAuthorization).

#include "NotificationRequest.h"
#include "NotificationScheduling.h"

#include <memory>

namespace korvane::app {

class DesktopNotifications;
class Preferences;

class LiveNotificationScheduler final : public NotificationScheduling {
public:
    LiveNotificationScheduler(std::shared_ptr<DesktopNotifications> server,
                              std::shared_ptr<Preferences> preferences);

    QCoro::Task<> postStorageAlert(BudgetNotification notification) override;
    QCoro::Task<bool> postFreeSpaceDrop(std::string title, std::string body) override;

    // The requests as posted (identifiers, categories, buttons, user information).
    static NotificationRequest storageAlertRequest(const BudgetNotification& notification);
    static NotificationRequest freeSpaceDropRequest(std::string title, std::string body);

private:
    std::shared_ptr<DesktopNotifications> m_server;
    std::shared_ptr<Preferences> m_preferences;
};

} // namespace korvane::app
