#pragma once

// The application's notification categories with their buttons, in button
// order, and the identifiers the responses are recognised by.

#include "NotificationRequest.h"

#include <string_view>
#include <vector>

namespace korvane::app::NotificationCategories {

inline constexpr std::string_view storageAlert = "KORVANE_BUDGET";
inline constexpr std::string_view freeSpaceDrop = "KORVANE_FREE_SPACE_DROP";

inline constexpr std::string_view snoozeAction = "KORVANE_SNOOZE";
inline constexpr std::string_view disableAction = "KORVANE_DISABLE";
inline constexpr std::string_view changeLimitAction = "KORVANE_CHANGE_LIMIT";
inline constexpr std::string_view dropShowAction = "KORVANE_DROP_SHOW";
inline constexpr std::string_view dropTurnOffAction = "KORVANE_DROP_TURN_OFF";

// The action the desktop reports for a click on the notice itself.
inline constexpr std::string_view defaultAction = "default";

inline constexpr std::string_view freeSpaceDropRequest = "free-space-drop";
inline constexpr std::string_view storageAlertRequestPrefix = "budget-";

// User-information keys.
inline constexpr std::string_view updateKey = "update";
inline constexpr std::string_view freeSpaceDropKey = "freeSpaceDrop";
inline constexpr std::string_view budgetIDKey = "budgetID";

// The buttons of `category`, localised; none for an unknown category.
std::vector<NotificationAction> actions(std::string_view category);

} // namespace korvane::app::NotificationCategories
