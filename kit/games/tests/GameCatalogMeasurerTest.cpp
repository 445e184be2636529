#include "games/GameCatalogMeasurer.h"

#include "scan/tests/ScanTesting.h"
#include "system/FileEventsChangeLog.h"
#include "timeline/SnapshotBuilder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace korvane::game_catalog_measurer_test {
namespace {

using Place = GameCatalog::Item::Place;
using testing::FakeChangeLog;
using testing::ScanFixture;

GameCatalog::Item game(std::string id, std::vector<Place> places)
{
    GameCatalog::Item item;
    item.id = std::move(id);
    item.name = item.id;
    item.places = std::move(places);
    return item;
}

// A home with one game folder outside the Library, one inside it and one
// outside the home folder.
struct Fixture : ScanFixture {
    std::string outside = dir.makeFolder("elsewhere/Racer").string();

    Fixture()
    {
        writeHomeFile(".local/share/Steam/steamapps/common/Chess/data", 40'000);
        dir.writeFile("elsewhere/Racer/data", std::string(90'000, 'r'));
    }

    GameFacts facts() const
    {
        GameFacts facts;
        facts.launchers = {GameLauncher::steam};
        facts.entries = {
            {game("steam:1", {Place::home(".local/share/Steam/steamapps/common/Chess")}),
             std::nullopt, false},
            {game("steam:2", {Place::outsideHome(outside)}), std::nullopt, false},
            {game("minecraft", {Place::home("Library/Application Support/minecraft")}),
             std::nullopt, false},
            {game("steam:3", {Place::home("gone")}), std::nullopt, false},
        };
        return facts;
    }
};

TEST(GameCatalogMeasurerTest, measuresEachGameOutsideTheLibraryAndMarksWhatItCannot)
{
    Fixture fixture;
    fixture.changeLog->current = FolderChangeLogPosition{7, "journal"};
    const GameFacts measured = measuredGameFacts(fixture.facts(), fixture.home, std::nullopt,
                                                 fixture.changeLog.get(), DirectorySizer{});
    ASSERT_EQ(measured.entries.size(), 4u);
    EXPECT_EQ(measured.entries[0].bytes, testing::allocatedBytes(fixture.homePath(
                                             ".local/share/Steam/steamapps/common/Chess")));
    EXPECT_EQ(measured.entries[1].bytes, testing::allocatedBytes(fixture.outside));
    EXPECT_EQ(measured.entries[2].bytes, std::nullopt) << "sized later from the folder sizes";
    EXPECT_FALSE(measured.entries[2].couldntCheck);
    EXPECT_EQ(measured.entries[3].bytes, std::nullopt);
    EXPECT_TRUE(measured.entries[3].couldntCheck) << "a folder that cannot be measured";
    EXPECT_EQ(measured.changeLogEventID, 7u);
    EXPECT_EQ(measured.changeLogJournal, "journal");

    GameFacts nothing;
    EXPECT_EQ(measuredGameFacts(nothing, fixture.home, std::nullopt, fixture.changeLog.get(),
                                DirectorySizer{}),
              nothing)
        << "no position is taken when there is nothing to measure";
}

TEST(GameCatalogMeasurerTest, positionsAreTakenOfTheFoldersMeasuredNeverOfTheRoot)
{
    Fixture fixture;
    fixture.changeLog->current = FolderChangeLogPosition{7, "journal"};
    GameFacts facts = fixture.facts();
    // A second place inside a folder already followed needs no position of its own.
    facts.entries[1].item.places.push_back(Place::outsideHome(fixture.outside + "/data"));
    measuredGameFacts(facts, fixture.home, std::nullopt, fixture.changeLog.get(), DirectorySizer{});
    auto asked = fixture.changeLog->positionsAsked();
    std::ranges::sort(asked);
    std::vector<std::string> expected{fixture.homePath(".local/share/Steam/steamapps/common/Chess"),
                                      fixture.outside, fixture.homePath("gone")};
    std::ranges::sort(expected);
    EXPECT_EQ(asked, expected);
}

// The number of inotify watches this process holds, from its descriptors'
// fdinfo.
std::size_t inotifyWatchCount()
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fdinfo")) {
        std::ifstream info(entry.path());
        for (std::string line; std::getline(info, line);) {
            count += line.starts_with("inotify wd:") ? 1 : 0;
        }
    }
    return count;
}

// On the live journal: a measurement follows the game folders alone (a few
// watches, not one per folder of the machine), and the next one reuses
// the sizes until a game's folder changes.
TEST(GameCatalogMeasurerTest, theLiveJournalFollowsOnlyTheGamesFolders)
{
    Fixture fixture;
    const auto changeLog = FileEventsChangeLog::live();
    const std::size_t before = inotifyWatchCount();
    const GameFacts first =
        measuredGameFacts(fixture.facts(), fixture.home, std::nullopt, changeLog.get(), {});
    ASSERT_TRUE(first.changeLogEventID);
    // One watch for each game's folder (Chess and Racer hold files only).
    EXPECT_LE(inotifyWatchCount() - before, 4u);

    GameFacts previous = first;
    previous.entries[1].bytes = 123; // reused while nothing changes
    EXPECT_EQ(measuredGameFacts(fixture.facts(), fixture.home, previous, changeLog.get(), {})
                  .entries[1]
                  .bytes,
              123);
    fixture.dir.writeFile("elsewhere/Racer/save", std::string(50'000, 's'));
    EXPECT_EQ(measuredGameFacts(fixture.facts(), fixture.home, previous, changeLog.get(), {})
                  .entries[1]
                  .bytes,
              testing::allocatedBytes(fixture.outside));
}

TEST(GameCatalogMeasurerTest, reusesEarlierSizesOnlyWhenTheChangeLogProvesNothingChanged)
{
    Fixture fixture;
    GameFacts previous = fixture.facts();
    previous.entries[1].bytes = 123; // the game outside the home folder
    previous.entries[3].couldntCheck = true;
    previous.changeLogEventID = 5;
    previous.changeLogJournal = "journal";
    const std::int64_t actual = testing::allocatedBytes(fixture.outside);

    struct Case {
        const char* name;
        std::optional<FolderChangeLogPosition> now;
        std::optional<std::vector<ChangedFolder>> changed;
        std::int64_t expected;
    };
    const std::string parent = fixture.dir.path().string() + "/elsewhere";
    const Case cases[] = {
        {"nothing changed", FolderChangeLogPosition{9, "journal"}, std::vector<ChangedFolder>{},
         123},
        {"another journal", FolderChangeLogPosition{9, "other"}, std::vector<ChangedFolder>{},
         actual},
        {"no position now", std::nullopt, std::vector<ChangedFolder>{}, actual},
        {"the log cannot say", FolderChangeLogPosition{9, "journal"}, std::nullopt, actual},
        {"a change inside", FolderChangeLogPosition{9, "journal"},
         std::vector<ChangedFolder>{{fixture.outside + "/data/", false}}, actual},
        {"a recursive change above", FolderChangeLogPosition{9, "journal"},
         std::vector<ChangedFolder>{{parent, true}}, actual},
        {"a change in a sibling", FolderChangeLogPosition{9, "journal"},
         std::vector<ChangedFolder>{{parent + "/RacerTwo", true}, {parent, false}}, 123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.changeLog->current = c.now;
        fixture.changeLog->changed = c.changed;
        const GameFacts measured = measuredGameFacts(fixture.facts(), fixture.home, previous,
                                                     fixture.changeLog.get(), DirectorySizer{});
        EXPECT_EQ(measured.entries[1].bytes, c.expected);
        if (c.expected == 123) {
            EXPECT_TRUE(measured.entries[3].couldntCheck) << "kept without measuring again";
        }
    }

    // Moved places are measured again, whatever the log says.
    fixture.changeLog->current = FolderChangeLogPosition{9, "journal"};
    fixture.changeLog->changed = std::vector<ChangedFolder>{};
    previous.entries[1].item.places = {Place::outsideHome("/somewhere/else")};
    EXPECT_EQ(measuredGameFacts(fixture.facts(), fixture.home, previous, fixture.changeLog.get(),
                                DirectorySizer{})
                  .entries[1]
                  .bytes,
              actual);
}

TEST(GameCatalogMeasurerTest, aScanOfAHomeWithSteamMeasuresItsGamesAndTheSnapshotKeepsThem)
{
    ScanFixture fixture;
    fixture.environment.games = std::make_shared<GameCatalogMeasurer>();
    fixture.volumes->volume = VolumeStats{"Disk",         100'000'000'000, 40'000'000'000,
                                          40'000'000'000, 40'000'000'000,  std::nullopt};
    fixture.writeHomeFile(".local/share/Steam/steamapps/common/Chess/board", 300'000);
    fixture.dir.writeFile("home/.local/share/Steam/steamapps/appmanifest_7.acf",
                          "\"AppState\" { appid 7 name Chess installdir Chess SizeOnDisk 300000 }");

    ScanRequest request;
    request.kind = ScanKind::full;
    request.enabledTiers = {AccessTier::standard};
    request.measuresFolders = true;
    const ScanResult result = fixture.scanner().run(request, {});
    ASSERT_TRUE(result.games);
    ASSERT_EQ(result.games->entries.size(), 1u);
    const GameFacts::Entry& chess = result.games->entries[0];
    EXPECT_EQ(chess.item.id, "steam:7");
    EXPECT_EQ(chess.bytes, testing::allocatedBytes(
                               fixture.homePath(".local/share/Steam/steamapps/common/Chess")));
    EXPECT_EQ(chess.item.launcherBytes, 300'000);

    const auto snapshot = SnapshotBuilder::snapshot(result, nullptr);
    ASSERT_TRUE(snapshot && snapshot->system && snapshot->system->games);
    EXPECT_EQ(snapshot->system->games->entries, result.games->entries);
}

// Steam's manifest beside its library's download folders says whether the
// download of a game is running; anything it can't tell counts as not.
//
//   steamapps/appmanifest_<id>.acf with StateFlags, downloading/<id>, temp/<id>
TEST(GameCatalogMeasurerTest, aDownloadIsInProgressWhileItsManifestSaysTheUpdateRuns)
{
    ScanFixture fixture;
    const std::string steamapps = ".local/share/Steam/steamapps/";
    const auto manifest = [&](const std::string& id, const std::string& flags) {
        fixture.dir.writeFile("home/" + steamapps + "appmanifest_" + id + ".acf",
                              "\"AppState\"\n{\n\t\"appid\"\t\t\"" + id +
                                  "\"\n\t\"name\"\t\t\"Game\"\n\t\"installdir\"\t\t\"Game\"\n"
                                  "\t\"StateFlags\"\t\t\"" + flags + "\"\n}\n");
    };
    struct Case {
        const char* flags;
        bool running;
    };
    const Case cases[] = {
        {"4", false},        // fully installed
        {"6", false},        // needs an update, none started
        {"1026", true},      // started, not paused
        {"1542", false},     // started and paused
        {"262", true},       // update running
        {"1048580", true},   // downloading
        {"4194308", true},   // committing
        {"not a number", false},
    };
    const GameCatalogMeasurer measurer;
    int id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const std::string app = std::to_string(++id);
        manifest(app, c.flags);
        const std::string base = fixture.home + "/" + steamapps;
        EXPECT_EQ(measurer.isDownloadInProgress(base + "downloading/" + app), c.running);
        EXPECT_EQ(measurer.isDownloadInProgress(base + "temp/" + app), c.running);
        EXPECT_FALSE(measurer.isDownloadInProgress(base + "common/" + app));
    }
    const std::string base = fixture.home + "/" + steamapps;
    manifest("200", "1026");
    // A manifest of another app, a missing one, and a name that is no app id.
    fixture.dir.writeFile("home/" + steamapps + "appmanifest_201.acf",
                          "\"AppState\"\n{\n\t\"appid\"\t\t\"200\"\n\t\"name\"\t\t\"G\"\n"
                          "\t\"installdir\"\t\t\"G\"\n\t\"StateFlags\"\t\t\"1026\"\n}\n");
    EXPECT_TRUE(measurer.isDownloadInProgress(base + "downloading/200"));
    EXPECT_FALSE(measurer.isDownloadInProgress(base + "downloading/201"));
    EXPECT_FALSE(measurer.isDownloadInProgress(base + "downloading/999"));
    EXPECT_FALSE(measurer.isDownloadInProgress(base + "downloading/..200"));
    EXPECT_FALSE(measurer.isDownloadInProgress(fixture.home + "/downloading/200"));
}

} // namespace
} // namespace korvane::game_catalog_measurer_test
