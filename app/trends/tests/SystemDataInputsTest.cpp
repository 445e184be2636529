#include "trends/SystemDataInputs.h"

#include "../../window/tests/DemoModel.h"
#include "testing/HistoryBuilders.h"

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

} // namespace
} // namespace korvane::app::system_data_inputs_test
