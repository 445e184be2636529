#include "model/StorageAlerts.h"

#include "cleanup/BudgetMonitor.h"

#include <algorithm>

namespace korvane::app::StorageAlerts {

BudgetRule defaultAlert(const ClassificationRule& rule, Date now)
{
    return BudgetRule{Uuid::random(),
                      rule.title,
                      BudgetRule::Target::rule(rule.id),
                      BudgetRule::Kind::sizeAbove(defaultLimitBytes),
                      true,
                      true,
                      std::nullopt,
                      now};
}

std::optional<BudgetRule> newAlert(const std::optional<StorageFinding>& finding,
                                   const CleanupPlan& plan, const RuleStore& rules, Date now)
{
    if (finding) {
        if (auto suggested = BudgetMonitor::suggestedLimit(*finding, now))
            return suggested;
        return defaultAlert(finding->rule, now);
    }
    if (!plan.items.empty()) {
        const auto& first = plan.items.front().finding;
        if (auto suggested = BudgetMonitor::suggestedLimit(first, now))
            return suggested;
        return defaultAlert(first.rule, now);
    }
    if (rules.rules().empty())
        return std::nullopt;
    return defaultAlert(rules.rules().front(), now);
}

BudgetRule deduplicated(BudgetRule alert, const std::vector<BudgetRule>& stored)
{
    auto sameID = [&](const BudgetRule& entry) { return entry.id == alert.id; };
    if (std::ranges::any_of(stored, sameID))
        return alert;
    auto same = std::ranges::find_if(stored, [&](const BudgetRule& entry) {
        return entry.target == alert.target && entry.kind == alert.kind;
    });
    if (same != stored.end()) {
        alert.id = same->id;
        alert.createdAt = same->createdAt;
        alert.snoozedUntil = same->snoozedUntil;
    }
    return alert;
}

BudgetRule snoozed(BudgetRule alert, int days, Date now)
{
    alert.snoozedUntil = now.addingSeconds(static_cast<double>(days) * 86'400);
    return alert;
}

BudgetRule switched(BudgetRule alert, bool enabled)
{
    alert.isEnabled = enabled;
    alert.snoozedUntil = std::nullopt;
    return alert;
}

const BudgetRule* returnAlert(const std::vector<BudgetRule>& alerts, std::string_view ruleID)
{
    auto found = std::ranges::find_if(alerts, [&](const BudgetRule& alert) {
        const auto* target = std::get_if<BudgetRule::Target::Rule>(&alert.target.value);
        return std::holds_alternative<BudgetRule::Kind::ReturnsAfterCleanup>(alert.kind.value) &&
               target && target->id == ruleID;
    });
    return found == alerts.end() ? nullptr : &*found;
}

BudgetRule makeReturnAlert(const ClassificationRule& rule, Date now)
{
    auto alert = defaultAlert(rule, now);
    alert.kind = BudgetRule::Kind::returnsAfterCleanup();
    return alert;
}

} // namespace korvane::app::StorageAlerts
