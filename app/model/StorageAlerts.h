#pragma once

// The decisions behind the storage alert actions: the alert a new editor
// opens on, merging a new alert into an identical stored one, snoozing,
// switching, and the per-recipe "tell me when it returns" alert. Pure; the
// model saves what these return.

#include "cleanup/CleanupPlan.h"
#include "cleanup/StorageFinding.h"
#include "recipes/RuleStore.h"
#include "records/BudgetRule.h"
#include "support/EnumText.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::app {
enum class BudgetNotificationAction;
} // namespace korvane::app

namespace korvane {
template <> struct EnumRawValues<app::BudgetNotificationAction> {
    static constexpr std::array<std::string_view, 3> values{"KORVANE_SNOOZE", "KORVANE_DISABLE",
                                                            "KORVANE_CHANGE_LIMIT"};
};
} // namespace korvane

namespace korvane::app {

// The buttons of a storage alert's notification.
enum class BudgetNotificationAction { snooze, disable, changeLimit };

namespace StorageAlerts {

// "Snooze for a Week", from the notification and from Settings alike.
inline constexpr int snoozeDays = 7;
inline constexpr std::int64_t defaultLimitBytes = 5'000'000'000;

// A new alert on `rule`: above 5 GB, notifying, switched on.
BudgetRule defaultAlert(const ClassificationRule& rule, Date now);

// The alert a new editor opens on: the suggestion for the finding given,
// else for the plan's first item, else the default alert on that item's
// recipe, else on the first recipe of the set. A finding without a
// suggestion gets the default alert on its own recipe. None only when there
// is no finding, no plan item and no recipe.
std::optional<BudgetRule> newAlert(const std::optional<StorageFinding>& finding,
                                   const CleanupPlan& plan, const RuleStore& rules, Date now);

// A new alert (its id not stored) identical in target and kind to a stored
// one takes over that alert's id, creation date and snooze, so saving
// replaces it; an edited alert (its id stored) is left as it is.
BudgetRule deduplicated(BudgetRule alert, const std::vector<BudgetRule>& stored);

// Snoozed until `days` whole days after `now`.
BudgetRule snoozed(BudgetRule alert, int days, Date now);
// Switched on or off; either way a running snooze ends.
BudgetRule switched(BudgetRule alert, bool enabled);

// The first alert asking to be told when the recipe's cleaned data returns
// (switched on or not); null when there is none.
const BudgetRule* returnAlert(const std::vector<BudgetRule>& alerts, std::string_view ruleID);
// A new such alert on the recipe.
BudgetRule makeReturnAlert(const ClassificationRule& rule, Date now);

} // namespace StorageAlerts
} // namespace korvane::app
