/*
 * Pins the sizes the demo reports at chosen moments, from single recipes up to the whole volume.
 * Times are given in days back from now, so a larger number is an older moment. Sizes are modelled
 * in gigabytes as doubles and mostly compared after DemoScenario::bytes has rounded them to whole
 * bytes. The fixture holds the current locale at UTC, because the backup day, and with it several
 * sizes, depends on the local weekday.
 */
#include "demo/DemoScenario.h"
#include "recipes/RuleStore.h"

#include <cmath>
#include <gtest/gtest.h>

namespace korvane::demo_size_model_test {
namespace {

// A Wednesday noon in UTC: the half-day moments 1 to 6.5 days back reach
// Tuesday noon first, so the backup day is 1.
constexpr Date wednesdayNoon = Date::fromSecondsSince1970(1'765'368'000); // 2025-12-10 12:00 UTC
const TextLocale utc{"en_US", "UTC"};

// Sets the process-wide locale to UTC for each test and restores the earlier one afterwards, even
// when an ASSERT ended the test early.
class DemoSizeModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old locale has to be read before it is replaced, or TearDown would restore UTC.
        saved = TextLocale::current();
        TextLocale::setCurrent(utc);
    }
    void TearDown() override { TextLocale::setCurrent(saved); }

    static DemoScenario scenario(Date now = wednesdayNoon)
    {
        return DemoScenario(now, RuleStore(Ruleset{.rulesetVersion = "2025.1"}));
    }

    TextLocale saved;
};

TEST_F(DemoSizeModelTest, standardVolumeMatchesTheStoryAtEveryWorkedMoment)
{
    const DemoScenario demo = scenario();
    // An ASSERT, since the figures below are worked out for this backup day and would mean little
    // with another.
    ASSERT_EQ(demo.backupDay(), 1.0);

    double recipes = 0;
    for (std::string_view id : DemoScenario::recipeOrder())
        recipes = recipes + demo.gigabytes(id, 0);
    // Recipes and the rest make up the used space: 334.21 + 142.8 = 477.01 GB, and the capacity
    // less that leaves 17,374,795,648 bytes available.
    EXPECT_EQ(DemoScenario::bytes(recipes), 334'210'000'000);
    EXPECT_EQ(DemoScenario::bytes(demo.otherGigabytes(0)), 142'800'000'000);

    const VolumeStats today = demo.volume(0, 0);
    EXPECT_EQ(today.name, "Startup Disk");
    EXPECT_EQ(today.formatDescription, "btrfs");
    EXPECT_EQ(today.totalBytes, 494'384'795'648);
    EXPECT_EQ(today.usedBytes(), 477'010'000'000);
    EXPECT_EQ(today.availableBytes, 17'374'795'648);
    // Linux frees no space by itself: all that is available is free now.
    EXPECT_EQ(today.importantAvailableBytes, 17'374'795'648);
    EXPECT_EQ(today.opportunisticAvailableBytes, 17'374'795'648);

    struct Moment {
        double days;
        std::int64_t used;
        std::int64_t available;
    };
    // Used and available add up to the same capacity at each moment; where one figure is awkward
    // to state it is written as capacity minus the other.
    const Moment moments[] = {
        {90, 363'694'300'000, 130'690'495'648},
        {24.1, 494'384'795'648 - 88'214'502'877, 88'214'502'877},
        {13.2, 494'384'795'648 - 99'810'599'404, 99'810'599'404},
        {7, 384'360'300'000, 494'384'795'648 - 384'360'300'000},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.days);
        const VolumeStats volume = demo.volume(moment.days, 0);
        EXPECT_EQ(volume.usedBytes(), moment.used);
        EXPECT_EQ(volume.availableBytes, moment.available);
        EXPECT_EQ(volume.purgeableEstimate(), 0);
    }
}

TEST_F(DemoSizeModelTest, scenarioChoicesChangeCapacityAndUsedSpace)
{
    DemoScenario huge = scenario();
    huge.setExtraSystemDataGigabytes(420.0);
    const VolumeStats hugeToday = huge.volume(0, 0);
    // The extra system data also brings a larger disk, 1.5 TB more, since 477.01 + 420 = 897.01 GB
    // would not fit on the standard one.
    EXPECT_EQ(hugeToday.totalBytes, 1'994'384'795'648);
    EXPECT_EQ(hugeToday.usedBytes(), 897'010'000'000);
    const DemoScenario standard = scenario();
    for (double days : {0.0, 3.0, 13.2, 24.1, 45.0, 90.0})
        EXPECT_EQ(huge.volume(days, 0).usedBytes() - standard.volume(days, 0).usedBytes(),
                  420'000'000'000)
            << days;

    DemoScenario noGames = scenario();
    noGames.setHasGames(false);
    EXPECT_TRUE(noGames.games(0).empty());
    EXPECT_EQ(noGames.gamesGigabytes(0), 0);
    // Used space falls by 477.01 - 455.21 = 21.8 GB, less than the 69.6 GB of games, so the change
    // cannot be worked out by subtracting the games alone. The capacity stays the same.
    EXPECT_EQ(noGames.volume(0, 0).usedBytes(), 455'210'000'000);
    EXPECT_EQ(noGames.volume(0, 0).totalBytes, 494'384'795'648);
    // What is left of the Steam folder without games: 48.0 GB less the 41.6 GB of Steam games.
    EXPECT_EQ(noGames.appDataFolders(0).at(".local/share/Steam"), 6.4);
}

TEST_F(DemoSizeModelTest, freedBytesRaiseEveryAvailableFigureExactly)
{
    const DemoScenario demo = scenario();
    const VolumeStats before = demo.volume(0, 0);
    // Freed bytes are added as whole bytes; rounding to a coarser unit would lose the final 123.
    const VolumeStats after = demo.volume(0, 18'400'000'123);
    EXPECT_EQ(after.totalBytes, before.totalBytes);
    EXPECT_EQ(after.availableBytes - before.availableBytes, 18'400'000'123);
    EXPECT_EQ(after.importantAvailableBytes - before.importantAvailableBytes, 18'400'000'123);
    EXPECT_EQ(after.opportunisticAvailableBytes - before.opportunisticAvailableBytes,
              18'400'000'123);
}

TEST_F(DemoSizeModelTest, recipeCurvesStepAtTheirStoryMoments)
{
    const DemoScenario demo = scenario();
    struct Case {
        std::string_view id;
        double days;
        std::int64_t bytes;
    };
    // Pairs of neighbouring moments pin each step from both sides. The ollama models are there up
    // to 6 days back, gone from 6.5 to 13, there again from 13.5 to 51.5 and gone at 52. The
    // gradle cache holds 18.384 GB at 24.1 days back and nothing at 24, so it was emptied between
    // the two. An unknown recipe ID gives 0 instead of failing.
    const Case cases[] = {
        {"ollama.models", 6, 14'100'000'000},
        {"ollama.models", 6.5, 0},
        {"ollama.models", 13, 0},
        {"ollama.models", 13.5, 14'100'000'000},
        {"ollama.models", 51.5, 14'100'000'000},
        {"ollama.models", 52, 0},
        {"gradle.cache", 0, 7'900'000'000},
        {"gradle.cache", 7, 7'500'000'000},
        {"gradle.cache", 24, 0},
        {"gradle.cache", 24.1, 18'384'000'000},
        {"gradle.cache", 45, 15'040'000'000},
        {"spotify.cache", 20.5, 5'012'000'000},
        {"snap.disabled-revisions", 7.2, 0},
        {"snap.disabled-revisions", 9, 12'000'000'000},
        {"conda.environments", 4, 28'000'000'000},
        {"conda.environments", 4.5, 18'400'000'000},
        {"jetbrains.caches", 2, 10'900'000'000},
        {"browser.on-device-model", 40.5, 0},
        {"apps.data", 0, 94'200'000'000}, // 9.8 + 14.8 + 69.6
        {"system.local-snapshots", 0, 0},
        {"system.reclaimable-space", 0, 0},
        {"no.such-recipe", 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DemoScenario::bytes(demo.gigabytes(c.id, c.days)), c.bytes)
            << c.id << " at " << c.days;
}

TEST_F(DemoSizeModelTest, gamesFollowTheBackupAndTheNewInstall)
{
    const DemoScenario demo = scenario();
    const auto today = demo.games(0);
    ASSERT_EQ(today.size(), 6u);
    EXPECT_EQ(DemoScenario::bytes(demo.gamesGigabytes(0)), 69'600'000'000);
    EXPECT_EQ(DemoScenario::bytes(demo.steamGigabytes(0)), 41'600'000'000);
    EXPECT_EQ(today[0].gigabytes, 27.0);
    EXPECT_EQ(today[0].lastUpdated, 1.01);
    EXPECT_EQ(today[3].id, "steam:shader-cache");
    EXPECT_EQ(today[3].launcherGigabytes, std::nullopt);
    EXPECT_EQ(today[5].name, "Hades II");

    // Going back from 3 to 3.5 days drops the sixth entry, and the first game shrinks from 27.0 to
    // 15.0 GB because its update, marked 1.01, had not happened yet.
    const auto older = demo.games(3.5);
    ASSERT_EQ(older.size(), 5u);
    EXPECT_EQ(older[0].gigabytes, 15.0);
    EXPECT_EQ(older[0].launcherGigabytes, 14.7);
    EXPECT_EQ(older[0].lastUpdated, 40.0);
    EXPECT_EQ(demo.games(3).size(), 6u);
}

TEST_F(DemoSizeModelTest, homeFoldersAndAppDataFollowTheModel)
{
    const DemoScenario demo = scenario();
    const auto folders = demo.personalFolders(0, 2.5);
    EXPECT_EQ(folders.subfolders.size(), 11u);
    EXPECT_EQ(DemoScenario::bytes(folders.subfolders.at("Projects/app")), 4'190'000'000);
    EXPECT_EQ(DemoScenario::bytes(demo.personalFolders(8, 0).subfolders.at("Projects/app")),
              3'000'000'000);
    EXPECT_EQ(folders.subfolders.at("Videos/videos_rendered"), 18.8);
    // The second argument of personalFolders is added to Downloads. The sum is written out because
    // doubles are compared exactly here.
    EXPECT_EQ(folders.topLevel.at("Downloads"), 2.5 + 1.1);
    EXPECT_EQ(folders.topLevel.size(), 4u);

    const auto appData = demo.appDataFolders(0);
    EXPECT_EQ(appData.size(), 10u);
    EXPECT_EQ(DemoScenario::bytes(appData.at(".local/share/Steam")), 48'000'000'000);
    // The folder's base is 3.2 GB, and the growth of 9.8 GB that is present 2 days back, but not
    // 2.5, makes it 13.0.
    EXPECT_EQ(appData.at(".local/share/test-harness"), 13.0);
    EXPECT_EQ(demo.appDataFolders(3).at(".local/share/test-harness"), 3.2);
    EXPECT_EQ(demo.testHarnessGrowth(2), 9.8);
    EXPECT_EQ(demo.testHarnessGrowth(2.5), 0);
}

// The demo names no subjects, which holds only while no recipe of its order
// makes its subjects public.
TEST_F(DemoSizeModelTest, noRecipeOfTheDemoNamesPublicSubjects)
{
    const auto bundled = RuleStore::bundled();
    ASSERT_TRUE(bundled.has_value());
    // This test needs the real rules, so it does not use the fixture's scenario(), whose rule set
    // is empty.
    const DemoScenario demo(wednesdayNoon, *bundled);
    for (std::string_view id : DemoScenario::recipeOrder()) {
        const auto rule = demo.rules().find(id);
        // Stops before the iterator is dereferenced when a recipe of the order has no bundled
        // rule.
        ASSERT_NE(rule, demo.rules().end()) << id;
        EXPECT_FALSE(rule->second.subjectsArePublic) << id;
        EXPECT_TRUE(demo.subjects(id, 0).empty()) << id;
    }
}

} // namespace
} // namespace korvane::demo_size_model_test
