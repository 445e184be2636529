#pragma once

// The storage alert editor's state, its conversions and its decisions, apart
// from the widgets: loading a draft's alert, the recipes the "Watch" picker
// offers, the name a recipe suggests, and the alert that "Save Alert" builds.

#include "cleanup/StorageFinding.h"
#include "recipes/RuleStore.h"
#include "records/BudgetRule.h"
#include "records/PermissionStatus.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane::app::BudgetEditorPresentation {

// What the alert watches for, as the editor offers it.
enum class KindChoice { size, untouched, returns };
// "Size limit", "Untouched files", "Returns after cleanup": the raw values.
std::string rawValue(KindChoice kind);
std::optional<KindChoice> kindChoice(std::string_view rawValue);
std::string title(KindChoice kind);
inline constexpr KindChoice kindChoices[] = {KindChoice::size, KindChoice::untouched,
                                             KindChoice::returns};

// The editor's own copy of the alert.
struct State {
    std::string name;
    std::string ruleID; // empty: no recipe chosen
    KindChoice kind = KindChoice::size;
    double limitGB = 5.0; // shared by the size and untouched-files kinds
    std::int64_t days = 90;
    bool notify = true;
    bool operator==(const State&) const = default;
};

// The steppers' ranges; a typed value outside them is kept as typed.
inline constexpr double limitStepperMinimum = 0.5;
inline constexpr double limitStepperMaximum = 2000;
inline constexpr double limitStep = 1;
inline constexpr std::int64_t daysMinimum = 7;
inline constexpr std::int64_t daysMaximum = 730;
inline constexpr std::int64_t daysStep = 30;

// The alert's values in the editor: a recipe target's id (an owner or
// category target leaves no recipe chosen), the limit in decimal gigabytes.
State load(const BudgetRule& budget);

// Decimal gigabytes as bytes, rounded half away from zero (2.5 → 2,500,000,000).
// None for a value that is not a finite number, is negative, or does not fit
// a byte count: such a limit cannot be stored.
std::optional<std::int64_t> bytesFromGigabytes(double gigabytes);
double gigabytesFromBytes(std::int64_t bytes);

// The recipes the "Watch" picker lists: those whose data can be watched
// (monitorable prevention, not the purgeable or unclassified-remainder
// probe), the largest measured first, then by title in plain character
// order.
struct WatchOption {
    std::string ruleID;
    std::string label; // the title, with the first finding's size when above 0
    bool operator==(const WatchOption&) const = default;
};
std::vector<WatchOption> watchOptions(const std::vector<ClassificationRule>& rules,
                                      const std::vector<StorageFinding>& findings);

// The name after a new recipe was chosen: for a new alert the recipe's title
// (none when the store lacks it); an existing alert keeps its name (none).
std::optional<std::string> nameAfterChoosing(const std::string& ruleID, bool isNew,
                                             const RuleStore& rules);

// Whether "Save Alert" can be pressed: a recipe is chosen and the limit can
// be stored (only the kinds that have a limit look at it).
bool canSave(const State& state);

// The alert "Save Alert" stores: the draft's id, switch, snooze and creation
// date; the typed name, else the recipe's title, else "Storage Alert".
// Requires canSave(state).
BudgetRule save(const State& state, const BudgetRule& draft, const RuleStore& rules);

// What shows under "Send a notification" while it is on.
enum class NotifyNote { none, firstTimeText, deliveryNote };
NotifyNote notifyNote(bool notify, PermissionStatus notifications, bool isNew);

} // namespace korvane::app::BudgetEditorPresentation
