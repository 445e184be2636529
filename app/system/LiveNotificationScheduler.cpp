/*
 * Builds the notification requests for storage alerts and free-space drops and posts them. Both
 * post methods take the same path: ask whether a server is present, combine that answer with the
 * stored preferences into a permission status, and call post() only when it is granted. The static
 * builders touch no state, so a request can be made without posting it.
 */
#include "LiveNotificationScheduler.h"

#include "DesktopNotifications.h"
#include "NotificationAuthorization.h"
#include "NotificationCategories.h"
#include "Preferences.h"

namespace korvane::app {

namespace C = NotificationCategories;

LiveNotificationScheduler::LiveNotificationScheduler(std::shared_ptr<DesktopNotifications> server,
                                                     std::shared_ptr<Preferences> preferences)
    : m_server(std::move(server))
    , m_preferences(std::move(preferences))
{
}

NotificationRequest
LiveNotificationScheduler::storageAlertRequest(const BudgetNotification& notification)
{
    const std::string id = notification.budgetID.text();
    // The budget's id is part of the identifier, so a new alert replaces the earlier one for the
    // same budget and leaves those of other budgets standing.
    return NotificationRequest{
        .identifier = std::string(C::storageAlertRequestPrefix) + id,
        .category = std::string(C::storageAlert),
        .title = notification.title,
        .body = notification.body,
        .actions = C::actions(C::storageAlert),
        .userInfo = {{std::string(C::budgetIDKey), id}},
    };
}

NotificationRequest LiveNotificationScheduler::freeSpaceDropRequest(std::string title,
                                                                    std::string body)
{
    // The identifier is fixed, so a later drop replaces the notice of the earlier one.
    return NotificationRequest{
        .identifier = std::string(C::freeSpaceDropRequest),
        .category = std::string(C::freeSpaceDrop),
        .title = std::move(title),
        .body = std::move(body),
        .actions = C::actions(C::freeSpaceDrop),
        .userInfo = {{std::string(C::freeSpaceDropKey), "1"}},
    };
}

QCoro::Task<> LiveNotificationScheduler::postStorageAlert(BudgetNotification notification)
{
    // Keep the server alive across the awaits even if the scheduler goes away.
    const auto server = m_server;
    const auto preferences = m_preferences;
    const bool present = co_await server->isServerPresent();
    // The status is worked out after the wait, so a preference changed meanwhile still counts.
    if (NotificationAuthorization::status(*preferences, present) != PermissionStatus::granted) {
        co_return;
    }
    // The result is not passed on: unlike postFreeSpaceDrop(), this method does not tell its
    // caller whether the server took the notice.
    auto posted = server->post(storageAlertRequest(notification));
    co_await posted;
}

QCoro::Task<bool> LiveNotificationScheduler::postFreeSpaceDrop(std::string title, std::string body)
{
    const auto server = m_server;
    const auto preferences = m_preferences;
    const bool present = co_await server->isServerPresent();
    if (NotificationAuthorization::status(*preferences, present) != PermissionStatus::granted) {
        co_return false;
    }
    auto posted = server->post(freeSpaceDropRequest(std::move(title), std::move(body)));
    co_return co_await posted;
}

} // namespace korvane::app
