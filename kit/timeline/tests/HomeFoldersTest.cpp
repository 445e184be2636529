#include "timeline/HomeFolders.h"

#include "testing/HistoryBuilders.h"

#include <gtest/gtest.h>

namespace korvane::home_folders_test {
namespace {

using namespace korvane::testing;
using HomeFolders::Role;

TEST(HomeFoldersTest, hiddenFoldersHoldApplicationDataAndTheCacheFolderCaches)
{
    struct Case {
        const char* folder;
        Role role;
    };
    const Case cases[] = {
        {"Documents", Role::personal}, {"snap", Role::personal},     {".wine", Role::appData},
        {".config", Role::appData},    {".local", Role::appData},    {".cache", Role::caches},
        {".cacheX", Role::appData},    {"cache", Role::personal},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HomeFolders::roleOf(c.folder), c.role) << c.folder;
    }
    const std::pair<const char*, const char*> holding[] = {
        {".local/share/flatpak", ".local/share"}, {".local/share", ".local/share"},
        {".local/bin", ".local"},                 {"snap/*/common", "snap"},
        {".cache/tracker3", ".cache"},            {"Applications", "Applications"},
        {"Library/Containers/x", "Library/Containers"},
    };
    for (const auto& [path, folder] : holding) {
        EXPECT_EQ(HomeFolders::folderHolding(path), folder) << path;
    }
}

// A folder's own bytes are what recipes (by their share) and the system
// places inside it leave, never below 0:
//   ~/Applications 5 GB holding 4 GB of AppImages (a place)
//   ~/.var 3 GB holding Flatpak data (a place of 1 GB, "~/.var/app/*/data")
//   ~/Projects 6 GB and ~/Work 2 GB both on the way to a 4 GB recipe
//   ~/.config 1 GB, all of it the place (and 2 GB of it a recipe's)
TEST(HomeFoldersTest, aFoldersOwnBytesAreWhatRecipesAndPlacesInsideItLeave)
{
    const std::vector<ClassificationRule> rules{
        rule("build", StorageCategory::developer, {"~/Projects/*/build", "~/Work/build"}),
        rule("settings", StorageCategory::applicationData, {"~/.config/app"})};
    StorageSnapshot snapshot =
        testing::snapshot(start, 100 * GB,
                          {measurement("build", StorageCategory::developer, 4 * GB),
                           measurement("settings", StorageCategory::applicationData, 2 * GB)});
    snapshot.folders = folders({{"Applications", 5 * GB},
                                {".var", 3 * GB},
                                {"Projects", 6 * GB},
                                {"Work", 2 * GB},
                                {".config", 1 * GB},
                                {"Projects/a", 6 * GB},
                                {"Library", 9 * GB},
                                {"Desktop", 1 * GB}},
                               {"Desktop"});
    SystemFacts facts;
    facts.places = std::map<std::string, SystemPlaceFigure>{
        {"applications.appImages", {4 * GB, false, {}, {}}},
        {"appData.flatpakData", {1 * GB, false, {}, {}}},
        {"appData.config", {1 * GB, false, {}, {}}},
        {"applications.flatpak", {std::nullopt, false, SystemPlaceProblem::unreadable, {}}},
    };
    snapshot.system = facts;

    const HomeFolders::Bytes tops = HomeFolders::topFolders(snapshot);
    EXPECT_EQ(tops, (HomeFolders::Bytes{{".config", 1 * GB},
                                        {".var", 3 * GB},
                                        {"Applications", 5 * GB},
                                        {"Projects", 6 * GB},
                                        {"Work", 2 * GB}}));
    const TimelineEngine engine(rules);
    const HomeFolders::Bytes own =
        HomeFolders::ownBytes(tops, snapshot, engine.ruleTopFolders, std::nullopt);
    EXPECT_EQ(own, (HomeFolders::Bytes{{".config", 0},
                                       {".var", 2 * GB},
                                       {"Applications", 1 * GB},
                                       {"Projects", 3 * GB},
                                       {"Work", 1 * GB}}));
    EXPECT_EQ(HomeFolders::total(own, Role::personal), 5 * GB);
    EXPECT_EQ(HomeFolders::total(own, Role::appData), 2 * GB);

    // Without the places (another system), only the recipes come off.
    snapshot.system.reset();
    EXPECT_EQ(HomeFolders::ownBytes(tops, snapshot, engine.ruleTopFolders, std::nullopt)
                  .at("Applications"),
              5 * GB);
}

} // namespace
} // namespace korvane::home_folders_test
