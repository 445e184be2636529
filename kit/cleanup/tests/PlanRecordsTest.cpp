#include "CleanupTesting.h"
#include "cleanup/CleanupPlan.h"
#include "cleanup/CleanupProgress.h"
#include "cleanup/StorageFinding.h"

#include <gtest/gtest.h>

namespace korvane::plan_records_test {
namespace {

using testing::day;

TEST(StorageFindingTest, lastActivityAndAgeComeFromTheItemsElseTheMeasurement)
{
    const Date now{1'700'000'000};
    auto dated = [](std::optional<Date> modified, std::optional<Date> lastUsed) {
        FindingItem item = testing::item("/h/x", 1, modified);
        item.lastUsed = lastUsed;
        return item;
    };
    struct Case {
        const char* name;
        std::vector<FindingItem> items;
        std::optional<Date> newestModification;
        std::optional<Date> lastActivity;
        std::optional<std::int64_t> age;
    };
    const Case cases[] = {
        {"no dates anywhere", {dated({}, {})}, {}, {}, {}},
        {"measurement's newest modification",
         {dated({}, {})},
         now.addingSeconds(-3 * day),
         now.addingSeconds(-3 * day),
         3},
        {"last used wins over a later modification",
         {dated(now.addingSeconds(-1 * day), now.addingSeconds(-10 * day))},
         now,
         now.addingSeconds(-10 * day),
         10},
        {"latest item",
         {dated(now.addingSeconds(-40 * day), {}), dated(now.addingSeconds(-5 * day), {})},
         {},
         now.addingSeconds(-5 * day),
         5},
        {"future is 0 days", {dated(now.addingSeconds(day), {})}, {}, now.addingSeconds(day), 0},
        {"86,399 seconds is 0 days",
         {dated(now.addingSeconds(-86'399), {})},
         {},
         now.addingSeconds(-86'399),
         0},
        {"86,400 seconds is 1 day",
         {dated(now.addingSeconds(-86'400), {})},
         {},
         now.addingSeconds(-86'400),
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorageFinding finding = testing::finding(testing::cachesRule(), c.items);
        finding.measurement.newestModification = c.newestModification;
        EXPECT_EQ(finding.lastActivity(), c.lastActivity);
        EXPECT_EQ(finding.ageDays(now), c.age);
    }
}

PlanItem planItem(std::string id, std::int64_t bytes, PlanItem::Kind kind, bool selected)
{
    PlanItem item;
    item.action.id = std::move(id);
    item.action.estimatedBytes = bytes;
    item.kind = kind;
    item.isSelectedByDefault = selected;
    return item;
}

TEST(CleanupPlanTest, totalsCountTheSelectedItemsByKind)
{
    CleanupPlan plan;
    plan.items = {planItem("a", 100, PlanItem::Kind::automatic, true),
                  planItem("b", 20, PlanItem::Kind::guided, false),
                  planItem("c", 3, PlanItem::Kind::automatic, true)};

    EXPECT_EQ(plan.defaultSelection(), (std::set<std::string>{"a", "c"}));
    EXPECT_EQ(plan.totals({}), (CleanupPlan::Totals{0, 0, 0}));
    EXPECT_EQ(plan.totals({"a", "b", "c"}), (CleanupPlan::Totals{103, 20, 3}));
    EXPECT_EQ(plan.totals({"b", "gone"}), (CleanupPlan::Totals{0, 20, 1}));
    EXPECT_EQ(plan.totals({"a", "b"}).totalBytes(), 120);
}

TEST(CleanupPlanTest, theEmptyPlanIsDatedInTheDistantPast)
{
    EXPECT_EQ(CleanupPlan::empty(), (CleanupPlan{{}, {}, CleanupPlan::distantPast}));
    EXPECT_NE(CleanupPlan::empty(), (CleanupPlan{{}, {}, Date{0}}));
    EXPECT_TRUE(CleanupPlan::empty().defaultSelection().empty());
}

TEST(CleanupProgressTest, fractionIsZeroWithoutItemsAndNotClamped)
{
    EXPECT_EQ((CleanupProgress{"x", 3, 0}).fraction(), 0.0);
    EXPECT_EQ((CleanupProgress{"x", 1, 4}).fraction(), 0.25);
    EXPECT_EQ((CleanupProgress{"x", 5, 4}).fraction(), 1.25);
}

TEST(CleanupActionTest, derivedFlagsFollowTheMechanismAndTheRecipe)
{
    struct Case {
        CleanupMechanism mechanism;
        bool choosesItems;
        bool allowed;
        bool permanent;
        bool chooses;
        bool automatic;
    };
    const Case cases[] = {
        {CleanupMechanism::trash, false, true, false, false, true},
        {CleanupMechanism::trash, true, false, false, true, false},
        {CleanupMechanism::simctlDeleteUnavailable, true, true, true, false, true},
        {CleanupMechanism::simctlRuntimeDelete, false, true, true, false, true},
        {CleanupMechanism::guided, false, true, false, false, false},
        {CleanupMechanism::none, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.mechanism)) + (c.choosesItems ? " choosing" : ""));
        CleanupAction action;
        action.mechanism = c.mechanism;
        action.rule.cleanup.choosesItems = c.choosesItems;
        action.safety.automaticCleanupAllowed = c.allowed;
        EXPECT_EQ(action.isPermanent(), c.permanent);
        EXPECT_EQ(action.letsUserChooseItems(), c.chooses);
        EXPECT_EQ(action.canRunAutomatically(), c.automatic);
        EXPECT_EQ(action.isGuided(), c.mechanism == CleanupMechanism::guided);
    }
}

} // namespace
} // namespace korvane::plan_records_test
