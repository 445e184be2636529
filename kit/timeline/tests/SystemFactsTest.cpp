#include "TimelineTesting.h"
#include "timeline/SystemFactsFromScan.h"

#include <gtest/gtest.h>
#include <limits>

namespace korvane {
namespace {

using namespace timelinetest;
using Place = GameCatalog::Item::Place;

TEST(SystemFactsTest, TakesTheScanFactsAndKeepsTheLaterMeasuredSizes)
{
    ScanResult scan;
    scan.localSnapshots = LocalSnapshotInfo{{at(start - day)}, 2, true, true};
    scan.startupVolumes = StartupVolumes{11 * GB, 6 * GB, 2 * GB};
    scan.trashBytes = 4 * GB;
    scan.trashIsPartial = true;
    SystemFacts previous;
    previous.spotlightBytes = 3 * GB;
    previous.appsBytes = 40 * GB;
    previous.macOSBytes = 1; // replaced by the scan's own figure

    SystemFacts expected;
    expected.localSnapshots = scan.localSnapshots;
    expected.macOSBytes = 11 * GB;
    expected.startupAndUpdateBytes = 6 * GB;
    expected.swapBytes = 2 * GB;
    expected.spotlightBytes = 3 * GB;
    expected.appsBytes = 40 * GB;
    expected.trashBytes = 4 * GB;
    expected.trashIsPartial = true;
    EXPECT_EQ(systemFacts(scan, previous), expected);
}

TEST(SystemFactsTest, LeavesOutWhatTheScanCouldNotRead)
{
    ScanResult scan;
    scan.localSnapshots = LocalSnapshotInfo{{at(start)}, 1, false, false}; // the listing failed
    scan.trashIsPartial = true;                                            // without a Trash size
    EXPECT_EQ(systemFacts(scan, std::nullopt), SystemFacts{});
}

GameFacts::Entry game(std::string id, std::vector<Place> places,
                      std::optional<std::int64_t> bytes = std::nullopt)
{
    GameFacts::Entry entry;
    entry.item.id = std::move(id);
    entry.item.places = std::move(places);
    entry.bytes = bytes;
    return entry;
}

TEST(SystemFactsTest, GamesInTheLibraryAreSizedFromTheFolderSizes)
{
    GameFacts games;
    games.entries = {game("steam:1", {Place::home("Library/Application Support/Steam/common/A")}),
                     game("steam:2", {Place::home("Games/B")}, 7)};
    ScanResult scan;
    scan.games = games;
    EXPECT_EQ(systemFacts(scan, std::nullopt).games, games)
        << "without folder sizes the games stay as scanned";

    scan.folders = folders({{"Library/Application Support/Steam/common/A", 30 * GB}});
    const auto sized = systemFacts(scan, std::nullopt).games;
    ASSERT_TRUE(sized);
    EXPECT_EQ(sized->entries[0].bytes, 30 * GB);
    EXPECT_EQ(sized->entries[1], games.entries[1]);
}

TEST(SystemFactsTest, AppsTotalCountsOnlyApplicationsTheUserInstalled)
{
    struct Application {
        std::int64_t applicationBytes;
        bool isSystemApplication;
    };
    const std::vector<Application> systemOnly{{5 * GB, true}, {1 * GB, true}};
    EXPECT_EQ(appsTotal(systemOnly), 0);
    EXPECT_EQ(appsTotal(std::vector<Application>{}), 0);
    const std::vector<Application> mixed{{5 * GB, true}, {2 * GB, false}, {3 * GB, false}};
    EXPECT_EQ(appsTotal(mixed), 5 * GB);
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    const std::vector<Application> huge{{largest, false}, {largest, false}};
    EXPECT_EQ(appsTotal(huge), largest);
}

} // namespace
} // namespace korvane
