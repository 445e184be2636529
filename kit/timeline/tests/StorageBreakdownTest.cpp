// The top-level breakdown every screen reads: containers' storage the
// helper measured lands in the containers group beside the recipes', the
// games' folders outside the home stand apart, and System Data's total and
// the history's chart take both out of what System Data holds. A snapshot
// of an older layout (no system places, no games set apart) still reads as
// its recipes and facts say.

#include "timeline/StorageBreakdown.h"

#include "support/Json.h"
#include "testing/HistoryBuilders.h"
#include "timeline/ChartSeries.h"
#include "timeline/SystemDataBreakdown.h"
#include "timeline/TimelineEngine.h"

#include <gtest/gtest.h>

namespace korvane::storage_breakdown_test {
namespace {

using namespace korvane::testing;
using Places = std::map<std::string, SystemPlaceFigure>;

SystemPlaceFigure sized(std::int64_t bytes)
{
    return {bytes, false, std::nullopt};
}

// 300 GB used. Docker's recipe could not read /var/lib/docker (0 bytes,
// skipped for access); a user's Podman storage measured 13 GB by its recipe;
// the helper sized Docker at 27 GB and libvirt's images at 13.2 GB. The
// system 20 GB, applications 10 GB, 2 GB in the Trash, 100 GB of the user's
// folders, 5 GB elsewhere on the volume.
StorageSnapshot helperSizedSnapshot()
{
    StorageSnapshot value =
        snapshot(1'797'508'800, 300 * GB,
                 {measurement("docker.engine", StorageCategory::containersAndVMs, 0),
                  measurement("podman.user", StorageCategory::containersAndVMs, 13 * GB),
                  measurement("caches", StorageCategory::applicationCaches, 4 * GB),
                  measurement("xcode", StorageCategory::developer, 7 * GB)});
    value.coverage.enabledTiers = {AccessTier::standard, AccessTier::fullDiskAccess};
    value.coverage.skippedForAccess = {"docker.engine"};
    value.folders = folders({{"Documents", 60 * GB}, {"Videos", 40 * GB}});
    SystemFacts facts;
    facts.macOSBytes = 20 * GB;
    facts.trashBytes = 2 * GB;
    facts.trashIsPartial = false;
    SystemPlaceFigure rest = sized(5 * GB);
    rest.folders = std::map<std::string, std::int64_t>{{"/srv", 5 * GB}};
    facts.places = Places{{"system.usr", sized(20 * GB)},
                          {"applications.flatpak", sized(10 * GB)},
                          {"containers.docker", sized(27 * GB)},
                          {"containers.libvirt", sized(13'200'000'000)},
                          {"elsewhere.folders", rest}};
    value.system = facts;
    return value;
}

TEST(StorageBreakdownTest, helperSizedContainersLandInTheirGroupOnEveryReader)
{
    const StorageSnapshot snapshot = helperSizedSnapshot();
    const std::int64_t containers = 13 * GB + 27 * GB + 13'200'000'000;
    const StorageBreakdown top = StorageBreakdown::of(snapshot);
    EXPECT_EQ(top.bytes(DisplayGroup::virtualMachines), containers);
    EXPECT_EQ(top.bytes(DisplayGroup::developer), 7 * GB);
    EXPECT_FALSE(top.groups.contains(DisplayGroup::systemData));
    EXPECT_TRUE(top.incompleteGroups.contains(DisplayGroup::virtualMachines))
        << "Docker's recipe was skipped for access";
    EXPECT_EQ(top.apps, 10 * GB);
    EXPECT_EQ(top.elsewhere, (std::map<std::string, std::int64_t>{{"/srv", 5 * GB}}));

    // System Data's total leaves the containers out whoever measured them:
    // 300 - (40.2 + 7 + 5) - (10 + 100 + 2 + 20) GB.
    const TimelineEngine engine(
        std::vector{rule("caches", StorageCategory::applicationCaches, {"~/.cache/app"})});
    const SystemDataBreakdown systemData =
        SystemDataBreakdown::parts(snapshot, std::nullopt, engine);
    ASSERT_TRUE(systemData.total);
    EXPECT_EQ(*systemData.total, 300 * GB - containers - 7 * GB - 5 * GB - 132 * GB);

    // The history's chart puts them in the same group, and what is left is
    // no group's.
    const SeriesPoint chart = point(engine, snapshot);
    EXPECT_EQ(chart.groupBytes.at(DisplayGroup::virtualMachines), containers);
    EXPECT_EQ(chart.groupBytes.at(DisplayGroup::developer), 7 * GB);
}

// A recipe that could not read its places outside the home is measured
// where the system places measured those places whole: Docker's storage by
// the helper's figure for /var/lib/docker, libvirt's images inside its
// place. One whose place was read only in part, or that names a place no
// figure holds, stays not measured.
TEST(StorageBreakdownTest, recipesTheSystemPlacesMeasuredInstead)
{
    StorageSnapshot value = helperSizedSnapshot();
    value.system->places->emplace("logs.journal",
                                  SystemPlaceFigure{1 * GB, true, SystemPlaceProblem::unreadable});
    // The rotated logs' figure counts only the rotated files of /var/log.
    value.system->places->emplace("logs.rotated", sized(1 * GB));
    value.coverage.skippedForAccess = {"docker.engine", "libvirt.images", "journal",
                                       "backups",       "syslog",         "unknown"};
    std::map<std::string, ClassificationRule> rules;
    for (ClassificationRule made : {
             rule("docker.engine", StorageCategory::containersAndVMs,
                  {"/var/lib/docker", "~/.local/share/docker"}),
             rule("libvirt.images", StorageCategory::containersAndVMs,
                  {"/var/lib/libvirt/images/*", "~/.local/share/libvirt/images/*"}),
             rule("journal", StorageCategory::logs, {"/var/log/journal"}),
             rule("syslog", StorageCategory::logs, {"/var/log/syslog"}),
             rule("backups", StorageCategory::deviceBackups, {"/var/backups", "/var/lib/docker"}),
             rule("podman.user", StorageCategory::containersAndVMs, {"/var/lib/containers"}),
         }) {
        rules.emplace(made.id, made);
    }
    EXPECT_EQ(StorageBreakdown::placeMeasuredRecipes(value, rules),
              (std::map<std::string, std::int64_t>{{"docker.engine", 27 * GB},
                                                   {"libvirt.images", 13'200'000'000}}));
    value.system->places.reset();
    EXPECT_TRUE(StorageBreakdown::placeMeasuredRecipes(value, rules).empty())
        << "without the places nothing measured them";
}

// The same snapshot as the history keeps it, and as older layouts kept it:
// every stored form reads back to the same breakdown, and a snapshot from
// before the places (or before the games were set apart) reads as its own
// figures say.
TEST(StorageBreakdownTest, storedSnapshotsOfEveryLayoutReadBackToTheirBreakdown)
{
    StorageSnapshot withGames = helperSizedSnapshot();
    SystemPlaceFigure games = sized(11 * GB);
    withGames.system->gameFolders = games;
    StorageSnapshot partlyReadGames = withGames;
    partlyReadGames.system->gameFolders->isPartial = true;
    partlyReadGames.system->gameFolders->problem = SystemPlaceProblem::unreadable;
    StorageSnapshot beforePlaces = helperSizedSnapshot();
    beforePlaces.system->places.reset();
    beforePlaces.system->appsBytes = 10 * GB;

    struct Case {
        const char* name;
        StorageSnapshot snapshot;
        std::int64_t containers;
        std::optional<std::int64_t> games;
        bool gamesPartial;
        std::int64_t apart; // the groups, the games and the rest of the volume
    };
    const std::int64_t recipes = 13 * GB + 7 * GB;
    const std::int64_t placed = 27 * GB + 13'200'000'000;
    const Case cases[] = {
        {"places, no games set apart", helperSizedSnapshot(), 13 * GB + placed, std::nullopt, false,
         recipes + placed + 5 * GB},
        {"games set apart", withGames, 13 * GB + placed, 11 * GB, false,
         recipes + placed + 5 * GB + 11 * GB},
        {"games read in part", partlyReadGames, 13 * GB + placed, 11 * GB, true,
         recipes + placed + 5 * GB + 11 * GB},
        {"before the places", beforePlaces, 13 * GB, std::nullopt, false, recipes},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto stored = decodeJsonText<StorageSnapshot>(encodeJsonText(test.snapshot));
        ASSERT_TRUE(stored);
        const StorageBreakdown top = StorageBreakdown::of(*stored);
        EXPECT_EQ(top, StorageBreakdown::of(test.snapshot));
        EXPECT_EQ(top.bytes(DisplayGroup::virtualMachines), test.containers);
        EXPECT_EQ(top.games, test.games);
        EXPECT_EQ(top.gamesArePartial, test.gamesPartial);
        EXPECT_EQ(top.apartFromSystemData(), test.apart);
        EXPECT_EQ(top.apps, 10 * GB);
        EXPECT_EQ(top.system, 20 * GB);
        EXPECT_EQ(top.trash, 2 * GB);
    }
}

} // namespace
} // namespace korvane::storage_breakdown_test
