#pragma once

// What a click on one of the application's notifications does. The routing
// is decided here; its effects go through NotificationResponseTarget, which
// the application's delegate implements over the controller, the model and
// the main window (this layer sits below them).
//
// Routing, by user information (the first that applies):
//   "update" present                  → the update handler;
//   "freeSpaceDrop" present           → the free-space-drop handler;
//   "budgetID" holding a UUID         → the storage-alert handler;
//   anything else                     → nothing.
// Unknown action identifiers count as a click on the notice itself.

#include "NotificationRequest.h"
#include "records/Uuid.h"

namespace korvane::app {

class NotificationResponseTarget {
public:
    virtual ~NotificationResponseTarget() = default;

    virtual bool hasModel() const = 0;
    // The update reminder knows of an available version.
    virtual bool hasAvailableUpdate() const = 0;
    virtual void showUpdate() = 0;
    virtual void showMainWindow() = 0;
    // Brings the application to the front, ignoring other applications.
    virtual void activateApplication() = 0;
    // The model's free-space-drop warnings switched off (stored every time).
    virtual void turnOffFreeSpaceDropWarnings() = 0;
    // The Activity page on its History tab.
    virtual void showActivityHistory() = 0;
    // Snooze (0), disable (1) or change the limit of (2) the alert; an alert
    // that no longer exists is ignored. Need not finish before returning.
    virtual void handleStorageAlertAction(const Uuid& budgetID, int action) = 0;
    virtual void openAlertSettings() = 0;
};

enum class NotificationRoute { none, update, freeSpaceDrop, storageAlert };

NotificationRoute notificationRoute(const NotificationResponse& response);

// Routes `response` and runs its handler on `target`; main thread.
void handleNotificationResponse(const NotificationResponse& response,
                                NotificationResponseTarget& target);

} // namespace korvane::app
