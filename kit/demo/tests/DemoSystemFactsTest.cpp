/*
 * Pins the figures a demo scenario reports about games and system storage at chosen moments.
 * Moments are given in days back from the scenario's present, so a larger number is earlier. The
 * tests build a scenario, in some cases change it through a setter, and read either figures in
 * gigabytes or the facts in bytes. The backup day divides the timeline: games and snapshots differ
 * between its two sides.
 */
#include "DemoFixtures.h"

namespace korvane::demo_system_facts_test {
namespace {

using namespace demotest;

class DemoSystemFactsTest : public DemoTest {};

TEST_F(DemoSystemFactsTest, gamesChangeAroundTheBackupAndHadesArrivesThreeDaysBack)
{
    const DemoScenario demo = standardScenario(thursdayNoon);
    // The days read below are picked around this one: 3.5 and 3 lie before the backup, 2 falls on
    // it. Any other backup day ends the test here.
    ASSERT_EQ(demo.backupDay(), 2.0);

    const auto before = demo.games(3.5);
    ASSERT_EQ(before.size(), 5u);
    EXPECT_EQ(before[0].name, "No Man's Sky");
    EXPECT_EQ(before[0].gigabytes, 15.0);
    EXPECT_EQ(before[0].launcherGigabytes, 14.7);
    EXPECT_EQ(before[0].lastUpdated, 40.0);
    EXPECT_EQ(demo.games(3).size(), 6u);
    EXPECT_EQ(demo.games(3).back().id, "steam:1145350");
    EXPECT_EQ(demo.games(2).front().gigabytes, 27.0);
    // An age in days, not a date: the update came 0.01 day, about 14 minutes, before the backup.
    // The comparison is exact, so rounding counts.
    EXPECT_EQ(demo.games(2).front().lastUpdated, 2.0 + 0.01);

    const GameFacts facts = demo.gameFacts(true, 2);
    ASSERT_EQ(facts.entries.size(), 6u);
    const GameFacts::Entry& sky = facts.entries[0];
    EXPECT_EQ(sky.bytes, 27'000'000'000);
    EXPECT_EQ(sky.item.launcherBytes, 26'400'000'000);
    EXPECT_EQ(sky.item.lastUpdated, demo.date(2.0 + 0.01));
    EXPECT_EQ(sky.item.places, (std::vector{GameCatalog::Item::Place::home(
                                   ".local/share/Steam/steamapps/common/No Man's Sky")}));
    // A shader cache has neither a launcher size nor an update time; both are empty, not zero.
    const GameFacts::Entry& shaders = facts.entries[3];
    EXPECT_EQ(shaders.item.kind, GameCatalog::Item::Kind::shaderCache);
    EXPECT_FALSE(shaders.item.launcherBytes);
    EXPECT_FALSE(shaders.item.lastUpdated);
    EXPECT_EQ(facts.launchers, (std::set{GameLauncher::steam, GameLauncher::crossOver}));
    ASSERT_EQ(facts.otherDrives.size(), 1u);
    EXPECT_EQ(facts.otherDrives[0].driveName, "Games SSD");
    EXPECT_EQ(facts.otherDrives[0].gameCount, 2);
    EXPECT_FALSE(facts.changeLogEventID);

    // When sizes are not asked for, no entry may carry a byte count.
    for (const GameFacts::Entry& entry : demo.gameFacts(false, 2).entries)
        EXPECT_FALSE(entry.bytes) << entry.id();
}

TEST_F(DemoSystemFactsTest, todaysGamesTotalTheWorkedFigures)
{
    const DemoScenario demo = standardScenario();
    EXPECT_EQ(demo.games(0).size(), 6u);
    EXPECT_EQ(DemoScenario::bytes(demo.gamesGigabytes(0)), 69'600'000'000);
    EXPECT_EQ(DemoScenario::bytes(demo.steamGigabytes(0)), 41'600'000'000);
}

TEST_F(DemoSystemFactsTest, withoutGamesOnlySteamIsReported)
{
    DemoScenario demo = standardScenario();
    demo.setHasGames(false);
    EXPECT_TRUE(demo.games(0).empty());
    const GameFacts facts = demo.gameFacts(true, 0);
    EXPECT_TRUE(facts.entries.empty());
    EXPECT_EQ(facts.launchers, std::set{GameLauncher::steam});
    EXPECT_TRUE(facts.otherDrives.empty());
}

TEST_F(DemoSystemFactsTest, systemFactsFollowTheBackupTheTiersAndTheScenario)
{
    DemoScenario demo = standardScenario(thursdayNoon);
    const SystemFacts after = demo.systemFacts(allTiers, 1);
    ASSERT_TRUE(after.localSnapshots);
    // Oldest first: 2.04 lies 0.04 day, about 58 minutes, before the backup at 2.
    EXPECT_EQ(after.localSnapshots->timeMachineSnapshotDates,
              (std::vector{demo.date(2.04), demo.date(2.02), demo.date(2)}));
    EXPECT_EQ(after.localSnapshots->systemUpdateSnapshotCount, 1);
    EXPECT_TRUE(after.localSnapshots->readSucceeded);
    EXPECT_EQ(after.macOSBytes, 17'200'000'000);
    EXPECT_EQ(after.startupAndUpdateBytes, 4'600'000'000);
    EXPECT_EQ(after.swapBytes, 4'300'000'000);
    EXPECT_EQ(after.spotlightBytes, 9'000'000'000);
    EXPECT_EQ(after.appsBytes, 38'500'000'000);
    EXPECT_EQ(after.trashBytes, 1'600'000'000);
    EXPECT_FALSE(after.trashIsPartial);
    ASSERT_TRUE(after.games);
    EXPECT_EQ(after.games->entries[0].bytes, 27'000'000'000);

    // 2.5 days back is earlier than the oldest of those snapshots (2.04), so none is listed; the
    // system update snapshot does not depend on the backup.
    const SystemFacts before = demo.systemFacts(allTiers, 2.5);
    EXPECT_TRUE(before.localSnapshots->timeMachineSnapshotDates.empty());
    EXPECT_EQ(before.localSnapshots->systemUpdateSnapshotCount, 1);

    const SystemFacts limited = demo.systemFacts({AccessTier::standard}, 0);
    EXPECT_FALSE(limited.trashBytes);
    EXPECT_FALSE(limited.trashIsPartial);

    // Changes the scenario in place, so the facts above have to be read before it.
    demo.setExtraSystemDataGigabytes(420);
    EXPECT_EQ(demo.systemFacts(allTiers, 0).startupAndUpdateBytes, 300'000'000);
}

} // namespace
} // namespace korvane::demo_system_facts_test
