#include "games/GamePeriodChange.h"

#include "timeline/GameChange.h"

#include <gtest/gtest.h>

namespace korvane::game_period_change_test {
namespace {

constexpr std::int64_t GB = 1'000'000'000;

Date day(int n)
{
    return Date::fromSecondsSince1970(1'700'000'000 + n * 86'400.0);
}

GameFacts::Entry entry(std::string id, std::optional<std::int64_t> bytes,
                       std::optional<Date> updated = std::nullopt, bool couldntCheck = false,
                       GameLauncher launcher = GameLauncher::steam)
{
    GameCatalog::Item item;
    item.id = std::move(id);
    item.launcher = launcher;
    item.lastUpdated = updated;
    return {item, bytes, couldntCheck};
}

StorageSnapshot snapshot(int dayNumber, std::vector<GameFacts::Entry> entries,
                         std::set<GameLauncher> launchers = {GameLauncher::steam})
{
    StorageSnapshot result;
    result.date = day(dayNumber);
    GameFacts games;
    games.entries = std::move(entries);
    games.launchers = std::move(launchers);
    result.system = SystemFacts{};
    result.system->games = std::move(games);
    return result;
}

TEST(GameChangeTest, findsGrowthInstallsAndRemovalsWhileTheLauncherStays)
{
    using Kind = GameChange::Kind;
    const auto older =
        snapshot(0,
                 {entry("grew", 10 * GB, day(-5)), entry("same-date", GB, day(-5)),
                  entry("unchecked", GB), entry("removed", 3 * GB),
                  entry("heroic-gone", GB, std::nullopt, false, GameLauncher::heroic)},
                 {GameLauncher::steam, GameLauncher::heroic});
    const auto newer =
        snapshot(1,
                 {entry("grew", 12 * GB, day(0)), entry("same-date", 2 * GB, day(-5)),
                  entry("unchecked", 5 * GB, std::nullopt, true), entry("installed", 4 * GB),
                  entry("no-size", std::nullopt),
                  entry("minecraft", GB, std::nullopt, false, GameLauncher::minecraft)},
                 {GameLauncher::steam, GameLauncher::minecraft});
    std::vector<std::tuple<std::string, Kind, std::int64_t, bool>> seen;
    for (const GameChange& change : gameChanges(older, newer)) {
        seen.emplace_back(change.entry.item.id, change.kind, change.bytes, change.likelyUpdate);
        EXPECT_EQ(change.date, day(1));
    }
    const std::vector<std::tuple<std::string, Kind, std::int64_t, bool>> expected{
        {"grew", Kind::changed, 2 * GB, true},
        {"same-date", Kind::changed, GB, false},
        {"installed", Kind::installed, 4 * GB, false},
        {"removed", Kind::removed, -3 * GB, false},
    };
    EXPECT_EQ(seen, expected) << "new and gone launchers bring no installs or removals";
}

TEST(GamePeriodChangeTest, sumsAGamesStepsAndKeepsTheFirstBiggest)
{
    const std::vector<StorageSnapshot> snapshots{
        snapshot(3, {entry("a", 10 * GB, day(3)), entry("b", GB)}),
        snapshot(0, {entry("a", 10 * GB, day(0))}),
        snapshot(1, {entry("a", 5 * GB, day(0))}),
        snapshot(2, {entry("a", 10 * GB, day(2)), entry("b", GB)}),
    };
    auto changes = gamePeriodChanges(snapshots, day(1));
    ASSERT_TRUE(changes.contains("a"));
    const GamePeriodChange& a = changes.at("a");
    EXPECT_EQ(a.netBytes, 5 * GB) << "from the day-1 snapshot on";
    ASSERT_EQ(a.steps.size(), 1u);
    EXPECT_EQ(a.biggestStep, (SystemDataChanges::Step{5 * GB, day(2)}));
    EXPECT_TRUE(a.likelyUpdate);
    EXPECT_TRUE(changes.at("b").installed) << "new with its launcher known, then unchanged";
    EXPECT_EQ(changes.at("b").steps.size(), 1u);

    changes = gamePeriodChanges(snapshots, day(-10));
    EXPECT_EQ(changes.at("a").netBytes, 0) << "all after the start: from the first";
    EXPECT_EQ(changes.at("a").steps.size(), 2u);
    EXPECT_EQ(changes.at("a").biggestStep->bytes, -5 * GB) << "equal magnitudes keep the first";
    EXPECT_FALSE(changes.at("a").likelyUpdate);

    EXPECT_TRUE(gamePeriodChanges(snapshots, day(3)).empty());
    EXPECT_TRUE(gamePeriodChanges({snapshots[0]}, day(-10)).empty());
}

TEST(GamePeriodChangeTest, sizeSeriesStartAtTheRangeIncludingItsFirstMoment)
{
    const std::vector<StorageSnapshot> snapshots{
        snapshot(0, {entry("a", GB)}),
        snapshot(23, {entry("a", 2 * GB), entry("b", std::nullopt)}),
        snapshot(30, {entry("a", 3 * GB, std::nullopt, true)}),
    };
    const auto month = gameSizeSeries(snapshots, TimeRange::month, day(53));
    ASSERT_EQ(month.size(), 1u);
    EXPECT_EQ(month.at("a"),
              (std::vector<SystemDataPoint>{{day(23), 2 * GB, false}, {day(30), 3 * GB, true}}));
    EXPECT_EQ(gameSizeSeries(snapshots, TimeRange::all, day(53)).at("a").size(), 3u);
}

} // namespace
} // namespace korvane::game_period_change_test
