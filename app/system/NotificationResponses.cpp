/*
 * Classifies a notification response by its user information, then runs the matching effects on
 * the target. The action identifier matters only after the route is known, and the update route
 * ignores it.
 */
#include "NotificationResponses.h"

#include "NotificationCategories.h"

namespace korvane::app {

namespace C = NotificationCategories;

NotificationRoute notificationRoute(const NotificationResponse& response)
{
    const auto& info = response.userInfo;
    // The user information travels as text, so "update" always holds text.
    if (info.contains(std::string(C::updateKey))) {
        return NotificationRoute::update;
    }
    if (info.contains(std::string(C::freeSpaceDropKey))) {
        return NotificationRoute::freeSpaceDrop;
    }
    // A budget identifier that does not parse falls through to no route, so the handler can rely
    // on a valid one.
    const auto budget = info.find(std::string(C::budgetIDKey));
    if (budget != info.end() && Uuid::fromText(budget->second)) {
        return NotificationRoute::storageAlert;
    }
    return NotificationRoute::none;
}

void handleNotificationResponse(const NotificationResponse& response,
                                NotificationResponseTarget& target)
{
    const std::string& action = response.actionIdentifier;
    switch (notificationRoute(response)) {
    case NotificationRoute::none:
        return;
    case NotificationRoute::update:
        if (target.hasAvailableUpdate()) {
            target.showUpdate();
        } else {
            target.showMainWindow();
        }
        return;
    case NotificationRoute::freeSpaceDrop:
        if (action == C::dropTurnOffAction) {
            // Switching the warnings off leaves the application in the background.
            if (target.hasModel()) {
                target.turnOffFreeSpaceDropWarnings();
            }
            return;
        }
        // Reached by the "Show" button, a click on the notice and unknown actions alike. Without a
        // model the window still comes up, just not on the history.
        if (target.hasModel()) {
            target.showActivityHistory();
        }
        target.showMainWindow();
        target.activateApplication();
        return;
    case NotificationRoute::storageAlert: {
        // Unlike the free-space route, nothing is shown without a model.
        if (!target.hasModel()) {
            return;
        }
        // Neither at() nor the dereference can fail here, because this route is returned only
        // after the same key was found and its text parsed. Loosening that check would break this
        // line.
        const Uuid budgetID = *Uuid::fromText(response.userInfo.at(std::string(C::budgetIDKey)));
        if (action == C::snoozeAction) {
            target.handleStorageAlertAction(budgetID, 0);
        } else if (action == C::disableAction) {
            target.handleStorageAlertAction(budgetID, 1);
        } else if (action == C::changeLimitAction) {
            target.handleStorageAlertAction(budgetID, 2);
        } else {
            // The three buttons above do not bring the application forward from here; only this
            // fallback does.
            target.openAlertSettings();
            target.activateApplication();
        }
        return;
    }
    }
}

} // namespace korvane::app
