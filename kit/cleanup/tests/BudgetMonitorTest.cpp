#include "cleanup/BudgetMonitor.h"

#include "CleanupTesting.h"

#include <gtest/gtest.h>
#include <limits>

namespace korvane::budget_monitor_test {
namespace {

using Status = BudgetEvaluation::Status;
using testing::day;

const Date now{1'700'000'000};

RuleMeasurement measured(std::string ruleID, std::string ownerID, StorageCategory category,
                         std::int64_t bytes)
{
    RuleMeasurement measurement;
    measurement.ruleID = std::move(ruleID);
    measurement.ownerID = std::move(ownerID);
    measurement.category = category;
    measurement.allocatedBytes = bytes;
    return measurement;
}

// xcode.derived 6 GB and xcode.archives 1 GB of the owner xcode, both
// developer data; user.caches 2 GB of macOS.
StorageSnapshot snapshot()
{
    StorageSnapshot snapshot;
    for (RuleMeasurement m :
         {measured("xcode.derived", "xcode", StorageCategory::developer, 6'000'000'000),
          measured("xcode.archives", "xcode", StorageCategory::developer, 1'000'000'000),
          measured("user.caches", "macos", StorageCategory::applicationCaches, 2'000'000'000)}) {
        const std::string id = m.ruleID;
        snapshot.measurements.emplace(id, std::move(m));
    }
    return snapshot;
}

BudgetRule alert(BudgetRule::Target target, BudgetRule::Kind kind)
{
    BudgetRule alert;
    alert.id = Uuid::random();
    alert.name = "Xcode";
    alert.target = std::move(target);
    alert.kind = std::move(kind);
    alert.notify = true;
    alert.isEnabled = true;
    alert.createdAt = Date{0};
    return alert;
}

RegrowthFinding regrowth(std::string ruleID, std::int64_t bytes)
{
    RegrowthFinding finding;
    finding.watch.ruleID = std::move(ruleID);
    finding.currentBytes = bytes;
    return finding;
}

TEST(BudgetMonitorTest, eachKindIsJudgedAgainstTheMeasurementOfItsTarget)
{
    using Target = BudgetRule::Target;
    using Kind = BudgetRule::Kind;
    const StorageSnapshot stored = snapshot();
    const std::vector<RegrowthFinding> regrown{regrowth("user.caches", 700)};
    struct Case {
        const char* name;
        BudgetRule alert;
        bool withSnapshot;
        Status status;
        std::optional<std::int64_t> current;
        const char* message; // of the new violation, when violated
    };
    const Case cases[] = {
        {"size equal to the limit",
         alert(Target::rule("xcode.derived"), Kind::sizeAbove(6'000'000'000)), true,
         Status::withinLimit, 6'000'000'000, nullptr},
        {"one byte more", alert(Target::rule("xcode.derived"), Kind::sizeAbove(5'999'999'999)),
         true, Status::exceeded, 6'000'000'000, "Xcode passed its 6 GB storage limit"},
        {"owner sums its recipes", alert(Target::owner("xcode"), Kind::sizeAbove(6'500'000'000)),
         true, Status::exceeded, 7'000'000'000, "Xcode passed its 6.5 GB storage limit"},
        {"category sums its recipes",
         alert(Target::category(StorageCategory::developer), Kind::sizeAbove(8'000'000'000)), true,
         Status::withinLimit, 7'000'000'000, nullptr},
        {"recipe missing from the snapshot", alert(Target::rule("gone"), Kind::sizeAbove(1)), true,
         Status::noData, std::nullopt, nullptr},
        {"no snapshot", alert(Target::rule("xcode.derived"), Kind::sizeAbove(1)), false,
         Status::noData, std::nullopt, nullptr},
        {"untouched files at the minimum",
         alert(Target::rule("user.caches"), Kind::untouchedFiles(90, 2'000'000'000)), true,
         Status::exceeded, 2'000'000'000, "Xcode: 2 GB untouched for 90 days"},
        {"untouched files below the minimum",
         alert(Target::rule("user.caches"), Kind::untouchedFiles(90, 2'000'000'001)), true,
         Status::withinLimit, 2'000'000'000, nullptr},
        {"returned after cleanup", alert(Target::rule("user.caches"), Kind::returnsAfterCleanup()),
         true, Status::exceeded, 700, "Xcode returned after cleanup"},
        {"returned, without a snapshot",
         alert(Target::rule("user.caches"), Kind::returnsAfterCleanup()), false, Status::exceeded,
         700, "Xcode returned after cleanup"},
        {"not returned", alert(Target::rule("xcode.derived"), Kind::returnsAfterCleanup()), true,
         Status::withinLimit, 6'000'000'000, nullptr},
        {"returns, on an owner, never", alert(Target::owner("macos"), Kind::returnsAfterCleanup()),
         true, Status::withinLimit, 2'000'000'000, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BudgetOutcome outcome = BudgetMonitor::evaluate(
            std::vector{c.alert}, c.withSnapshot ? &stored : nullptr, regrown, {}, now);
        ASSERT_EQ(outcome.evaluations.size(), 1u);
        EXPECT_EQ(outcome.evaluations[0],
                  (BudgetEvaluation{c.alert, c.status, c.current, c.alert.limitBytes()}));
        ASSERT_EQ(outcome.newViolations.size(), c.message ? 1u : 0u);
        if (c.message) {
            const BudgetViolation& violation = outcome.newViolations[0];
            EXPECT_EQ(violation.budgetID, c.alert.id);
            EXPECT_EQ(violation.budgetName, "Xcode");
            EXPECT_EQ(violation.date, now);
            EXPECT_EQ(violation.measuredBytes, *c.current);
            EXPECT_EQ(violation.limitBytes, c.alert.limitBytes());
            EXPECT_EQ(violation.message, c.message);
            EXPECT_FALSE(violation.resolvedAt);
            EXPECT_TRUE(violation.notified);
            ASSERT_EQ(outcome.notifications.size(), 1u);
            EXPECT_EQ(outcome.notifications[0].title, c.message);
        }
    }
}

TEST(BudgetMonitorTest, violationsOpenOnceAreToldOnceAndCloseWhenTheDataIsBack)
{
    const StorageSnapshot stored = snapshot();
    const BudgetRule over = alert(BudgetRule::Target::rule("xcode.derived"),
                                  BudgetRule::Kind::sizeAbove(5'000'000'000));
    auto evaluate = [&](const BudgetRule& rule, std::vector<BudgetViolation> open,
                        const StorageSnapshot* snapshot) {
        return BudgetMonitor::evaluate(std::vector{rule}, snapshot, {}, open, now);
    };

    // First time over: recorded and told.
    const BudgetOutcome first = evaluate(over, {}, &stored);
    ASSERT_EQ(first.newViolations.size(), 1u);
    EXPECT_EQ(first.notifications,
              (std::vector<BudgetNotification>{
                  {over.id, "Xcode passed its 5 GB storage limit",
                   "Now 6 GB. Open Korvane to review what's using the space. Nothing has been "
                   "removed."}}));
    const BudgetViolation open = first.newViolations[0];

    // Still over: nothing new, nothing told again.
    const BudgetOutcome second = evaluate(over, {open}, &stored);
    EXPECT_EQ(second.evaluations[0].status, Status::exceeded);
    EXPECT_TRUE(second.newViolations.empty());
    EXPECT_TRUE(second.notifications.empty());
    EXPECT_TRUE(second.resolvedViolationIDs.empty());

    // The recipe is gone from the snapshot: no data resolves it.
    StorageSnapshot without = stored;
    without.measurements.erase("xcode.derived");
    const BudgetOutcome third = evaluate(over, {open}, &without);
    EXPECT_EQ(third.evaluations[0].status, Status::noData);
    EXPECT_EQ(third.resolvedViolationIDs, std::vector<Uuid>{open.id});

    // A resolved violation does not count as open.
    BudgetViolation resolved = open;
    resolved.resolvedAt = now;
    EXPECT_EQ(evaluate(over, {resolved}, &stored).newViolations.size(), 1u);

    // A disabled alert is only reported; its open violation stays open.
    BudgetRule disabled = over;
    disabled.isEnabled = false;
    const BudgetOutcome off = evaluate(disabled, {open}, &without);
    EXPECT_EQ(off.evaluations[0],
              (BudgetEvaluation{disabled, Status::disabled, std::nullopt, 5'000'000'000}));
    EXPECT_TRUE(off.resolvedViolationIDs.empty());
    EXPECT_TRUE(off.newViolations.empty());
}

TEST(BudgetMonitorTest, aSnoozedOrSilentViolationIsToldOnceTheAlertIsExceededWithNotificationsOn)
{
    const StorageSnapshot stored = snapshot();
    BudgetRule snoozed = alert(BudgetRule::Target::rule("xcode.derived"),
                               BudgetRule::Kind::sizeAbove(5'000'000'000));
    snoozed.snoozedUntil = now.addingSeconds(day);

    const BudgetOutcome whileSnoozed =
        BudgetMonitor::evaluate(std::vector{snoozed}, &stored, {}, {}, now);
    EXPECT_EQ(whileSnoozed.evaluations[0].status, Status::snoozed);
    ASSERT_EQ(whileSnoozed.newViolations.size(), 1u);
    EXPECT_FALSE(whileSnoozed.newViolations[0].notified);
    EXPECT_TRUE(whileSnoozed.notifications.empty());
    const BudgetViolation open = whileSnoozed.newViolations[0];

    // Still snoozed: nothing told.
    EXPECT_TRUE(BudgetMonitor::evaluate(std::vector{snoozed}, &stored, {}, std::vector{open}, now)
                    .notifications.empty());

    // The snooze is over: told once, and the violation is saved as told.
    BudgetRule awake = snoozed;
    awake.snoozedUntil = now.addingSeconds(-1);
    const BudgetOutcome woken =
        BudgetMonitor::evaluate(std::vector{awake}, &stored, {}, std::vector{open}, now);
    EXPECT_EQ(woken.evaluations[0].status, Status::exceeded);
    ASSERT_EQ(woken.notifications.size(), 1u);
    EXPECT_EQ(woken.notifications[0].title, "Xcode passed its 5 GB storage limit");
    BudgetViolation told = open;
    told.notified = true;
    EXPECT_EQ(woken.newViolations, std::vector<BudgetViolation>{told});
    EXPECT_TRUE(BudgetMonitor::evaluate(std::vector{awake}, &stored, {}, std::vector{told}, now)
                    .notifications.empty());

    // A silent alert records without telling, until notifications are on.
    BudgetRule silent = awake;
    silent.notify = false;
    const BudgetOutcome quiet = BudgetMonitor::evaluate(std::vector{silent}, &stored, {}, {}, now);
    ASSERT_EQ(quiet.newViolations.size(), 1u);
    EXPECT_FALSE(quiet.newViolations[0].notified);
    EXPECT_TRUE(quiet.notifications.empty());
    EXPECT_TRUE(BudgetMonitor::evaluate(std::vector{silent}, &stored, {}, quiet.newViolations, now)
                    .notifications.empty());
    EXPECT_EQ(BudgetMonitor::evaluate(std::vector{awake}, &stored, {}, quiet.newViolations, now)
                  .notifications.size(),
              1u);
}

TEST(BudgetMonitorTest, roundedLimitsClimbTheLadderThenFollowTheSize)
{
    const struct {
        std::int64_t bytes;
        std::int64_t limit;
    } cases[] = {
        {0, 1'000'000'000},
        {-5, 1'000'000'000},
        {800'000'000, 1'000'000'000},
        {800'000'001, 2'000'000'000},
        {3'000'000'000, 5'000'000'000},
        {4'000'000'000, 5'000'000'000},
        {400'000'000'000, 500'000'000'000},
        {500'000'000'000, 625'000'000'000},
        {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(BudgetMonitor::roundedLimit(c.bytes), c.limit);
    }
}

TEST(BudgetMonitorTest, suggestionsPickTheKindFromTheRecipe)
{
    using Kind = BudgetRule::Kind;
    struct Case {
        const char* name;
        std::function<void(ClassificationRule&)> change;
        std::optional<Kind> kind;
    };
    const Case cases[] = {
        {"not monitorable", [](ClassificationRule& r) { r.prevention.monitorable = false; },
         std::nullopt},
        {"aged children with a minimum age",
         [](ClassificationRule& r) {
             r.probe = ProbeKind::agedChildren;
             r.cleanup.minimumAgeDays = 30;
             r.prevention.suggestedBudgetGB = 2.5;
         },
         Kind::untouchedFiles(30, 2'500'000'000)},
        {"aged children without a suggested size",
         [](ClassificationRule& r) {
             r.probe = ProbeKind::agedChildren;
             r.cleanup.minimumAgeDays = 30;
         },
         Kind::untouchedFiles(30, 5'000'000'000)},
        {"aged children without a minimum age",
         [](ClassificationRule& r) { r.probe = ProbeKind::agedChildren; },
         Kind::sizeAbove(5'000'000'000)},
        {"suggested size", [](ClassificationRule& r) { r.prevention.suggestedBudgetGB = 1.5; },
         Kind::sizeAbove(1'500'000'000)},
        {"size beyond any count falls back to the rounded limit",
         [](ClassificationRule& r) { r.prevention.suggestedBudgetGB = 1e300; },
         Kind::sizeAbove(5'000'000'000)},
        {"Apple Intelligence",
         [](ClassificationRule& r) { r.category = StorageCategory::appleIntelligence; },
         Kind::returnsAfterCleanup()},
        {"needs Recovery", [](ClassificationRule& r) { r.cleanup.requiresRecovery = true; },
         Kind::returnsAfterCleanup()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClassificationRule rule = testing::cachesRule();
        c.change(rule);
        StorageFinding finding =
            testing::finding(rule, {testing::item("/h/Library/Caches/a", 3'000'000'000)});
        const auto suggestion = BudgetMonitor::suggestedLimit(finding, now);
        ASSERT_EQ(suggestion.has_value(), c.kind.has_value());
        if (!suggestion) {
            continue;
        }
        EXPECT_EQ(suggestion->kind, *c.kind);
        EXPECT_EQ(suggestion->name, "Application caches");
        EXPECT_EQ(suggestion->target, BudgetRule::Target::rule("user.caches"));
        EXPECT_TRUE(suggestion->notify);
        EXPECT_TRUE(suggestion->isEnabled);
        EXPECT_FALSE(suggestion->snoozedUntil);
        EXPECT_EQ(suggestion->createdAt, now);
    }
}

} // namespace
} // namespace korvane::budget_monitor_test
