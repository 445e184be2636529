#include "settings/AlertsSettingsPresentation.h"

#include "support/DateText.h"
#include "support/Localized.h"
#include "support/NaturalOrder.h"
#include "support/Overloaded.h"
#include "text/ByteFormat.h"

#include <algorithm>

namespace korvane::app::AlertsSettingsPresentation {

std::optional<std::int64_t> statusLimit(const BudgetRule& rule)
{
    return std::visit(
        Overloaded{
            [](const BudgetRule::Kind::SizeAbove& k) -> std::optional<std::int64_t> {
                return k.bytes;
            },
            [](const BudgetRule::Kind::UntouchedFiles& k) -> std::optional<std::int64_t> {
                return k.minimumBytes;
            },
            [](const BudgetRule::Kind::ReturnsAfterCleanup&) -> std::optional<std::int64_t> {
                return std::nullopt;
            },
        },
        rule.kind.value);
}

std::string statusLine(BudgetEvaluation::Status status, std::optional<std::int64_t> currentBytes,
                       std::optional<std::int64_t> limitBytes, std::optional<Date> snoozedUntil,
                       const TextLocale& locale)
{
    using Status = BudgetEvaluation::Status;
    const bool sizes = currentBytes && limitBytes;
    const std::string current = sizes ? ByteFormat::string(*currentBytes, locale) : "";
    const std::string limit = sizes ? ByteFormat::string(*limitBytes, locale) : "";
    constexpr const char* comment = "Storage alert row: the alert's status";
    switch (status) {
    case Status::withinLimit:
        return sizes ? localized("Within its limit: %@ of %@", comment, {current, limit})
                     : localized("Within its limit", comment);
    case Status::exceeded:
        return sizes ? localized("Over its limit: %@ of %@", comment, {current, limit})
                     : localized("Over its limit", comment);
    case Status::snoozed:
        if (snoozedUntil) {
            const std::string until = DateText::medium(*snoozedUntil, locale);
            return sizes ? localized("Snoozed until %@ \u00B7 %@ of %@", comment,
                                     {until, current, limit})
                         : localized("Snoozed until %@", comment, {until});
        }
        return sizes ? localized("Snoozed \u00B7 %@ of %@", comment, {current, limit})
                     : localized("Snoozed", comment);
    case Status::disabled:
        return localized("Off", comment);
    case Status::noData:
        return localized("Not measured yet", comment);
    }
    return localized("Not measured yet", comment);
}

const BudgetEvaluation* evaluation(const BudgetRule& rule,
                                   const std::vector<BudgetEvaluation>& evaluations)
{
    for (const BudgetEvaluation& e : evaluations)
        if (e.budget.id == rule.id)
            return &e;
    return nullptr;
}

std::optional<std::string> statusLine(const BudgetRule& rule,
                                      const std::vector<BudgetEvaluation>& evaluations,
                                      const TextLocale& locale)
{
    const BudgetEvaluation* e = evaluation(rule, evaluations);
    if (!e)
        return std::nullopt;
    return statusLine(e->status, e->currentBytes, statusLimit(rule), rule.snoozedUntil, locale);
}

std::vector<BudgetRule> sortedByName(const std::vector<BudgetRule>& budgets,
                                     const TextLocale& locale)
{
    std::vector<BudgetRule> sorted = budgets;
    const NaturalOrder order(locale);
    // The natural order alone (not its byte tie-break): equal names keep their order.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const BudgetRule& a, const BudgetRule& b) {
        return order.compare(a.name, b.name) == std::weak_ordering::less;
    });
    return sorted;
}

bool placesDeliveryNote(const std::vector<BudgetRule>& budgets)
{
    return std::any_of(budgets.begin(), budgets.end(),
                       [](const BudgetRule& b) { return b.isEnabled && b.notify; });
}

std::vector<MenuItem> menuItems(const BudgetRule& rule, const BudgetEvaluation* evaluation)
{
    constexpr const char* comment = "Storage alert row: an item of its actions menu";
    std::vector<MenuItem> items{{RowAction::edit, localized("Edit\u2026", comment)}};
    if (evaluation && evaluation->status == BudgetEvaluation::Status::exceeded)
        items.push_back({RowAction::snooze, localized("Snooze for a Week", comment)});
    items.push_back({RowAction::toggle, rule.isEnabled ? localized("Turn Off", comment)
                                                       : localized("Turn On", comment)});
    items.push_back({RowAction::delete_, localized("Delete Alert", comment)});
    return items;
}

std::string rowSymbol(const BudgetRule& rule)
{
    return rule.isEnabled ? "bell" : "bell.slash";
}

std::string freeSpaceDropSettingTitle()
{
    return localized("Warn me when free space drops quickly",
                     "Settings: the switch of the sudden free-space drop warning");
}

std::optional<std::string> freeSpaceDropDeliveryNote(PermissionStatus status)
{
    constexpr const char* comment = "Settings: why the free-space drop warning cannot appear";
    switch (status) {
    case PermissionStatus::granted:
        return std::nullopt;
    case PermissionStatus::notGranted:
    case PermissionStatus::denied:
        return localized("Notifications for Korvane are off in System Settings, so this warning "
                         "can't appear.",
                         comment);
    case PermissionStatus::notRequested:
    case PermissionStatus::unknown:
        return localized("Korvane can't show this warning until you allow its notifications.",
                         comment);
    }
    return std::nullopt;
}

std::int64_t freeSpaceDropThresholdBytes(std::int64_t totalBytes)
{
    constexpr std::int64_t floor = 10'000'000'000;
    // 5 % rounded half away from zero, without overflow for any capacity.
    const std::int64_t share = totalBytes / 20 + ((totalBytes % 20) * 2 >= 20 ? 1 : 0);
    return std::max(floor, share);
}

std::string freeSpaceDropThresholdText(std::int64_t totalBytes)
{
    return localized("When free space falls by %@ or more within a day. At most one warning a "
                     "day. Korvane's own cleanups never set it off.",
                     "Settings: when the free-space drop warning appears",
                     {ByteFormat::string(freeSpaceDropThresholdBytes(totalBytes))});
}

std::optional<std::string> freeSpaceDropNoteRow(bool warns, PermissionStatus status)
{
    if (!warns)
        return std::nullopt;
    return freeSpaceDropDeliveryNote(status);
}

} // namespace korvane::app::AlertsSettingsPresentation

namespace korvane::app::NotificationDeliveryNote {

std::optional<std::string> message(PermissionStatus status)
{
    constexpr const char* comment = "Under a switch that notifies: why nothing will pop up";
    switch (status) {
    case PermissionStatus::granted:
    case PermissionStatus::unknown:
        return std::nullopt;
    case PermissionStatus::notRequested:
        return localized("Watching is on. Allow notifications to hear about it when it happens; "
                         "until then it shows on What Changed.",
                         comment);
    case PermissionStatus::notGranted:
    case PermissionStatus::denied:
        return localized("Watching is on, but notifications are off in System Settings, so "
                         "nothing pops up. Results still show on What Changed.",
                         comment);
    }
    return std::nullopt;
}

std::string actionTitle(PermissionStatus status)
{
    constexpr const char* comment = "Button that lets Korvane's notifications through";
    return status == PermissionStatus::notRequested
               ? localized("Allow Notifications\u2026", comment)
               : localized("Open Notification Settings", comment);
}

SetUp setUpAction(PermissionStatus status)
{
    return status == PermissionStatus::notRequested ? SetUp::requestPermission
                                                    : SetUp::openNotificationSettings;
}

std::string notificationSettingsPaneName()
{
    return localized("Notifications", "The name of the system settings pane for notifications");
}

} // namespace korvane::app::NotificationDeliveryNote
