#include "settings/BudgetEditorPresentation.h"

#include "support/Localized.h"
#include "support/Overloaded.h"
#include "text/ByteFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace korvane::app::BudgetEditorPresentation {

std::string rawValue(KindChoice kind)
{
    switch (kind) {
    case KindChoice::size:
        return "Size limit";
    case KindChoice::untouched:
        return "Untouched files";
    case KindChoice::returns:
        return "Returns after cleanup";
    }
    return "Size limit";
}

std::optional<KindChoice> kindChoice(std::string_view raw)
{
    for (KindChoice kind : kindChoices)
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

std::string title(KindChoice kind)
{
    switch (kind) {
    case KindChoice::size:
        return localized("Size limit", "Storage alert: alert when it grows past a size");
    case KindChoice::untouched:
        return localized("Untouched files",
                         "Storage alert: alert about files not opened for a while");
    case KindChoice::returns:
        return localized("Returns after cleanup",
                         "Storage alert: alert when removed storage comes back");
    }
    return {};
}

double gigabytesFromBytes(std::int64_t bytes)
{
    return double(bytes) / 1e9;
}

std::optional<std::int64_t> bytesFromGigabytes(double gigabytes)
{
    if (!std::isfinite(gigabytes) || gigabytes < 0)
        return std::nullopt;
    const double bytes = std::round(gigabytes * 1e9); // halves away from zero
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (bytes >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(bytes);
}

State load(const BudgetRule& budget)
{
    State state;
    state.name = budget.name;
    state.notify = budget.notify;
    if (const auto* rule = std::get_if<BudgetRule::Target::Rule>(&budget.target.value))
        state.ruleID = rule->id;
    std::visit(
        Overloaded{
            [&](const BudgetRule::Kind::SizeAbove& k) {
                state.kind = KindChoice::size;
                state.limitGB = gigabytesFromBytes(k.bytes);
            },
            [&](const BudgetRule::Kind::UntouchedFiles& k) {
                state.kind = KindChoice::untouched;
                state.days = k.days;
                state.limitGB = gigabytesFromBytes(k.minimumBytes);
            },
            [&](const BudgetRule::Kind::ReturnsAfterCleanup&) { state.kind = KindChoice::returns; },
        },
        budget.kind.value);
    return state;
}

std::vector<WatchOption> watchOptions(const std::vector<ClassificationRule>& rules,
                                      const std::vector<StorageFinding>& findings)
{
    std::map<std::string, std::int64_t, std::less<>> totals;
    std::map<std::string, std::int64_t, std::less<>> firstMeasured;
    for (const StorageFinding& finding : findings) {
        auto& total = totals[finding.rule.id];
        // Byte sums saturate rather than wrap.
        total = finding.allocatedBytes() > std::numeric_limits<std::int64_t>::max() - total
                    ? std::numeric_limits<std::int64_t>::max()
                    : total + finding.allocatedBytes();
        firstMeasured.try_emplace(finding.rule.id, finding.allocatedBytes());
    }
    std::vector<const ClassificationRule*> eligible;
    for (const ClassificationRule& rule : rules)
        if (rule.prevention.monitorable && rule.probe != ProbeKind::purgeable &&
            rule.probe != ProbeKind::unclassifiedRemainder)
            eligible.push_back(&rule);
    const auto total = [&](const ClassificationRule* rule) {
        const auto found = totals.find(rule->id);
        return found == totals.end() ? std::int64_t(0) : found->second;
    };
    std::stable_sort(eligible.begin(), eligible.end(),
                     [&](const ClassificationRule* a, const ClassificationRule* b) {
                         const auto ta = total(a), tb = total(b);
                         if (ta != tb)
                             return ta > tb;
                         return a->title < b->title;
                     });
    std::vector<WatchOption> options;
    for (const ClassificationRule* rule : eligible) {
        std::string label = rule->title;
        const auto first = firstMeasured.find(rule->id);
        if (first != firstMeasured.end() && first->second > 0)
            label += " (" + ByteFormat::string(first->second) + ")";
        options.push_back({rule->id, std::move(label)});
    }
    return options;
}

std::optional<std::string> nameAfterChoosing(const std::string& ruleID, bool isNew,
                                             const RuleStore& rules)
{
    if (!isNew)
        return std::nullopt;
    if (const ClassificationRule* rule = rules.rule(ruleID))
        return rule->title;
    return std::nullopt;
}

bool canSave(const State& state)
{
    if (state.ruleID.empty())
        return false;
    return state.kind == KindChoice::returns || bytesFromGigabytes(state.limitGB).has_value();
}

BudgetRule save(const State& state, const BudgetRule& draft, const RuleStore& rules)
{
    BudgetRule rule;
    rule.id = draft.id;
    if (!state.name.empty())
        rule.name = state.name;
    else if (const ClassificationRule* recipe = rules.rule(state.ruleID))
        rule.name = recipe->title;
    else
        rule.name =
            localized("Storage Alert", "The name of a new storage alert when none is given");
    rule.target = BudgetRule::Target::rule(state.ruleID);
    const std::int64_t bytes = bytesFromGigabytes(state.limitGB).value_or(0);
    switch (state.kind) {
    case KindChoice::size:
        rule.kind = BudgetRule::Kind::sizeAbove(bytes);
        break;
    case KindChoice::untouched:
        rule.kind = BudgetRule::Kind::untouchedFiles(state.days, bytes);
        break;
    case KindChoice::returns:
        rule.kind = BudgetRule::Kind::returnsAfterCleanup();
        break;
    }
    rule.notify = state.notify;
    rule.isEnabled = draft.isEnabled;
    rule.snoozedUntil = draft.snoozedUntil;
    rule.createdAt = draft.createdAt;
    return rule;
}

NotifyNote notifyNote(bool notify, PermissionStatus notifications, bool isNew)
{
    if (!notify)
        return NotifyNote::none;
    if (notifications == PermissionStatus::notRequested)
        return NotifyNote::firstTimeText;
    return isNew ? NotifyNote::none : NotifyNote::deliveryNote;
}

} // namespace korvane::app::BudgetEditorPresentation
