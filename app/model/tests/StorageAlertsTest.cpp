#include "model/StorageAlerts.h"

#include "model/PermissionSetup.h"

#include <gtest/gtest.h>

namespace korvane::app::storage_alerts_test {
namespace {

const Date now = Date::fromSecondsSince1970(1'800'000'000);

ClassificationRule recipe(std::string id)
{
    ClassificationRule rule;
    rule.id = std::move(id);
    rule.title = "Title of " + rule.id;
    return rule;
}

BudgetRule stored(BudgetRule::Kind kind, std::string ruleID = "caches")
{
    return BudgetRule{Uuid::random(),
                      "Stored",
                      BudgetRule::Target::rule(std::move(ruleID)),
                      kind,
                      true,
                      false,
                      now.addingSeconds(500),
                      now.addingSeconds(-1000)};
}

TEST(StorageAlertsTest, aNewAlertIdenticalToAStoredOneReplacesIt)
{
    auto existing = stored(BudgetRule::Kind::sizeAbove(5'000'000'000));
    auto same = StorageAlerts::defaultAlert(recipe("caches"), now);
    auto merged = StorageAlerts::deduplicated(same, {existing});
    EXPECT_EQ(merged.id, existing.id);
    EXPECT_EQ(merged.createdAt, existing.createdAt);
    EXPECT_EQ(merged.snoozedUntil, existing.snoozedUntil);
    EXPECT_EQ(merged.isEnabled, same.isEnabled) << "the edited settings stay";

    auto otherSize = same;
    otherSize.kind = BudgetRule::Kind::sizeAbove(6'000'000'000);
    EXPECT_EQ(StorageAlerts::deduplicated(otherSize, {existing}), otherSize);

    // An edit of another alert keeps its own identity.
    auto edited = stored(BudgetRule::Kind::sizeAbove(6'000'000'000));
    auto editedCopy = edited;
    editedCopy.kind = existing.kind;
    EXPECT_EQ(StorageAlerts::deduplicated(editedCopy, {existing, edited}).id, edited.id);
}

TEST(StorageAlertsTest, snoozeAndSwitching)
{
    auto alert = stored(BudgetRule::Kind::sizeAbove(1));
    auto snoozed = StorageAlerts::snoozed(alert, StorageAlerts::snoozeDays, now);
    ASSERT_TRUE(snoozed.snoozedUntil);
    EXPECT_EQ(snoozed.snoozedUntil->secondsSince(now), 604'800);

    auto on = StorageAlerts::switched(snoozed, true);
    EXPECT_TRUE(on.isEnabled);
    EXPECT_FALSE(on.snoozedUntil);
    EXPECT_FALSE(StorageAlerts::switched(snoozed, false).snoozedUntil);
}

TEST(StorageAlertsTest, returnAlertIsTheFirstOfItsRecipeEvenWhenOff)
{
    auto size = stored(BudgetRule::Kind::sizeAbove(1));
    auto first = stored(BudgetRule::Kind::returnsAfterCleanup());
    first.isEnabled = false;
    auto second = stored(BudgetRule::Kind::returnsAfterCleanup());
    auto other = stored(BudgetRule::Kind::returnsAfterCleanup(), "other");
    std::vector<BudgetRule> alerts{size, other, first, second};
    ASSERT_TRUE(StorageAlerts::returnAlert(alerts, "caches"));
    EXPECT_EQ(StorageAlerts::returnAlert(alerts, "caches")->id, first.id);
    EXPECT_FALSE(StorageAlerts::returnAlert({size}, "caches"));
    EXPECT_FALSE(StorageAlerts::returnAlert({}, "caches"));

    auto made = StorageAlerts::makeReturnAlert(recipe("caches"), now);
    EXPECT_EQ(made.kind, BudgetRule::Kind::returnsAfterCleanup());
    EXPECT_EQ(made.target, BudgetRule::Target::rule("caches"));
    EXPECT_TRUE(made.notify && made.isEnabled);
}

TEST(StorageAlertsTest, newEditorOnAnEmptyPlanProposesFiveGigabytesOnTheFirstRecipe)
{
    auto rules = RuleStore::bundled();
    ASSERT_TRUE(rules);
    ASSERT_FALSE(rules->rules().empty());
    const auto& first = rules->rules().front();
    auto alert = StorageAlerts::newAlert(std::nullopt, CleanupPlan{}, *rules, now);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->target, BudgetRule::Target::rule(first.id));
    EXPECT_EQ(alert->kind, BudgetRule::Kind::sizeAbove(5'000'000'000));
    EXPECT_EQ(alert->name, first.title);
    EXPECT_EQ(alert->createdAt, now);
    EXPECT_FALSE(StorageAlerts::newAlert(std::nullopt, CleanupPlan{}, RuleStore(Ruleset{}), now));
}

TEST(PermissionSetupTest, rescanOnlyWhenAccessGrewAfterAScan)
{
    PermissionState before;
    PermissionState granted;
    granted.fullDiskAccess = PermissionStatus::granted;
    PermissionState downloads;
    downloads.downloadsAccess = PermissionStatus::granted;
    struct Case {
        const char* name;
        std::optional<PermissionState> whenOpened;
        PermissionState now;
        bool hasSnapshots;
        bool rescan;
    };
    for (const auto& c : {Case{"full disk access granted", before, granted, true, true},
                          Case{"before the first scan", before, granted, false, false},
                          Case{"nothing changed", before, before, true, false},
                          Case{"nothing kept when it opened", std::nullopt, granted, true, false},
                          Case{"access shrank", granted, downloads, true, false},
                          Case{"downloads granted", before, downloads, true, true}})
        EXPECT_EQ(PermissionSetup::rescanAfterSetup(c.whenOpened, c.now, c.hasSnapshots), c.rescan)
            << c.name;
}

} // namespace
} // namespace korvane::app::storage_alerts_test
