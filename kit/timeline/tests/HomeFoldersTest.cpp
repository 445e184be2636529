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
        {"Documents", Role::personal}, {"snap", Role::personal},  {".wine", Role::appData},
        {".config", Role::appData},    {".local", Role::appData}, {".cache", Role::caches},
        {".cacheX", Role::appData},    {"cache", Role::personal},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HomeFolders::roleOf(c.folder), c.role) << c.folder;
    }
    const std::pair<const char*, const char*> holding[] = {
        {".local/share/flatpak", ".local/share"},
        {".local/share", ".local/share"},
        {".local/bin", ".local"},
        {"snap/*/common", "snap"},
        {".cache/tracker3", ".cache"},
        {"Applications", "Applications"},
        {"Library/Containers/x", "Library/Containers"},
    };
    for (const auto& [path, folder] : holding) {
        EXPECT_EQ(HomeFolders::folderHolding(path), folder) << path;
    }
}

// A folder's own bytes are what the recipes' items and the system places
// inside it leave; a recipe's bytes come off the folder holding its items,
// whatever else its patterns could reach:
//   ~/.thunderbird 2.6 GB   all of it the mail recipe's, whose patterns also
//                           name ~/.var/app/org.mozilla.Thunderbird and
//                           ~/snap/thunderbird (neither there)
//   ~/.var 3 GB             Flatpak data (a place of 1 GB) and 0.5 GB of an
//                           app's cache (a recipe's)
//   ~/snap 1 GB             0.4 GB of Firefox's cache (a recipe's)
//   ~/.local 5 GB           holding ~/.local/share (4 GB, measured apart),
//                           where Docker's recipe found 2 GB
//   ~/Projects 6 GB         4 GB of build output in Projects/a/build; the
//   ~/Work 2 GB             build recipe's patterns name ~/Work/build too
//   ~/.wine 1 GB            measured before its recipe found 1.5 GB there
//   ~/Applications 5 GB     4 GB of AppImages (a place)
TEST(HomeFoldersTest, aRecipesBytesComeOffTheFolderHoldingItsItemsAndNothingIsClamped)
{
    const std::vector<ClassificationRule> rules{
        rule("thunderbird.mail", StorageCategory::mailAndMessages,
             {"~/.thunderbird/*/Mail", "~/.var/app/org.mozilla.Thunderbird/.thunderbird/*/Mail",
              "~/snap/thunderbird/common/.thunderbird/*/Mail"}),
        rule("app.cache", StorageCategory::applicationCaches, {"~/.var/app/*/cache"}),
        rule("firefox.cache", StorageCategory::browserCaches,
             {"~/snap/firefox/common/.cache", "~/.var/app/org.mozilla.firefox/cache"}),
        rule("docker", StorageCategory::developer, {"~/.local/share/docker"}),
        rule("build", StorageCategory::developer, {"~/Projects/*/build", "~/Work/build"}),
        rule("wine", StorageCategory::applicationData, {"~/.wine/drive_c"})};
    StorageSnapshot snapshot = testing::snapshot(
        start, 100 * GB,
        {found("thunderbird.mail", StorageCategory::mailAndMessages,
               {{".thunderbird/x.default/Mail", 2'600 * MB}}),
         found("app.cache", StorageCategory::applicationCaches,
               {{".var/app/org.example.App/cache", 500 * MB}}),
         found("firefox.cache", StorageCategory::browserCaches,
               {{"snap/firefox/common/.cache", 400 * MB}}),
         found("docker", StorageCategory::developer, {{".local/share/docker", 2 * GB}}),
         found("build", StorageCategory::developer, {{"Projects/a/build", 4 * GB}}),
         found("wine", StorageCategory::applicationData, {{".wine/drive_c", 1'500 * MB}})});
    snapshot.folders = folders({{".thunderbird", 2'600 * MB},
                                {".var", 3 * GB},
                                {"snap", 1 * GB},
                                {".local", 5 * GB},
                                {".local/share", 4 * GB},
                                {"Projects", 6 * GB},
                                {"Projects/a", 6 * GB},
                                {"Work", 2 * GB},
                                {".wine", 1 * GB},
                                {"Applications", 5 * GB},
                                {"Library", 9 * GB},
                                {"Desktop", 1 * GB}},
                               {"Desktop"});
    SystemFacts facts;
    facts.places = std::map<std::string, SystemPlaceFigure>{
        {"applications.appImages", {4 * GB, false, {}, {}}},
        {"appData.flatpakData", {1 * GB, false, {}, {}}},
        {"applications.flatpak", {std::nullopt, false, SystemPlaceProblem::unreadable, {}}},
    };
    snapshot.system = facts;

    const HomeFolders::Bytes tops = HomeFolders::topFolders(snapshot);
    EXPECT_EQ(tops, (HomeFolders::Bytes{{".local", 1 * GB},
                                        {".thunderbird", 2'600 * MB},
                                        {".var", 3 * GB},
                                        {".wine", 1 * GB},
                                        {"Applications", 5 * GB},
                                        {"Projects", 6 * GB},
                                        {"Work", 2 * GB},
                                        {"snap", 1 * GB}}));
    const TimelineEngine engine(rules);
    EXPECT_EQ(HomeFolders::recipeBytes(tops, snapshot, engine.ruleTopFolders, std::nullopt),
              (HomeFolders::Bytes{{".thunderbird", 2'600 * MB},
                                  {".var", 500 * MB},
                                  {".wine", 1'500 * MB},
                                  {"Projects", 4 * GB},
                                  {"snap", 400 * MB}}));
    const HomeFolders::Bytes own =
        HomeFolders::ownBytes(tops, snapshot, engine.ruleTopFolders, std::nullopt);
    EXPECT_EQ(own, (HomeFolders::Bytes{{".local", 1 * GB},
                                       {".thunderbird", 0},
                                       {".var", 1'500 * MB},
                                       {".wine", -500 * MB},
                                       {"Applications", 1 * GB},
                                       {"Projects", 2 * GB},
                                       {"Work", 2 * GB},
                                       {"snap", 600 * MB}}));
    EXPECT_EQ(HomeFolders::total(own, Role::personal), 5'600 * MB);
    EXPECT_EQ(HomeFolders::total(own, Role::appData), 2 * GB);
    // Deeper folders give up what lies in them; one inside a place stored
    // whole is told nothing.
    EXPECT_EQ(HomeFolders::recipeBytes({{"Projects/a", 6 * GB}, {".local/share", 4 * GB}}, snapshot,
                                       engine.ruleTopFolders, std::nullopt),
              (HomeFolders::Bytes{{".local/share", 2 * GB}, {"Projects/a", 4 * GB}}));
    EXPECT_EQ(HomeFolders::recipeBytes({{".local/share/docker/volumes", GB}}, snapshot,
                                       engine.ruleTopFolders, std::nullopt),
              HomeFolders::Bytes{});

    // Without the places (another system), only the recipes come off.
    snapshot.system.reset();
    EXPECT_EQ(HomeFolders::ownBytes(tops, snapshot, engine.ruleTopFolders, std::nullopt)
                  .at("Applications"),
              5 * GB);

    // A record that does not say where its items lie (an older release's):
    // a recipe whose patterns reach one folder gives it its bytes, one that
    // reaches several gives none of them any.
    for (auto& [id, measured] : snapshot.measurements) {
        measured.foundIn.reset();
    }
    EXPECT_EQ(HomeFolders::recipeBytes(tops, snapshot, engine.ruleTopFolders, std::nullopt),
              (HomeFolders::Bytes{{".var", 500 * MB}, {".wine", 1'500 * MB}}));
}

// A recipe with more places than a record keeps whole (build output in 130
// project folders and 50 MB in ~/.local/share): its bytes in ~/.local/share
// are stored by folders no higher than ~/.local/share, so ~/.local, measured
// without ~/.local/share, keeps its own bytes, and ~/.local/share is told
// the recipe's 50 MB.
TEST(HomeFoldersTest, aRecipeWithManyPlacesTakesNothingOffTheFolderAroundAnAppDataRoot)
{
    const auto item = [](const std::string& path, std::int64_t bytes) {
        return FindingItem::make("/home/ann/" + path, std::nullopt, bytes, bytes, std::nullopt, std::nullopt,
                                 std::nullopt, MeasurementStatus::measured, true, std::nullopt);
    };
    std::vector<FindingItem> items;
    for (int i = 0; i < 130; ++i) {
        items.push_back(item("project" + std::to_string(i) + "/node_modules", MB));
    }
    items.push_back(item(".local/share/tool/node_modules", 50 * MB));
    RuleMeasurement many = measurement("build", StorageCategory::developer, 180 * MB);
    many.foundIn = ItemPlaces::of(items, "/home/ann");
    StorageSnapshot snapshot = testing::snapshot(start, 100 * GB, {many});
    snapshot.folders = folders({{".local", 5 * GB}, {".local/share", 4 * GB}}, {});

    const HomeFolders::Bytes tops = HomeFolders::topFolders(snapshot);
    ASSERT_EQ(tops, (HomeFolders::Bytes{{".local", 1 * GB}}));
    const TimelineEngine engine(std::vector<ClassificationRule>{
        rule("build", StorageCategory::developer, {"~/*/node_modules", "~/.local/share/*/node_modules"})});
    EXPECT_EQ(HomeFolders::recipeBytes(tops, snapshot, engine.ruleTopFolders, std::nullopt),
              HomeFolders::Bytes{});
    EXPECT_EQ(HomeFolders::ownBytes(tops, snapshot, engine.ruleTopFolders, std::nullopt),
              (HomeFolders::Bytes{{".local", 1 * GB}}));
    EXPECT_EQ(HomeFolders::recipeBytes({{".local/share", 4 * GB}, {"project7", 2 * MB}}, snapshot,
                                       engine.ruleTopFolders, std::nullopt),
              (HomeFolders::Bytes{{".local/share", 50 * MB}, {"project7", MB}}));
}

} // namespace
} // namespace korvane::home_folders_test
