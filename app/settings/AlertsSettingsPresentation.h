#pragma once

// The decisions of the Alerts settings tab, its alert rows and the
// notification delivery note, apart from the widgets.

#include "records/BudgetEvaluation.h"
#include "records/BudgetRule.h"
#include "records/PermissionStatus.h"
#include "support/TextLocale.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane::app::AlertsSettingsPresentation {

// The limit an alert's status line shows: the bytes of a size alert, the
// minimum of an untouched-files alert, none for an alert about returning data.
std::optional<std::int64_t> statusLimit(const BudgetRule& rule);

// "Over its limit: 12 GB of 10 GB", "Snoozed until 3 Oct 2026", "Off", ...
// Sizes only when both the current size and the limit are known; the snooze
// end is the alert's own, written as the locale's medium date.
std::string statusLine(BudgetEvaluation::Status status, std::optional<std::int64_t> currentBytes,
                       std::optional<std::int64_t> limitBytes, std::optional<Date> snoozedUntil,
                       const TextLocale& locale = TextLocale::current());

// The line of one alert: none when the alert has no evaluation.
std::optional<std::string> statusLine(const BudgetRule& rule,
                                      const std::vector<BudgetEvaluation>& evaluations,
                                      const TextLocale& locale = TextLocale::current());

// The first evaluation of the alert (by id), in the list's order.
const BudgetEvaluation* evaluation(const BudgetRule& rule,
                                   const std::vector<BudgetEvaluation>& evaluations);

// The alerts ordered by name as a file manager orders names ("alert 2",
// "Alert 9", "Alert 10"); alerts with equal names keep their order.
std::vector<BudgetRule> sortedByName(const std::vector<BudgetRule>& budgets,
                                     const TextLocale& locale = TextLocale::current());

// Whether the list places the notification delivery note: some alert is on
// and notifies.
bool placesDeliveryNote(const std::vector<BudgetRule>& budgets);

// The row's actions menu, in order.
enum class RowAction { edit, snooze, toggle, delete_ };
struct MenuItem {
    RowAction action;
    std::string title;
    bool operator==(const MenuItem&) const = default;
};
// "Edit…", "Snooze for a Week" (only while the evaluation says exceeded),
// "Turn Off" or "Turn On", then "Delete Alert".
std::vector<MenuItem> menuItems(const BudgetRule& rule, const BudgetEvaluation* evaluation);

// The row's symbol: "bell" while on, "bell.slash" while off.
std::string rowSymbol(const BudgetRule& rule);

// The sudden-drop warning's switch, its note and its footer.
std::string freeSpaceDropSettingTitle();
// None when notifications are allowed.
std::optional<std::string> freeSpaceDropDeliveryNote(PermissionStatus status);
// The drop that sets it off: the larger of 10 GB and 5 % of the volume's
// capacity (0 when unknown), in a sentence.
std::int64_t freeSpaceDropThresholdBytes(std::int64_t totalBytes);
std::string freeSpaceDropThresholdText(std::int64_t totalBytes);
// The note under the switch shows while the warning is on and the note has a text.
std::optional<std::string> freeSpaceDropNoteRow(bool warns, PermissionStatus status);

} // namespace korvane::app::AlertsSettingsPresentation

namespace korvane::app::NotificationDeliveryNote {

// What the note says for a notification status; none (no note at all) for
// granted and unknown.
std::optional<std::string> message(PermissionStatus status);
// "Allow Notifications…" for notRequested, "Open Notification Settings" for
// every other status.
std::string actionTitle(PermissionStatus status);
// What the button does: ask for permission only while it was never asked.
enum class SetUp { requestPermission, openNotificationSettings };
SetUp setUpAction(PermissionStatus status);

inline constexpr const char* notificationSettingsAddress =
    "x-apple.systempreferences:com.apple.Notifications-Settings.extension";
std::string notificationSettingsPaneName();

} // namespace korvane::app::NotificationDeliveryNote
