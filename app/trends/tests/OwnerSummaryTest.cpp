#include "trends/OwnerSummary.h"

#include <gtest/gtest.h>

namespace korvane::app::owner_summary_test {
namespace {

StorageFinding finding(std::string id, std::string ruleID, std::string ownerID,
                       std::int64_t bytes)
{
    StorageFinding f;
    f.id = std::move(id);
    f.rule.id = std::move(ruleID);
    f.rule.owner.id = ownerID;
    f.owner.id = std::move(ownerID);
    f.owner.name = "Xcode";
    f.measurement.allocatedBytes = bytes;
    return f;
}

StorageEvent event(std::string id, std::vector<std::string> rules,
                   std::vector<std::string> owners = {})
{
    StorageEvent e;
    e.id = std::move(id);
    e.ruleIDs = std::move(rules);
    e.ownerIDs = std::move(owners);
    return e;
}

BudgetRule alert(std::string name, BudgetRule::Target target)
{
    BudgetRule rule;
    rule.name = std::move(name);
    rule.target = std::move(target);
    return rule;
}

TEST(OwnerSummaryTest, anUnknownOwnerShowsTheFallbacks)
{
    const auto summary = OwnerSummary::make("nobody", {}, {}, {event("e", {})},
                                            CleanupPlan::empty(), {});
    EXPECT_EQ(summary.title(), "Owner");
    EXPECT_EQ(summary.attribution(), std::nullopt);
    const auto figures = summary.figures();
    ASSERT_EQ(figures.size(), 3u);
    EXPECT_EQ(figures[0].value, "0 KB");
    EXPECT_EQ(figures[1].value, "\u2014");
    EXPECT_EQ(figures[2].value, "\u2014");
    EXPECT_TRUE(summary.recentEvents.empty());
    EXPECT_TRUE(summary.opportunities.empty());
    EXPECT_TRUE(summary.alerts.empty());
}

TEST(OwnerSummaryTest, findingsWithoutGrowthGiveTheRecipesThatSelectEverythingElse)
{
    const std::vector<StorageFinding> findings{finding("f1", "xcode.derived", "xcode", 2'000'000),
                                               finding("f2", "xcode.archives", "xcode", 3'000'000),
                                               finding("f3", "pip.cache", "pip", 9'000'000)};
    std::vector<StorageEvent> events;
    for (int i = 0; i < 7; ++i)
        events.push_back(event("x" + std::to_string(i), {"xcode.derived"}));
    events.push_back(event("named", {"other"}, {"xcode"}));
    events.push_back(event("pip", {"pip.cache"}));
    CleanupPlan plan = CleanupPlan::empty();
    PlanItem abandoned;
    abandoned.finding = findings[0];
    abandoned.finding.orphan = OrphanAssessment{};
    PlanItem plain;
    plain.finding = findings[1];
    PlanItem other;
    other.finding = findings[2];
    plan.items = {abandoned, other, plain};
    const std::vector<BudgetRule> budgets{
        alert("on the owner", BudgetRule::Target::owner("xcode")),
        alert("on a recipe", BudgetRule::Target::rule("xcode.archives")),
        alert("on a category", BudgetRule::Target::category(StorageCategory::developer)),
        alert("elsewhere", BudgetRule::Target::rule("pip.cache"))};

    const auto summary = OwnerSummary::make("xcode", {}, findings, events, plan, budgets);
    EXPECT_EQ(summary.title(), "Xcode");
    EXPECT_EQ(summary.figures()[0].value, "5 MB");
    EXPECT_EQ(summary.ruleIDs, (std::set<std::string>{"xcode.archives", "xcode.derived"}));
    EXPECT_EQ(summary.recentEvents.size(), 8u); // seven of its recipe, one naming it
    EXPECT_EQ(summary.recentEvents.back().id, "named");
    EXPECT_EQ(summary.listedEvents().size(), 5u);
    ASSERT_EQ(summary.opportunities.size(), 2u);
    EXPECT_EQ(summary.opportunities[0].finding.id, "f2"); // abandoned data last
    EXPECT_EQ(summary.opportunities[1].finding.id, "f1");
    ASSERT_EQ(summary.alerts.size(), 2u);
    EXPECT_EQ(summary.alerts[0].name, "on the owner");
    EXPECT_EQ(summary.alerts[1].name, "on a recipe");
}

TEST(OwnerSummaryTest, aGrowthGivesTitleFiguresAndRecipes)
{
    OwnerGrowth growth;
    growth.ownerID = "xcode";
    growth.name = "Xcode";
    growth.currentBytes = 12'000'000'000;
    growth.growth7d = 1'500'000'000;
    growth.growth30d = -2'000'000'000;
    growth.ruleIDs = {"xcode.derived"};
    growth.confidence = Confidence::high;
    const auto summary = OwnerSummary::make("xcode", {growth}, {}, {event("e", {"xcode.derived"})},
                                            CleanupPlan::empty(), {});
    EXPECT_EQ(summary.title(), "Xcode");
    EXPECT_EQ(summary.attribution(), "Attribution: high confidence");
    const auto figures = summary.figures();
    EXPECT_EQ(figures[0].value, "12 GB");
    EXPECT_EQ(figures[1].value, "+1.5 GB");
    EXPECT_EQ(figures[2].value, "\u22122 GB");
    EXPECT_EQ(summary.recentEvents.size(), 1u);
}

TEST(OwnerSummaryTest, anEventOfLastYearShowsItsYear)
{
    const TextLocale us{"en_US", "UTC"};
    const Date now{1'797'422'400}; // 16 Dec 2026 12:00 UTC
    EXPECT_EQ(ownerEventTimestamp(Date{1'797'422'400 - 3600}, now, us), "Dec 16, 11:00\u202FAM");
    EXPECT_EQ(ownerEventTimestamp(Date{1'797'422'400 - 365 * 86'400.0}, now, us),
              "Dec 16, 2025, 12:00\u202FPM");
}

} // namespace
} // namespace korvane::app::owner_summary_test
