#pragma once

// The notifications the application posts on its own behalf: a storage alert
// whose limit was crossed and a warning that free space dropped. The model
// holds one scheduler: LiveNotificationScheduler posts to the desktop's
// notification server, SilentNotificationScheduler (Demo Mode) posts nothing.
//
// Neither call fails: a notification that is not allowed, or that the server
// refuses, is dropped (the free-space drop reports false).

#include "records/BudgetNotification.h"

#include <QCoro/QCoroTask>
#include <string>

namespace korvane::app {

class NotificationScheduling {
public:
    virtual ~NotificationScheduling() = default;

    // Posted as "budget-<UUID>": a later post of the same alert replaces the
    // earlier notice.
    virtual QCoro::Task<> postStorageAlert(BudgetNotification notification) = 0;
    // Posted as "free-space-drop", replacing the previous one; true when the
    // server took it.
    virtual QCoro::Task<bool> postFreeSpaceDrop(std::string title, std::string body) = 0;
};

class SilentNotificationScheduler final : public NotificationScheduling {
public:
    QCoro::Task<> postStorageAlert(BudgetNotification) override { co_return; }
    QCoro::Task<bool> postFreeSpaceDrop(std::string, std::string) override { co_return false; }
};

} // namespace korvane::app
