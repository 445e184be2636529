/*
 * Checks the values the home screen derives from a demo model's snapshots, latest scan, receipts,
 * plan, budgets and regrowth findings. Small builders make the inputs with times in plain seconds,
 * so the order of events can be read from the numbers. The tests push inputs in through setters
 * and read the derived values back, often several times in one test, so later steps depend on the
 * state left by earlier ones.
 */
#include "common/ModelTestSupport.h"
#include "testing/HistoryBuilders.h"

#include <gtest/gtest.h>

namespace korvane::app::app_model_home_test {
namespace {

using korvane::testing::at;
using korvane::testing::GB;
using korvane::testing::measurement;
using korvane::testing::snapshot;
using testing::TestDefaults;

// The given time is when the scan finished; it starts 10 seconds earlier, so scanAt(1'000, true)
// runs from 990 to 1'000. Without volume figures the optional volume stays unset, which is how a
// scan that cannot become a snapshot is made.
ScanResult scanAt(double seconds, bool withVolume)
{
    ScanResult scan;
    scan.startedAt = at(seconds - 10);
    scan.finishedAt = at(seconds);
    if (withVolume) {
        VolumeStats volume;
        volume.totalBytes = 1'000 * GB;
        volume.availableBytes = 300 * GB;
        volume.importantAvailableBytes = 300 * GB;
        scan.volume = volume;
    }
    return scan;
}

// The rule ID ends up in two places: planItem("big", ...) gets the action ID "action:big", which
// plan selections use, and the bare finding ID "big", the form in which receipts name a recipe.
// The single target carries the same byte count as the action, so the estimate and the targets
// agree.
PlanItem planItem(std::string ruleID, std::int64_t bytes)
{
    PlanItem item;
    item.action.id = "action:" + ruleID;
    item.action.mechanism = CleanupMechanism::trash;
    item.action.estimatedBytes = bytes;
    FindingItem target;
    target.url = "/home/user/.cache/" + ruleID;
    target.allocatedBytes = bytes;
    item.action.targets = {target};
    item.action.safety.automaticCleanupAllowed = true;
    item.finding.id = ruleID;
    item.finding.rule = korvane::testing::rule(ruleID, StorageCategory::applicationCaches);
    item.finding.category = StorageCategory::applicationCaches;
    item.finding.safety.level = SafetyLevel::safe;
    item.finding.safety.inUse = InUseStatus::notDetected();
    item.isRecommended = true;
    return item;
}

CleanupReceipt receipt(std::string ruleID, double seconds, bool moved, CleanupReceipt::Status status)
{
    CleanupReceipt value;
    value.ruleID = std::move(ruleID);
    value.date = at(seconds);
    value.movedToTrash = moved;
    value.status = status;
    return value;
}

// GoogleTest builds a new fixture for each test, so no state passes between tests. The defaults
// must be declared before the model, because members are initialized in that order and the model's
// initializer uses them.
class AppModelHomeTest : public ::testing::Test {
protected:
    TestDefaults defaults;
    AppModel model{testing::demoServices(), defaults.overrides()};
};

TEST_F(AppModelHomeTest, withoutAnyScanEveryHomeValueIsEmpty)
{
    EXPECT_FALSE(model.latestSnapshot());
    EXPECT_FALSE(model.homeStorage({}));
    EXPECT_FALSE(model.storageGroupPage("systemData"));
    EXPECT_EQ(model.homeOpportunity(),
              HomePresentation::Opportunity(HomePresentation::NotChecked{std::nullopt}));
}

TEST_F(AppModelHomeTest, theLatestSnapshotPrefersTheStoredOneUnlessTheScanIsNewerAndComplete)
{
    const StorageSnapshot stored =
        snapshot(1'000, 600 * GB, {measurement("logs", StorageCategory::logs, 2 * GB)});
    model.setSnapshots({stored});
    EXPECT_EQ(model.latestSnapshot(), stored);

    // A scan that finished at the stored snapshot's instant is that snapshot: no double count.
    model.setLatestScan(scanAt(1'000, true));
    EXPECT_EQ(model.latestSnapshot(), stored);

    // A newer scan without volume figures builds nothing: the stored one stands.
    model.setLatestScan(scanAt(2'000, false));
    EXPECT_EQ(model.latestSnapshot(), stored);

    // Newer than the stored snapshot and with volume figures, this scan meets both conditions, so
    // the latest snapshot now carries its finish time.
    model.setLatestScan(scanAt(3'000, true));
    ASSERT_TRUE(model.latestSnapshot());
    EXPECT_EQ(model.latestSnapshot()->date, at(3'000));
}

TEST_F(AppModelHomeTest, derivedValuesAreKeptUntilTheModelChanges)
{
    model.setSnapshots({snapshot(1'000, 600 * GB, {measurement("logs", StorageCategory::logs, 20 * GB)})});
    const auto revision = model.revision();
    // The address is kept as well as the value: getting the same address again shows that the
    // second call returned the stored result. The value is copied because a later change may
    // replace what the pointer refers to.
    const auto* first = &model.homeStorage({});
    ASSERT_TRUE(*first);
    const auto kept = **first;
    EXPECT_EQ(&model.homeStorage({}), first) << "an unchanged model gives the kept value";
    EXPECT_EQ(model.revision(), revision);

    // The measurement stays the same and only the date and used bytes differ, so the new home
    // value must come from the new snapshot.
    model.setSnapshots({snapshot(2'000, 700 * GB, {measurement("logs", StorageCategory::logs, 20 * GB)})});
    EXPECT_GT(model.revision(), revision);
    ASSERT_TRUE(model.homeStorage({}));
    EXPECT_NE(*model.homeStorage({}), kept) << "a change makes it anew";
    EXPECT_EQ(model.homeStorage({})->usedBytes, 700 * GB);
}

TEST_F(AppModelHomeTest, cleanedRecipesSelectionAndTheReviewFromHome)
{
    // Of the four receipts, "failed" drops out by its status and "kept" because nothing was moved
    // to the Trash. One still awaiting the emptying of the Trash counts as cleaned.
    model.setReceipts({receipt("a", 500, true, CleanupReceipt::Status::verified),
                       receipt("failed", 500, true, CleanupReceipt::Status::failed),
                       receipt("kept", 500, false, CleanupReceipt::Status::verified),
                       receipt("b", 1'500, true, CleanupReceipt::Status::awaitingTrashEmpty)});
    EXPECT_EQ(model.cleanedSinceLastScan(), (std::set<std::string>{"a", "b"}))
        << "without a scan every Trash receipt that did not fail counts";
    // The scan finishes at 1'000, so the receipt from 500 is already reflected in it and drops
    // out, while the one from 1'500 remains.
    model.setLatestScan(scanAt(1'000, true));
    EXPECT_EQ(model.cleanedSinceLastScan(), (std::set<std::string>{"b"}));

    CleanupPlan plan;
    // By size alone "b" would win with 9 GB, but its receipt is newer than the scan. Of the two
    // left, 5 GB beats 1 GB.
    plan.items = {planItem("small", 1 * GB), planItem("big", 5 * GB), planItem("b", 9 * GB)};
    model.setPlan(plan);
    ASSERT_EQ(model.homeSelection().size(), 1u);
    EXPECT_EQ(model.homeSelection()[0].id(), "action:big") << "the top pick, not a cleaned recipe";

    model.setPlanSelection({"action:small"});
    ASSERT_EQ(model.homeSelection().size(), 1u);
    EXPECT_EQ(model.homeSelection()[0].id(), "action:small") << "the ticked list wins";
    model.reviewFromHome();
    ASSERT_TRUE(model.cleanupFlow());
    // The flow is cleared so that the last expectation can tell a review that opened nothing from
    // one left over from here.
    model.setCleanupFlow(std::nullopt);

    // Both have to be emptied: with just the ticks removed, the top pick of the plan would be
    // selected again.
    model.setPlanSelection({});
    model.setPlan({});
    EXPECT_TRUE(model.homeSelection().empty());
    model.reviewFromHome();
    EXPECT_FALSE(model.cleanupFlow()) << "nothing to review, nothing opens";
}

TEST_F(AppModelHomeTest, theExceededAlertSkipsReturnAlertsAndRecipesNoLongerMeasured)
{
    model.setSnapshots({snapshot(1'000, 600 * GB, {measurement("logs", StorageCategory::logs, 20 * GB)})});
    // All evaluations are exceeded with the same current size, so only the budget's kind and
    // target can decide which is chosen.
    const auto evaluation = [](std::string name, BudgetRule::Kind kind, std::string ruleID) {
        BudgetEvaluation value;
        value.status = BudgetEvaluation::Status::exceeded;
        value.budget.id = Uuid::random();
        value.budget.name = std::move(name);
        value.budget.kind = std::move(kind);
        value.budget.target = BudgetRule::Target::rule(std::move(ruleID));
        value.currentBytes = 20 * GB;
        return value;
    };
    // The valid alert comes last, so taking the first exceeded one would fail. "returns" targets a
    // measured recipe and is skipped for its kind alone; "gone" has an accepted kind, but its
    // recipe is not in the snapshot.
    model.setBudgetEvaluations({evaluation("returns", BudgetRule::Kind::returnsAfterCleanup(), "logs"),
                                evaluation("gone", BudgetRule::Kind::sizeAbove(GB), "gone.folder"),
                                evaluation("logs", BudgetRule::Kind::sizeAbove(GB), "logs")});
    const auto found = model.exceededAlertEvaluation();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->budget.name, "logs");
}

TEST_F(AppModelHomeTest, removedBytesAndRegrowthFollowTheHeadlinePeriod)
{
    HeroSummary hero;
    model.setHero(hero);
    EXPECT_EQ(model.heroRemovedBytes(), 0) << "no period start";
    RegrowthFinding early;
    early.detectedAt = at(100);
    RegrowthFinding late;
    late.detectedAt = at(900);
    model.setRegrowth({early, late});
    // Without a period start no finding is filtered out, so both count.
    EXPECT_EQ(model.homeRegrowth().size(), 2u);
    // With the period starting at 500, the finding detected at 100 falls away and the one at 900
    // stays. The findings are not set again, so changing the headline alone is enough to refresh
    // the list.
    hero.periodStart = at(500);
    model.setHero(hero);
    ASSERT_EQ(model.homeRegrowth().size(), 1u);
    EXPECT_EQ(model.homeRegrowth()[0].detectedAt, at(900));
    EXPECT_EQ(model.heroRemovedBytes(), 0) << "nothing stored";
}

} // namespace
} // namespace korvane::app::app_model_home_test
