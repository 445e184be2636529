/*
 * Checks the fixed figures of the demo computer and how its times follow from the moment it
 * starts. Each test builds a DemoScenario for a chosen now, so dates, system updates and the
 * backup day have exact answers. The rule set holds a version and no rules, because the figures
 * checked here come from the scenario's own model. The last test also changes the process-wide
 * TextLocale and has to put it back.
 */
#include "demo/DemoScenario.h"

#include "recipes/RuleStore.h"

#include <gtest/gtest.h>
#include <set>

namespace korvane::demo_scenario_test {
namespace {

constexpr double day = 86'400;
constexpr Date wednesdayNoonUtc = Date::fromSecondsSince1970(1'765'368'000); // 2025-12-10

DemoScenario scenario(Date now)
{
    return DemoScenario(now, RuleStore(Ruleset{.rulesetVersion = "2025.7"}));
}

TEST(DemoScenarioTest, startsAsTheStandardComputer)
{
    const DemoScenario demo = scenario(wednesdayNoonUtc);
    EXPECT_EQ(demo.now(), wednesdayNoonUtc);
    EXPECT_EQ(demo.rulesetVersion(), "2025.7");
    EXPECT_TRUE(demo.rules().empty());
    EXPECT_TRUE(demo.hasGames());
    EXPECT_EQ(demo.extraSystemDataGigabytes(), 0);
    ASSERT_EQ(demo.aiGroups().size(), 1u);
    double total = 0;
    for (const auto& group : demo.aiGroups())
        total = total + group.gigabytes;
    EXPECT_EQ(DemoScenario::bytes(total), 14'100'000'000);
    EXPECT_EQ(demo.aiGroups().back().path, "~/.ollama/models");

    const auto& order = DemoScenario::recipeOrder();
    // The set drops repeats, so 40 means forty different recipe IDs and not merely forty entries.
    EXPECT_EQ(std::set<std::string_view>(order.begin(), order.end()).size(), 40u);
    EXPECT_EQ(order.front(), DemoScenario::modelsRecipeID);
    EXPECT_EQ(order.back(), "apps.containers");

    EXPECT_EQ(DemoScenario::installedBundleIDs().size(), 15u);
    EXPECT_EQ(DemoScenario::runningBundleIDs().size(), 3u);
    EXPECT_EQ(DemoScenario::protectedModelFolders(), std::set<std::string>{"models"});
    EXPECT_EQ(DemoScenario::pathContext().home, "/home/demo");
    EXPECT_EQ(DemoScenario::pathContext().temporaryDirectory, "/run/user/1000");
    EXPECT_EQ(DemoScenario::systemInfo().displayVersion(), "Debian GNU/Linux 13.2");
    EXPECT_EQ(DemoScenario::systemInfo().isAppleSilicon, false) << "a PC";
    EXPECT_EQ(DemoScenario::permissions().enabledTiers().size(), 4u);
}

TEST(DemoScenarioTest, bytesRoundHalvesAwayFromZero)
{
    EXPECT_EQ(DemoScenario::bytes(14.1), 14'100'000'000);
    // 0.0000000005 GB is half a byte and rounds to 1, its negative to -1, while 0.4 of a byte
    // gives 0.
    EXPECT_EQ(DemoScenario::bytes(0.0000000005), 1);
    EXPECT_EQ(DemoScenario::bytes(-0.0000000005), -1);
    EXPECT_EQ(DemoScenario::bytes(0.0000000004), 0);
}

TEST(DemoScenarioTest, datesAndUpdatesCountBackFromNow)
{
    const DemoScenario demo = scenario(wednesdayNoonUtc);
    EXPECT_EQ(demo.date(0.5).secondsSince1970, wednesdayNoonUtc.secondsSince1970 - 43'200);
    const auto updates = demo.osUpdates();
    ASSERT_EQ(updates.size(), 3u);
    // In days these are 75.2, 51.8 and 7.25 back, oldest first: 7.25 × 86,400 = 626,400.
    const double offsets[] = {6'497'280, 4'475'520, 626'400};
    const char* versions[] = {"12.12", "13.1", "13.2"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(wednesdayNoonUtc.secondsSince(updates[i].date), offsets[i]);
        EXPECT_EQ(updates[i].version, versions[i]);
        EXPECT_EQ(updates[i].displayName, std::string("Debian GNU/Linux ") + versions[i]);
    }
    // The last update is the system the demo machine runs.
    EXPECT_EQ(updates.back().displayName, DemoScenario::systemInfo().displayVersion());
}

TEST(DemoScenarioTest, backupDayIsTheNearestTuesdayMomentInTheUsersZone)
{
    const TextLocale utc{"en_US", "UTC"};
    struct Case {
        const char* what;
        Date now;
        TextLocale locale;
        double backupDay;
    };
    // The candidates are half-day steps from 1 to 6.5 days back, and the first on a local Tuesday
    // wins. From Tuesday noon, 1 back is Monday noon and 6.5 back is the start of Wednesday, so
    // none fits and the answer is 3. From Thursday 01:00 in Honolulu, 1 back is still Wednesday
    // and 1.5 back is Tuesday 13:00.
    const Case cases[] = {
        {"Wednesday noon: Tuesday noon one day back", wednesdayNoonUtc, utc, 1},
        {"Wednesday 06:00: Tuesday 18:00 is 0.5 days back, too near; Tuesday 06:00 is 1",
         wednesdayNoonUtc.addingSeconds(-6 * 3600), utc, 1},
        {"Saturday noon: Tuesday from 3.5 days back", wednesdayNoonUtc.addingSeconds(3 * day), utc,
         4},
        {"Tuesday noon: the moments skip every Tuesday", wednesdayNoonUtc.addingSeconds(-day), utc,
         3},
        // In Tokyo, Wednesday noon UTC is Wednesday 21:00 and Tuesday 21:00 is one day back;
        // in Honolulu it is Wednesday 02:00 and 1 day back is Tuesday 02:00.
        {"Tokyo", wednesdayNoonUtc, TextLocale{"ja_JP", "Asia/Tokyo"}, 1},
        {"Honolulu, Thursday 01:00 local", wednesdayNoonUtc.addingSeconds(day - 1 * 3600),
         TextLocale{"en_US", "Pacific/Honolulu"}, 1.5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scenario(c.now).backupDay(c.locale), c.backupDay) << c.what;
}

TEST(DemoScenarioTest, twoStartsAMinuteApartGiveTheSameFiguresMovedByTheMinute)
{
    const DemoScenario first = scenario(wednesdayNoonUtc);
    const DemoScenario second = scenario(wednesdayNoonUtc.addingSeconds(60));
    const TextLocale saved = TextLocale::current();
    // volume() takes no locale, yet its figures depend on the backup day, so the zone is fixed
    // through the current TextLocale.
    TextLocale::setCurrent({"en_US", "UTC"});
    for (double days : {0.0, 1.0, 7.0, 24.1, 90.0}) {
        EXPECT_EQ(first.volume(days, 0), second.volume(days, 0)) << days;
        EXPECT_EQ(second.date(days).secondsSince(first.date(days)), 60) << days;
    }
    // The loop uses EXPECT, which carries on after a failure, so this line is still reached; an
    // ASSERT there would return early and leave UTC set for later tests.
    TextLocale::setCurrent(saved);
}

} // namespace
} // namespace korvane::demo_scenario_test
