#include "cleanup/BudgetMonitor.h"

#include "cleanup/internal/CheckedBytes.h"
#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "support/Overloaded.h"
#include "text/ByteFormat.h"

#include <array>
#include <variant>

namespace korvane::BudgetMonitor {

namespace {

struct Judgement {
    bool violated = false;
    BudgetEvaluation::Status status = BudgetEvaluation::Status::noData; // when not violated
    std::optional<std::int64_t> currentBytes;
    std::string message; // when violated
};

Judgement judge(const BudgetRule& alert, const StorageSnapshot* snapshot,
                std::span<const RegrowthFinding> regrowth)
{
    const std::optional<std::int64_t> measured =
        snapshot ? measurement(alert.target, *snapshot) : std::nullopt;
    const auto withinOrNoData = [&] {
        return Judgement{false,
                         measured ? BudgetEvaluation::Status::withinLimit
                                  : BudgetEvaluation::Status::noData,
                         measured,
                         {}};
    };
    return std::visit(
        Overloaded{
            [&](const BudgetRule::Kind::SizeAbove& kind) {
                if (!measured || *measured <= kind.bytes) {
                    return withinOrNoData();
                }
                return Judgement{true,
                                 {},
                                 measured,
                                 localized("%@ passed its %@ storage limit",
                                           "A storage limit was passed; the placeholders are the "
                                           "limit's name and size",
                                           {alert.name, ByteFormat::string(kind.bytes)})};
            },
            [&](const BudgetRule::Kind::UntouchedFiles& kind) {
                if (!measured || *measured < kind.minimumBytes) {
                    return withinOrNoData();
                }
                return Judgement{true,
                                 {},
                                 measured,
                                 localized("%@: %@ untouched for %lld days",
                                           "A storage limit's name, a size, and how many days the "
                                           "files weren't opened",
                                           {alert.name, ByteFormat::string(*measured), kind.days})};
            },
            [&](const BudgetRule::Kind::ReturnsAfterCleanup&) {
                if (const auto* rule = std::get_if<BudgetRule::Target::Rule>(&alert.target.value)) {
                    for (const RegrowthFinding& finding : regrowth) {
                        if (finding.watch.ruleID == rule->id) {
                            return Judgement{true,
                                             {},
                                             finding.currentBytes,
                                             localized("%@ returned after cleanup",
                                                       "The placeholder is a storage limit's name",
                                                       {alert.name})};
                        }
                    }
                }
                return withinOrNoData();
            },
        },
        alert.kind.value);
}

BudgetNotification notification(const BudgetRule& alert, const std::string& message,
                                std::int64_t currentBytes)
{
    return BudgetNotification{
        alert.id, message,
        localized("Now %@. Open Korvane to review what's using the space. Nothing has been "
                  "removed.",
                  "Notification text; the placeholder is the size now",
                  {ByteFormat::string(currentBytes)})};
}

} // namespace

std::optional<std::int64_t> measurement(const BudgetRule::Target& target,
                                        const StorageSnapshot& snapshot)
{
    if (const auto* rule = std::get_if<BudgetRule::Target::Rule>(&target.value)) {
        const auto found = snapshot.measurements.find(rule->id);
        if (found == snapshot.measurements.end()) {
            return std::nullopt;
        }
        return found->second.allocatedBytes;
    }
    std::optional<std::int64_t> sum;
    for (const auto& [id, measured] : snapshot.measurements) {
        const bool matches = std::visit(Overloaded{
                                            [](const BudgetRule::Target::Rule&) { return false; },
                                            [&](const BudgetRule::Target::Owner& owner) {
                                                return measured.ownerID == owner.id;
                                            },
                                            [&](const BudgetRule::Target::Category& category) {
                                                return measured.category == category.category;
                                            },
                                        },
                                        target.value);
        if (matches) {
            sum = saturatingAdd(sum.value_or(0), measured.allocatedBytes);
        }
    }
    return sum;
}

std::int64_t roundedLimit(std::int64_t bytes)
{
    constexpr std::array<std::int64_t, 9> steps{1'000'000'000,   2'000'000'000,   5'000'000'000,
                                                10'000'000'000,  20'000'000'000,  50'000'000'000,
                                                100'000'000'000, 200'000'000'000, 500'000'000'000};
    const double wanted = static_cast<double>(bytes) * 1.25;
    for (const std::int64_t step : steps) {
        if (static_cast<double>(step) >= wanted) {
            return step;
        }
    }
    return clampedInteger<std::int64_t>(wanted);
}

BudgetOutcome evaluate(std::span<const BudgetRule> alerts, const StorageSnapshot* snapshot,
                       std::span<const RegrowthFinding> regrowth,
                       std::span<const BudgetViolation> openViolations, Date now)
{
    BudgetOutcome outcome;
    for (const BudgetRule& alert : alerts) {
        const BudgetViolation* open = nullptr;
        for (const BudgetViolation& violation : openViolations) {
            if (violation.budgetID == alert.id && !violation.resolvedAt) {
                open = &violation;
                break;
            }
        }

        if (!alert.isEnabled) {
            outcome.evaluations.push_back(
                BudgetEvaluation{alert, BudgetEvaluation::Status::disabled,
                                 snapshot ? measurement(alert.target, *snapshot) : std::nullopt,
                                 alert.limitBytes()});
            continue;
        }

        const Judgement judgement = judge(alert, snapshot, regrowth);
        const bool snoozed = alert.isSnoozed(now);
        const BudgetEvaluation::Status status = !judgement.violated ? judgement.status
                                                : snoozed ? BudgetEvaluation::Status::snoozed
                                                          : BudgetEvaluation::Status::exceeded;
        outcome.evaluations.push_back(
            BudgetEvaluation{alert, status, judgement.currentBytes, alert.limitBytes()});

        if (!judgement.violated) {
            if (open) {
                outcome.resolvedViolationIDs.push_back(open->id);
            }
            continue;
        }
        const std::int64_t currentBytes = judgement.currentBytes.value_or(0);
        const bool notifies = alert.notify && !snoozed;
        if (open) {
            // A violation that opened while the alert was snoozed or silent is
            // told once, the first time the alert is exceeded and notifies.
            if (!open->notified && notifies) {
                BudgetViolation notified = *open;
                notified.notified = true;
                outcome.newViolations.push_back(std::move(notified));
                outcome.notifications.push_back(
                    notification(alert, judgement.message, currentBytes));
            }
            continue;
        }
        outcome.newViolations.push_back(BudgetViolation{Uuid::random(), alert.id, alert.name, now,
                                                        currentBytes, alert.limitBytes(),
                                                        judgement.message, std::nullopt, notifies});
        if (notifies) {
            outcome.notifications.push_back(notification(alert, judgement.message, currentBytes));
        }
    }
    return outcome;
}

std::optional<BudgetRule> suggestedLimit(const StorageFinding& finding, Date now)
{
    const ClassificationRule& rule = finding.rule;
    if (!rule.prevention.monitorable) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> suggested =
        rule.prevention.suggestedBudgetGB
            ? internal::checkedBytes(*rule.prevention.suggestedBudgetGB, 1e9)
            : std::nullopt;

    BudgetRule alert;
    alert.id = Uuid::random();
    alert.name = rule.title;
    alert.target = BudgetRule::Target::rule(rule.id);
    alert.notify = true;
    alert.isEnabled = true;
    alert.createdAt = now;
    if (isAgeBased(rule.probe) && rule.cleanup.minimumAgeDays) {
        alert.kind = BudgetRule::Kind::untouchedFiles(*rule.cleanup.minimumAgeDays,
                                                      suggested.value_or(5'000'000'000));
    } else if (rule.category != StorageCategory::appleIntelligence &&
               !rule.cleanup.requiresRecovery) {
        alert.kind = BudgetRule::Kind::sizeAbove(
            suggested ? *suggested : roundedLimit(finding.allocatedBytes()));
    } else {
        alert.kind = BudgetRule::Kind::returnsAfterCleanup();
    }
    return alert;
}

} // namespace korvane::BudgetMonitor
