#include "trends/SystemDataInputs.h"

#include "../../window/tests/DemoModel.h"
#include "TrendsFixtures.h"
#include "map/MapModel.h"
#include "report/PrivacyReportExporter.h"
#include "testing/HistoryBuilders.h"
#include "text/ByteFormat.h"
#include "timeline/ChartSeries.h"

#include <gtest/gtest.h>

namespace korvane::app::system_data_inputs_test {
namespace {

using korvane::testing::GB;
using PartID = SystemDataBreakdown::PartID;

GameFacts::Entry game(std::string id, GameLauncher launcher, std::int64_t bytes,
                      GameCatalog::Item::Kind kind = GameCatalog::Item::Kind::game)
{
    GameFacts::Entry entry;
    entry.item.id = std::move(id);
    entry.item.name = entry.item.id;
    entry.item.launcher = launcher;
    entry.item.kind = kind;
    entry.bytes = bytes;
    return entry;
}

// A snapshot with app data, whose system facts hold `games`.
StorageSnapshot withGames(Date date, std::optional<GameFacts> games)
{
    StorageSnapshot snapshot = korvane::testing::snapshot(
        date.secondsSince1970, 300 * GB,
        {korvane::testing::measurement("appdata", StorageCategory::applicationData, 40 * GB)});
    snapshot.system = SystemFacts{};
    snapshot.system->games = std::move(games);
    return snapshot;
}

const SystemDataPresentation::Line* appDataLine(const SystemDataPresentation::Page& page)
{
    for (const auto& line : page.inside)
        if (line.id == PartID::appData)
            return &line;
    return nullptr;
}

TEST(SystemDataInputsTest, theAppDataLineNamesTheGamesOfTheNewestSnapshot)
{
    testing::DemoModel demo;
    AppModel& model = *demo.model;
    const Date now = model.services().now();
    model.setLatestScan(std::nullopt); // the stored snapshots alone
    GameFacts games;
    games.entries = {
        game("worlds", GameLauncher::minecraft, 1 * GB, GameCatalog::Item::Kind::savedWorlds),
        game("minecraft", GameLauncher::minecraft, 2 * GB),
        game("portal", GameLauncher::steam, 3 * GB),
    };

    struct Case {
        const char* name;
        std::optional<GameFacts> games;
        std::optional<std::string> link;
    };
    GameFacts worldsOnly;
    worldsOnly.entries = {games.entries.front()};
    const Case cases[] = {
        {"the games by name, largest first, saved worlds left out", games,
         "portal and minecraft"},
        {"saved worlds alone", worldsOnly, std::nullopt},
        {"no games facts", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An older snapshot with games: only the newest one's count.
        model.setSnapshots({withGames(now.addingSeconds(-86'400), games),
                            withGames(now.addingSeconds(-60), c.games)});
        const auto page = SystemDataInputs::page(model);
        ASSERT_TRUE(page);
        const auto* line = appDataLine(*page);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->games, c.link);
    }
}

// System Data's App data line names the app of which App data itself holds
// the most: Steam's folder less its unfinished downloads and shader cache,
// which the same page counts in "Logs, caches and temporary files".
TEST(SystemDataInputsTest, theAppDataLinesBiggestAppIsWhatAppDataHoldsOfIt)
{
    using korvane::testing::MB;
    testing::DemoModel demo;
    AppModel& model = *demo.model;
    const Date now = model.services().now();
    model.setLatestScan(std::nullopt); // the stored snapshots alone
    const auto snapshotWith = [&](std::int64_t codeBytes) {
        StorageSnapshot snapshot = withGames(now.addingSeconds(-60), std::nullopt);
        for (const RuleMeasurement& caches :
             {korvane::testing::found("steam.unfinished-downloads",
                                      StorageCategory::applicationCaches,
                                      {{".local/share/Steam/steamapps/downloading", 2'510 * MB}}),
              korvane::testing::found(
                  "steam.shader-cache", StorageCategory::applicationCaches,
                  {{".local/share/Steam/steamapps/shadercache/620", 1'400 * MB}})})
            snapshot.measurements[caches.ruleID] = caches;
        snapshot.folders = korvane::testing::folders({{".local/share", 30 * GB},
                                                      {".local/share/Steam", 19'900 * MB},
                                                      {".config", codeBytes},
                                                      {".config/Code", codeBytes}});
        return snapshot;
    };
    struct Case {
        std::int64_t codeBytes;
        const char* detail;
    };
    const Case cases[] = {
        {12 * GB, "Biggest: Steam, 16 GB"},
        {17 * GB, "Biggest: Code, 17 GB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        model.setSnapshots({snapshotWith(c.codeBytes)});
        const auto page = SystemDataInputs::page(model);
        ASSERT_TRUE(page);
        const auto* line = appDataLine(*page);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->detail, c.detail);
    }
}

// The page's sentences name days relative to today ("since yesterday",
// "today"): the same model read on the next day gives the next day's texts,
// the ones a model seen for the first time that day gives.
TEST(SystemDataInputsTest, theNextDayTheSameModelGivesTheNextDaysTexts)
{
    auto recipes = RuleStore::bundled();
    ASSERT_TRUE(recipes);
    auto services = AppServices::makeDemo(std::move(*recipes), LaunchOptions::Scenario::standard);
    ASSERT_TRUE(services);
    auto clock = std::make_shared<Date>(services->now());
    services->now = [clock] { return *clock; };
    korvane::testing::TempDir folder;
    const auto makeModel = [&] {
        AppModel::Overrides overrides;
        overrides.standardDefaults = std::make_shared<UserDefaults>(folder.path().string(), "standard");
        overrides.demoDefaults = std::make_shared<UserDefaults>(folder.path().string(), "demo");
        return std::make_unique<AppModel>(*services, overrides);
    };
    // App data grew from 30 to 40 GB between a scan six days ago and one an
    // hour ago; the headline's period starts at the older scan.
    const Date today = *clock;
    const auto scan = [](Date date, std::int64_t appData, std::int64_t id) {
        StorageSnapshot snapshot = korvane::testing::snapshot(
            date.secondsSince1970, 300 * GB,
            {korvane::testing::measurement("appdata", StorageCategory::applicationData, appData)},
            id);
        snapshot.system = SystemFacts{};
        return snapshot;
    };
    const std::vector<StorageSnapshot> snapshots{scan(today.addingSeconds(-6 * 86'400), 30 * GB, 1),
                                                 scan(today.addingSeconds(-3'600), 40 * GB, 2)};
    HeroSummary hero;
    hero.periodStart = snapshots.front().date;
    const auto show = [&](AppModel& model) {
        model.setLatestScan(std::nullopt);
        model.setSnapshots(snapshots);
        model.setHero(hero);
    };

    auto model = makeModel();
    show(*model);
    const auto first = SystemDataInputs::page(*model);
    ASSERT_TRUE(first);

    *clock = today.addingSeconds(86'400);
    const auto nextDay = SystemDataInputs::page(*model);
    ASSERT_TRUE(nextDay);
    auto fresh = makeModel();
    show(*fresh);
    const auto expected = SystemDataInputs::page(*fresh);
    ASSERT_TRUE(expected);
    EXPECT_NE(*expected, *first) << "the day's texts differ from the day before's";
    EXPECT_EQ(*nextDay, *expected);
    EXPECT_EQ(SystemDataInputs::partPage(*model, PartID::appData),
              SystemDataInputs::partPage(*fresh, PartID::appData));
}

// A disk written to while it was walked (writtenDuringTheWalk): Home, the
// map, the System Data page, the report and the history's chart give one
// System Data figure, each keeping every size as measured, and the page and
// the report say by how much the figures exceed the used space in the map's
// own sentence.
TEST(SystemDataInputsTest, measuredFiguresAboveTheUsedSpaceGiveOneSystemDataFigure)
{
    testing::DemoModel demo;
    AppModel& model = *demo.model;
    model.setLatestScan(std::nullopt);
    const Date now = model.services().now();
    const StorageSnapshot snapshot = trendstest::writtenDuringTheWalk(now);
    model.setSnapshots({snapshot});

    const SystemDataBreakdown breakdown = model.systemDataBreakdown(snapshot);
    ASSERT_TRUE(breakdown.total);
    ASSERT_TRUE(breakdown.partsExceedTotal);
    const std::int64_t figure = breakdown.shownTotal();
    EXPECT_EQ(figure, 22 * GB);

    // The map: the block as measured, and the excess in its coverage.
    const auto level = startupDiskMap(model).currentLevel(model);
    ASSERT_TRUE(level && level->map);
    const auto block =
        std::ranges::find(level->blocks, std::string("group.systemData"), &MapBlock::id);
    ASSERT_NE(block, level->blocks.end());
    EXPECT_EQ(block->bytes, figure);
    const DiskMap::Coverage coverage = level->map->coverage();
    ASSERT_GE(coverage.excess, 1);
    EXPECT_EQ(model.startupDiskCoverage(), coverage);

    // Home.
    const auto& home = model.homeStorage({});
    ASSERT_TRUE(home);
    const auto part = std::ranges::find(home->parts, std::optional(DisplayGroup::systemData),
                                        &HomePresentation::Storage::Part::group);
    ASSERT_NE(part, home->parts.end());
    EXPECT_EQ(part->bytes, figure);

    // The System Data page: Home's figure, and the map's sentence.
    const auto page = SystemDataInputs::page(model);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->total, part->shown);
    EXPECT_EQ(page->note, DiskMap::excessSentence(coverage.excess));

    // The report: the same figure and sentence.
    const std::string report = PrivacyReportExporter{model.services().redactor}.diagnosticReport(
        model.diagnosticReportInput());
    EXPECT_NE(report.find("\n- Total: " + ByteFormat::string(figure) + "\n- " +
                          DiskMap::excessSentence(coverage.excess) + "\n"),
              std::string::npos)
        << report;

    // The history's chart: System Data as shown, not cut to what the rest
    // of the used space holds; the excess is the map's figure, in the
    // page's note above.
    const auto points =
        series(model.makeTimelineEngine(), model.snapshots(), TimeRange::all, now, 180);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points.back().systemDataBytes, figure);
    EXPECT_EQ(points.back().groupBytes.at(DisplayGroup::developer), 135 * GB);
}

} // namespace
} // namespace korvane::app::system_data_inputs_test
