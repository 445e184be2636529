// The games pages' values: sections by launcher in page order, the order of
// lines, the total and the period's change with their thresholds, the empty
// texts, flags, details and next steps, a game's page with its change rows,
// and the chart's range.

#include "drives/GamesPresentation.h"

#include <gtest/gtest.h>

namespace korvane::app::games_presentation_test {
namespace {

namespace gp = GamesPresentation;
using Kind = GameCatalog::Item::Kind;

const TextLocale london{"en_GB", "Europe/London"};
// Thursday 17 December 2026, 12:00 London time.
const Date now = Date::fromSecondsSince1970(1'797'508'800);
constexpr double day = 86'400;
constexpr std::int64_t GB = 1'000'000'000;

Date daysAgo(double days)
{
    return Date::fromSecondsSince1970(now.secondsSince1970 - days * day);
}

GameFacts::Entry entry(std::string id, GameLauncher launcher, std::optional<std::int64_t> bytes,
                       Kind kind = Kind::game, std::string name = {})
{
    GameFacts::Entry value;
    value.item.id = id;
    value.item.launcher = launcher;
    value.item.kind = kind;
    value.item.name = name.empty() ? id : name;
    value.item.places = {GameCatalog::Item::Place::home("Games/" + id)};
    value.bytes = bytes;
    return value;
}

std::vector<std::string> lineIDs(const gp::Section& section)
{
    std::vector<std::string> ids;
    for (const gp::Line& line : section.lines)
        ids.push_back(line.id);
    return ids;
}

TEST(gamesPresentation, sectionsFollowTheLauncherOrderAndLinesTheirOwn)
{
    GameFacts games;
    games.launchers = {GameLauncher::steam, GameLauncher::minecraft, GameLauncher::heroic,
                       GameLauncher::epic};
    games.entries = {
        entry("steam:cache", GameLauncher::steam, 9 * GB, Kind::shaderCache, "Shader cache"),
        entry("steam:b", GameLauncher::steam, 5 * GB, Kind::game, "Beta"),
        entry("steam:unmeasured", GameLauncher::steam, std::nullopt, Kind::game, "Zed"),
        entry("steam:a", GameLauncher::steam, 5 * GB, Kind::game, "Alpha"),
        entry("steam:big", GameLauncher::steam, 40 * GB, Kind::game, "Big"),
        entry("minecraft:worlds", GameLauncher::minecraft, 3 * GB, Kind::savedWorlds, "Worlds"),
        entry("minecraft:java", GameLauncher::minecraft, 1 * GB, Kind::game, "Minecraft"),
    };
    games.otherDrives = {{GameLauncher::epic, "Games SSD", 4}};
    const gp::Page page = gp::page(games, {}, "this week", now, {}, london);

    // Heroic is looked at but has nothing: no section. Epic has only games
    // on another drive: a section without lines or uninstall text.
    ASSERT_EQ(page.sections.size(), 3u);
    EXPECT_EQ(page.sections[0].identity(), "steam");
    EXPECT_EQ(page.sections[1].identity(), "epic");
    EXPECT_EQ(page.sections[2].identity(), "minecraft");
    EXPECT_EQ(lineIDs(page.sections[0]),
              (std::vector<std::string>{"steam:big", "steam:a", "steam:b", "steam:unmeasured",
                                        "steam:cache"}))
        << "games first by size, equal sizes by name, unmeasured last, launcher data after";
    EXPECT_TRUE(page.sections[1].lines.empty());
    EXPECT_EQ(page.sections[1].otherDrives,
              std::vector<std::string>{
                  "On “Games SSD”: 4 games, not measured (Korvane measures this computer's own disk)"});
    EXPECT_FALSE(page.sections[1].uninstall);
    EXPECT_TRUE(page.sections[0].uninstall);

    // Saved worlds: never a line, not in the total, the detail of Minecraft's lines.
    EXPECT_EQ(lineIDs(page.sections[2]), std::vector<std::string>{"minecraft:java"});
    EXPECT_EQ(page.sections[2].lines[0].detail,
              "Your worlds: 3 GB. Korvane never offers to remove them.");
    EXPECT_EQ(page.total, "At least 60 GB") << "one game unmeasured";
    EXPECT_FALSE(page.change) << "no period change at all";
    EXPECT_FALSE(page.empty);
    EXPECT_EQ(page.note, "Already counted in App data and your folders, so nothing is counted twice.");

    // Launcher data's next steps.
    EXPECT_EQ(page.sections[0].lines.back().nextStep,
              (gp::NextStep{gp::NextStep::Kind::steps, "Steam builds it again when games need it."}));
}

TEST(gamesPresentation, thePeriodsChangeAndItsThreshold)
{
    GameFacts games;
    games.launchers = {GameLauncher::steam, GameLauncher::minecraft};
    games.entries = {entry("a", GameLauncher::steam, 10 * GB),
                     entry("b", GameLauncher::steam, 10 * GB),
                     entry("w", GameLauncher::minecraft, 1 * GB, Kind::savedWorlds)};
    struct Case {
        std::int64_t a;
        std::int64_t b;
        std::int64_t worlds;
        std::string expected;
    };
    const Case cases[] = {
        {60'000'000, 39'999'999, 0, "About the same this week"},
        {60'000'000, 40'000'000, 0, "Up 100 MB this week"},
        {-60'000'000, -40'000'000, 0, "Down 100 MB this week"},
        {0, 0, 5 * GB, "About the same this week"}, // saved worlds never count
    };
    for (const Case& c : cases) {
        std::map<std::string, GamePeriodChange> changes;
        changes["a"].netBytes = c.a;
        changes["b"].netBytes = c.b;
        changes["w"].netBytes = c.worlds;
        changes["gone"].netBytes = 50 * GB; // no longer present: not counted
        EXPECT_EQ(gp::page(games, changes, "this week", now, {}, london).change, c.expected);
    }
}

TEST(gamesPresentation, emptyTexts)
{
    const gp::Page none = gp::page(std::nullopt, {}, "this week", now, {}, london);
    EXPECT_EQ(none.total, "Not measured yet");
    EXPECT_EQ(none.empty, "Korvane looks for games at its next scan.");
    EXPECT_TRUE(none.sections.empty());

    GameFacts games;
    games.launchers = {GameLauncher::whisky, GameLauncher::steam, GameLauncher::heroic};
    EXPECT_EQ(gp::page(games, {}, "this week", now, {}, london).empty,
              "No Heroic, Steam or Whisky games installed.")
        << "raw-value order, an or-list";
    games.launchers.clear();
    EXPECT_EQ(gp::page(games, {}, "this week", now, {}, london).empty,
              "No games found on this computer.") // the Linux wording the tests install
        << "nothing looked at";
}

TEST(gamesPresentation, totalsFlagsAndDetails)
{
    auto failed = entry("f", GameLauncher::steam, std::nullopt);
    failed.couldntCheck = true;
    failed.item.needsUpdate = true;
    const auto unmeasured = entry("u", GameLauncher::steam, std::nullopt);
    const auto measured = entry("m", GameLauncher::steam, 2 * GB);
    EXPECT_EQ(gp::sizeText({unmeasured}, london), "Not measured yet");
    EXPECT_EQ(gp::sizeText({failed, unmeasured}, london), "Size unknown");
    EXPECT_EQ(gp::sizeText({measured, unmeasured}, london), "At least 2 GB");
    EXPECT_EQ(gp::sizeText({measured}, london), "2 GB");

    const gp::Line line = gp::line(failed, std::nullopt, "this week", now, nullptr, {}, london);
    EXPECT_EQ(line.size, "Size unknown");
    EXPECT_EQ(line.flag, "Couldn't check at the last scan") << "wins over waiting for an update";

    auto disagrees = entry("d", GameLauncher::steam, 10 * GB);
    disagrees.item.launcherBytes = 12 * GB;
    disagrees.item.kind = Kind::bottle;
    disagrees.item.launcher = GameLauncher::crossOver;
    disagrees.item.name = "Windows 10";
    const gp::Line bottle = gp::line(disagrees, std::nullopt, "this week", now, nullptr, {}, london);
    EXPECT_EQ(bottle.name, "Windows 10 bottle");
    EXPECT_EQ(bottle.detail, "CrossOver says 12 GB; Korvane measured 10 GB on disk.");

    auto downloads = entry("s", GameLauncher::steam, 1 * GB, Kind::unfinishedDownloads);
    EXPECT_EQ(gp::line(downloads, std::nullopt, "", now, nullptr, {"steam.unfinished-downloads"},
                       london)
                  .nextStep,
              (gp::NextStep{gp::NextStep::Kind::cleanUp, {}}));
    EXPECT_EQ(gp::line(downloads, std::nullopt, "", now, nullptr, {}, london).nextStep->kind,
              gp::NextStep::Kind::steps);
}

TEST(gamesPresentation, aLinesChangeText)
{
    GamePeriodChange installed;
    installed.installed = true;
    installed.netBytes = 30 * GB;
    EXPECT_EQ(gp::changeText(installed, "this week", now, london), "New this week");

    GamePeriodChange update;
    update.netBytes = 5 * GB;
    update.biggestStep = SystemDataChanges::Step{5 * GB, daysAgo(2)};
    update.steps = {*update.biggestStep};
    update.likelyUpdate = true;
    EXPECT_EQ(gp::changeText(update, "this week", now, london),
              "Grew 5 GB on Tuesday, likely an update");

    GamePeriodChange small;
    small.netBytes = 99'999'999;
    EXPECT_FALSE(gp::changeText(small, "this week", now, london));
    EXPECT_FALSE(gp::changeText(std::nullopt, "this week", now, london));
}

TEST(gamesPresentation, aGamesPageWithItsChangeRows)
{
    auto game = entry("steam:x", GameLauncher::steam, 50 * GB, Kind::game, "Racer");
    GamePeriodChange change;
    change.installed = true;
    change.steps = {{40 * GB, daysAgo(20)}, {99'999'999, daysAgo(10)}, {-100'000'000, daysAgo(5)},
                    {10 * GB, daysAgo(1)}};
    change.biggestStep = change.steps[0];
    change.netBytes = 50 * GB;
    const std::vector<SystemDataPoint> points = {{daysAgo(20), 40 * GB, false},
                                                 {daysAgo(1), 50 * GB, false}};
    const gp::GamePage page = gp::gamePage(game, points, change, now, london);
    EXPECT_EQ(page.title, "Racer");
    EXPECT_EQ(page.subtitle, "Steam · 50 GB");
    ASSERT_EQ(page.changes.size(), 3u) << "a step under 100 MB is left out";
    EXPECT_EQ(page.changes[0].text, "Grew 10 GB") << "newest first";
    EXPECT_EQ(page.changes[0].day, "Wednesday, 16 December");
    EXPECT_EQ(page.changes[1].text, "Shrank 100 MB");
    EXPECT_EQ(page.changes[2].text, "Installed (40 GB)");
    EXPECT_FALSE(page.note);
    EXPECT_TRUE(page.uninstall);
    ASSERT_EQ(page.points.size(), 2u);
    EXPECT_DOUBLE_EQ(page.points[1].gigabytes, 50.0);

    // No points: the note says so even with changes; launcher data has no uninstall text.
    auto cache = entry("steam:cache", GameLauncher::steam, 1 * GB, Kind::downloadCache);
    const gp::GamePage bare = gp::gamePage(cache, {}, change, now, london);
    EXPECT_EQ(bare.note, "No sizes to show for the last 30 days yet.");
    EXPECT_FALSE(bare.uninstall);
    EXPECT_EQ(gp::gamePage(game, points, std::nullopt, now, london).note,
              "No changes in the last 30 days.");

    // A likely update marks only its biggest step; a year apart shows the year.
    GamePeriodChange updates;
    updates.steps = {{2 * GB, Date::fromSecondsSince1970(1'765'886'400)}, {3 * GB, daysAgo(3)}};
    updates.biggestStep = updates.steps[1];
    updates.likelyUpdate = true;
    const gp::GamePage updated = gp::gamePage(game, points, updates, now, london);
    EXPECT_EQ(updated.changes[0].text, "Grew 3 GB, likely an update");
    EXPECT_EQ(updated.changes[1].text, "Grew 2 GB");
    EXPECT_EQ(updated.changes[1].day, "Tuesday, 16 December 2025");
}

TEST(gamesPresentation, chartRangeAndDescription)
{
    using P = gp::GamePage::Point;
    const auto flat = gp::chartRange({P{now, 0.2}, P{now, 0.2}});
    EXPECT_DOUBLE_EQ(flat.first, 0.0) << "never below 0";
    EXPECT_DOUBLE_EQ(flat.second, 0.7);
    const auto spread = gp::chartRange({P{now, 80}, P{now, 100}});
    EXPECT_DOUBLE_EQ(spread.first, 77);
    EXPECT_DOUBLE_EQ(spread.second, 103);
    EXPECT_EQ(gp::chartRange({}), (std::pair<double, double>{0.0, 0.5}))
        << "no points: the least padding around 0, as the System Data charts";
    EXPECT_EQ(gp::chartDescription({P{now, 80}, P{now, 92.5}}, london),
              "Last 30 days: from 80 GB to 92.5 GB.");
}

TEST(gamesPresentation, joinedNames)
{
    EXPECT_FALSE(gp::joinedNames(std::nullopt, london));
    GameFacts games;
    games.entries = {entry("w", GameLauncher::minecraft, 1 * GB, Kind::savedWorlds)};
    EXPECT_FALSE(gp::joinedNames(games, london)) << "saved worlds alone are no games";
    games.entries.push_back(entry("m", GameLauncher::minecraft, 2 * GB));
    games.entries.push_back(entry("s", GameLauncher::steam, 3 * GB));
    EXPECT_EQ(gp::joinedNames(games, london), "Games: 5 GB in Steam and Minecraft");
}

} // namespace
} // namespace korvane::app::games_presentation_test
