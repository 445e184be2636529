// The storage alert actions: the editor's new alert, saving with merging and
// the notification permission, deleting, snoozing, switching, the buttons of
// an alert's notification, the "tell me when it returns" switch and ignoring
// a regrowth report.

#include "model/AppModel.h"
#include "model/internal/LocalizedText.h"
#include "support/Localized.h"
#include "system/PermissionProviding.h"

namespace korvane::app {

void AppModel::beginStorageAlert(std::optional<StorageFinding> finding)
{
    auto alert = StorageAlerts::newAlert(finding, m_plan, m_services.ruleStore, m_services.now());
    if (alert)
        setBudgetDraft(BudgetDraft{Uuid::random(), std::move(*alert), true});
}

QCoro::Task<> AppModel::saveStorageAlert(BudgetRule alert)
{
    TaskGuard guard(this);
    BudgetRule copy = StorageAlerts::deduplicated(std::move(alert), m_budgets);
    if (copy.notify && m_permissions.notifications == PermissionStatus::notRequested &&
        m_services.permissions) {
        auto provider = m_services.permissions;
        const auto status = co_await provider->requestNotificationAuthorization();
        if (!guard.modelExists())
            co_return;
        auto permissions = m_permissions;
        permissions.notifications = status;
        setPermissions(permissions);
    }
    auto save = [store = m_stores.budgets, copy] { return store->saveBudget(copy); };
    const bool saved = co_await performSave(
        "the storage alert " + copy.name,
        internal::localizedText("Korvane couldn't save or read the storage alert %@. The alert "
                                "wasn't saved and won't notify you.",
                                "When a storage alert could not be saved; its name", copy.name),
        std::move(save));
    if (!guard.modelExists())
        co_return;
    co_await reloadBudgets();
    if (!guard.modelExists())
        co_return;
    co_await rebuildDerivedState(false);
    if (!guard.modelExists())
        co_return;
    if (saved)
        showToast(localized("Storage alert saved. Korvane only notifies you; it never deletes "
                            "anything automatically.",
                            "Toast after a storage alert was saved"));
}

QCoro::Task<> AppModel::deleteStorageAlert(BudgetRule alert)
{
    TaskGuard guard(this);
    auto remove = [store = m_stores.budgets, id = alert.id] { return store->deleteBudget(id); };
    co_await performSave("the deletion of " + alert.name,
                         internal::localizedText("Korvane couldn't save or read the deletion of "
                                                 "%@. The alert is still stored and may still "
                                                 "notify you.",
                                                 "When a storage alert could not be deleted; its "
                                                 "name",
                                                 alert.name),
                         std::move(remove));
    if (!guard.modelExists())
        co_return;
    co_await reloadBudgets();
    if (!guard.modelExists())
        co_return;
    co_await reloadViolations();
    if (!guard.modelExists())
        co_return;
    co_await rebuildDerivedState(false);
}

QCoro::Task<> AppModel::snoozeStorageAlert(BudgetRule alert, int days)
{
    TaskGuard guard(this);
    BudgetRule copy = StorageAlerts::snoozed(std::move(alert), days, m_services.now());
    auto save = [store = m_stores.budgets, copy] { return store->saveBudget(copy); };
    co_await performSave("the snooze for " + copy.name,
                         internal::localizedText("Korvane couldn't save or read the snooze for "
                                                 "%@. The alert may notify you again before the "
                                                 "snooze ends.",
                                                 "When a storage alert's snooze could not be "
                                                 "saved; its name",
                                                 copy.name),
                         std::move(save));
    if (!guard.modelExists())
        co_return;
    co_await reloadAlertsAndWatches();
    if (!guard.modelExists())
        co_return;
    co_await rebuildDerivedState(false);
}

QCoro::Task<> AppModel::changeStorageAlert(BudgetRule alert, bool enabled)
{
    TaskGuard guard(this);
    BudgetRule copy = StorageAlerts::switched(std::move(alert), enabled);
    auto save = [store = m_stores.budgets, copy] { return store->saveBudget(copy); };
    co_await performSave("the change to " + copy.name,
                         internal::localizedText("Korvane couldn't save or read the change to %@. "
                                                 "The alert keeps its previous setting.",
                                                 "When a storage alert could not be switched; its "
                                                 "name",
                                                 copy.name),
                         std::move(save));
    if (!guard.modelExists())
        co_return;
    co_await reloadBudgets();
    if (!guard.modelExists())
        co_return;
    co_await rebuildDerivedState(false);
}

QCoro::Task<> AppModel::handleStorageAlertAction(Uuid alertID, BudgetNotificationAction action)
{
    auto found = std::ranges::find_if(m_budgets,
                                      [&](const BudgetRule& alert) { return alert.id == alertID; });
    if (found == m_budgets.end())
        co_return;
    const BudgetRule alert = *found;
    switch (action) {
    case BudgetNotificationAction::snooze:
        co_await snoozeStorageAlert(alert, StorageAlerts::snoozeDays);
        break;
    case BudgetNotificationAction::disable:
        co_await changeStorageAlert(alert, false);
        break;
    case BudgetNotificationAction::changeLimit:
        openAlertSettings();
        setBudgetDraft(BudgetDraft{Uuid::random(), alert, false});
        break;
    }
}

bool AppModel::storageAlertWatching(const std::string& ruleID) const
{
    return StorageAlerts::returnAlert(m_budgets, ruleID) != nullptr;
}

QCoro::Task<> AppModel::setStorageAlertWatching(StorageFinding finding, bool enabled)
{
    TaskGuard guard(this);
    // One request per recipe at a time: a flip while the previous one is
    // still saving only records the newest wish, which the running request
    // applies once it is done. Whether the alert exists is thus asked only
    // after the save before has landed, so on, off, on makes one alert.
    ReturnAlertRequests& requests = m_returnAlertRequests[finding.rule.id];
    requests.wanted = enabled;
    if (!requests.runner) {
        QPointer<AppModel> weak(this);
        requests.runner =
            std::make_unique<SerialRefresh>([weak, rule = finding.rule]() -> QCoro::Task<> {
                if (weak)
                    co_await weak->applyReturnAlertWish(rule);
            });
    }
    requests.runner->request();
    co_await requests.runner->waitUntilIdle();
    // The switch that asked shows the model's value now, also when a failed
    // save left the alerts as they were (and so signalled nothing).
    if (guard.modelExists())
        renotify(&AppModel::budgetsChanged);
}

QCoro::Task<> AppModel::applyReturnAlertWish(ClassificationRule rule)
{
    const bool wanted = m_returnAlertRequests[rule.id].wanted;
    if (wanted) {
        if (!storageAlertWatching(rule.id))
            co_await saveStorageAlert(StorageAlerts::makeReturnAlert(rule, m_services.now()));
    } else if (const auto* alert = StorageAlerts::returnAlert(m_budgets, rule.id)) {
        const BudgetRule first = *alert;
        co_await deleteStorageAlert(first);
    }
}

QCoro::Task<> AppModel::setRegrowthIgnored(RegrowthWatch watch)
{
    TaskGuard guard(this);
    watch.state = RegrowthWatch::State::ignored;
    auto save = [store = m_stores.watches, watch] { return store->saveWatch(watch); };
    co_await performSave("the change to " + watch.title,
                         internal::localizedText("Korvane couldn't save or read the change to %@. "
                                                 "Korvane may keep reporting this item returning.",
                                                 "When a regrowth report could not be switched "
                                                 "off; its title",
                                                 watch.title),
                         std::move(save));
    if (!guard.modelExists())
        co_return;
    co_await reloadWatches();
    if (!guard.modelExists())
        co_return;
    co_await rebuildDerivedState(false);
}

} // namespace korvane::app
