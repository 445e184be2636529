#pragma once

#include "settings/SettingsForm.h"

#ifndef Q_MOC_RUN
#include "records/BudgetEvaluation.h"
#include "records/BudgetRule.h"
#include "records/PermissionStatus.h"
#endif

#include <functional>
#include <vector>

namespace korvane::app {

// The Alerts tab: a button that starts a new storage alert, the sudden
// free-space drop warning, and every alert with its status and actions.
class StorageAlertsSettings : public SettingsForm {
public:
    struct State {
        std::vector<BudgetRule> budgets;
        std::vector<BudgetEvaluation> evaluations;
        PermissionStatus notifications = PermissionStatus::notRequested;
        bool warnsAboutFreeSpaceDrops = false;
        std::int64_t volumeTotalBytes = 0; // 0 without a current volume
        // Without a notification service no button offers to set them up.
        bool notificationServiceAnswers = true;
        bool operator==(const State&) const = default;
    };
    struct Actions {
        std::function<void()> newAlert;
        std::function<void(bool)> setWarnsAboutFreeSpaceDrops;
        // Asks for permission or opens the notification settings.
        std::function<void(PermissionStatus)> setUpNotifications;
        std::function<void(const BudgetRule&)> edit;
        std::function<void(const BudgetRule&)> snooze;
        std::function<void(const BudgetRule&, bool)> setEnabled;
        std::function<void(const BudgetRule&)> remove;
    };

    explicit StorageAlertsSettings(Actions actions, QWidget* parent = nullptr);
    // Shows `state`; `now` builds at once instead of after the current event.
    void show(const State& state, bool now = false);

private:
    void build(QVBoxLayout* column, const State& state);
    QWidget* alertRow(const BudgetRule& rule, const State& state);

    Actions m_actions;
};

} // namespace korvane::app
