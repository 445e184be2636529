#include "MapTesting.h"

#include <gtest/gtest.h>

namespace korvane::disk_map_accounting_test {
namespace {

using namespace maptest;
using Bytes = DiskMap::FolderBytes;

RuleMeasurement foundIn(RuleMeasurement value, ItemPlaces::Bytes places)
{
    value.foundIn = ItemPlaces(std::move(places));
    return value;
}

TEST(DiskMapAccountingTest, recipesBytesComeOffTheFoldersHoldingTheirItems)
{
    const std::vector<ClassificationRule> rules{
        rule("exports", StorageCategory::userFiles, {"~/Movies/Exports", "~/Pictures/Exports"}),
        rule("odd", StorageCategory::userFiles, {"~/A/x", "~/B/x"}),
        rule("empty", StorageCategory::userFiles, {"~/Movies/Exports"}),
        rule("nowhere", StorageCategory::userFiles, {"~/Zero/x"}),
        rule("aged", StorageCategory::userFiles, {"~/Downloads"}, ProbeKind::agedChildren),
    };
    StorageSnapshot latest =
        snapshot(start, 500 * GB,
                 {foundIn(measurement("exports", StorageCategory::userFiles, 4 * GB),
                          {{"Movies/Exports", 3'500 * MB}, {"Pictures/Exports", 500 * MB}}),
                  foundIn(measurement("odd", StorageCategory::userFiles, 5), {{"B/x", 5}}),
                  foundIn(measurement("empty", StorageCategory::userFiles, 0), {}),
                  foundIn(measurement("nowhere", StorageCategory::userFiles, 7 * GB), {}),
                  foundIn(measurement("aged", StorageCategory::userFiles, 3 * GB),
                          {{"Downloads/old.iso", 3 * GB}})});
    const Bytes sizes{{"Movies", 6 * GB},    {"Pictures", 2 * GB}, {"A", 1}, {"B", 5}, {"Zero", 0},
                      {"Downloads", 2 * GB}, {"Documents", 9 * GB}};

    // Each folder gives up what was found in it, not a share by its size;
    // Downloads, measured before the recipe found more there, stays at 0 on
    // the map.
    {
        const DiskMap diskMap = map(latest, std::nullopt, rules);
        EXPECT_EQ(
            diskMap.recipeBytesByFolder(sizes, latest, std::nullopt),
            (Bytes{
                {"Movies", 3'500 * MB}, {"Pictures", 500 * MB}, {"B", 5}, {"Downloads", 3 * GB}}));
        EXPECT_EQ(diskMap.folderSizesNetOfRecipes(sizes, latest, std::nullopt),
                  (Bytes{{"Movies", 2'500 * MB},
                         {"Pictures", 1'500 * MB},
                         {"A", 1},
                         {"B", 0},
                         {"Zero", 0},
                         {"Downloads", 0},
                         {"Documents", 9 * GB}}));
        // Only the recipes of the set given count.
        EXPECT_EQ(diskMap.recipeBytesByFolder(sizes, latest, std::set<std::string>{"odd"}),
                  (Bytes{{"B", 5}}));
    }
    // A record that does not say where the items lie: only a recipe whose
    // places lead to one folder gives it its bytes.
    for (auto& [id, measured] : latest.measurements) {
        measured.foundIn.reset();
    }
    const DiskMap older = map(latest, std::nullopt, rules);
    EXPECT_EQ(older.recipeBytesByFolder(sizes, latest, std::nullopt),
              (Bytes{{"Downloads", 3 * GB}}));
}

TEST(DiskMapAccountingTest, topFoldersLeaveOutLibraryAndUnreadableFoldersAndTheirUnreadableParts)
{
    StorageSnapshot base = snapshot(start - 7 * day);
    base.folders = folders({{"Movies", 18 * GB}, {"Movies/Secret", 4 * GB}}, {"Movies/Secret"});
    StorageSnapshot latest = snapshot(start);
    latest.folders = folders({{"Documents", 10 * GB},
                              {"Library", 50 * GB},
                              {"Music", 5 * GB},
                              {"Movies", 20 * GB},
                              {"Movies/Secret", 4 * GB},
                              {"Movies/Other", 1 * GB}},
                             {"Music"});
    DiskMap diskMap = map(latest, changes(base));
    EXPECT_EQ(diskMap.topFolderSizes(latest), (Bytes{{"Documents", 10 * GB}, {"Movies", 16 * GB}}));
    EXPECT_EQ(diskMap.topFolderSizes(base), (Bytes{{"Movies", 14 * GB}}));
    EXPECT_EQ(diskMap.topFolderSizes(snapshot(start)), std::nullopt);

    diskMap.setIsDrive(true);
    EXPECT_EQ(diskMap.topFolderSizes(latest),
              (Bytes{{"Documents", 10 * GB}, {"Library", 50 * GB}, {"Movies", 16 * GB}}));
}

TEST(DiskMapAccountingTest, nestedPathsAndSubfolders)
{
    const FolderSizes sizes =
        folders({{"Movies", 10 * GB}, {"Movies/Edits", 3 * GB}, {"Movies/Big", 20 * GB}});
    EXPECT_EQ(DiskMap::netOfNested({{"Movies", 10 * GB}, {"Music", 1 * GB}}, sizes,
                                   {"Movies/Edits", "Music/None"}),
              (Bytes{{"Movies", 7 * GB}, {"Music", 1 * GB}}));
    EXPECT_EQ(DiskMap::netOfNested({{"Movies", 10 * GB}}, sizes, {"Movies/Big"}),
              (Bytes{{"Movies", 0}}));
    EXPECT_EQ(DiskMap::netOfNested({{"Movies", 10 * GB}}, std::nullopt, {"Movies/Edits"}),
              (Bytes{{"Movies", 10 * GB}}));

    StorageSnapshot latest = snapshot(start);
    latest.folders = folders({{"Library", 9},
                              {"Library/Caches", 5},
                              {"Library/Caches/com.example", 4},
                              {"LibraryOld", 3},
                              {"Library/Mail", 2},
                              {"Library/Logs", 1}},
                             {"Library/Mail"});
    const DiskMap diskMap = map(latest);
    EXPECT_EQ(diskMap.subfolderSizes("Library", latest),
              (Bytes{{"Library/Caches", 5}, {"Library/Logs", 1}}));
    EXPECT_EQ(diskMap.subfolderSizes("Library", snapshot(start)), std::nullopt);
}

// Folder changes over the period, and since a later snapshot for folders
// the base did not measure:
//   base (day 0):    Documents 10, Movies 19, Music 2
//   middle (day 5):  Documents 11, Movies 19.5, Pictures 6
//   latest (day 10): Documents 12, Movies 20, Pictures 8, Music 3 (partial)
TEST(DiskMapAccountingTest, foldersChangeOverThePeriodOrSinceTheFirstLaterSnapshotThatMeasuredThem)
{
    StorageSnapshot base = snapshot(start);
    base.folders = folders({{"Documents", 10 * GB}, {"Movies", 19 * GB}, {"Music", 2 * GB}});
    StorageSnapshot middle = snapshot(start + 5 * day);
    middle.folders =
        folders({{"Documents", 11 * GB}, {"Movies", 19'500 * MB}, {"Pictures", 6 * GB}});
    StorageSnapshot latest = snapshot(start + 10 * day);
    latest.folders = folders(
        {{"Documents", 12 * GB}, {"Movies", 20 * GB}, {"Pictures", 8 * GB}, {"Music", 3 * GB}});
    latest.folders->partial = std::vector<std::string>{"Music"};
    const DiskMap diskMap = map(latest, changes(base), {}, {latest, middle, base});

    const Bytes current = *diskMap.topFolderSizes(latest);
    const Bytes deltas = diskMap.folderDeltas(current, diskMap.topFolderSizes(base));
    EXPECT_EQ(deltas, (Bytes{{"Documents", 2 * GB}, {"Movies", 1 * GB}}));
    EXPECT_TRUE(diskMap.folderDeltas(current, std::nullopt).empty());

    const auto since =
        diskMap.folderSince(current, {"Pictures", "Music"},
                            [&](const StorageSnapshot& s) { return diskMap.topFolderSizes(s); });
    ASSERT_EQ(since.size(), 1U);
    EXPECT_EQ(since.at("Pictures"), (DiskMap::DatedChange{2 * GB, middle.date}));

    // Without a baseline nothing changes.
    const DiskMap noBase = map(latest);
    EXPECT_TRUE(noBase.folderDeltas(current, noBase.topFolderSizes(base)).empty());
    EXPECT_TRUE(noBase
                    .folderSince(current, {"Pictures"},
                                 [&](const StorageSnapshot& s) { return noBase.topFolderSizes(s); })
                    .empty());
}

TEST(DiskMapAccountingTest, folderChangesAreNetOfRecipesMeasuredInBothAndOfPartialParts)
{
    const std::vector<ClassificationRule> rules{
        rule("cache", StorageCategory::applicationCaches, {"~/Dev/Cache"}),
        rule("new", StorageCategory::applicationCaches, {"~/Dev/New"})};
    StorageSnapshot base = snapshot(
        start, 500 * GB, {measurement("cache", StorageCategory::applicationCaches, 1 * GB)});
    base.folders = folders({{"Dev", 10 * GB}, {"Dev/Half", 2 * GB}, {"Gone", 1 * GB}});
    StorageSnapshot latest =
        snapshot(start + day, 500 * GB,
                 {measurement("cache", StorageCategory::applicationCaches, 4 * GB),
                  measurement("new", StorageCategory::applicationCaches, 1 * GB)});
    latest.folders = folders({{"Dev", 16 * GB}, {"Dev/Half", 3 * GB}, {"Gone", 1 * GB}}, {"Gone"});
    latest.folders->partial = std::vector<std::string>{"Dev/Half"};
    const DiskMap diskMap = map(latest, changes(base), rules);

    // Dev grew 6 GB: 3 GB of it is the recipe measured in both, 1 GB the
    // partial part; the recipe measured only now is not taken out. Gone is
    // unreadable now: no change.
    const Bytes deltas = diskMap.folderDeltas({{"Dev", 16 * GB}, {"Gone", 1 * GB}},
                                              Bytes{{"Dev", 10 * GB}, {"Gone", 1 * GB}});
    EXPECT_EQ(deltas, (Bytes{{"Dev", 2 * GB}}));
}

TEST(DiskMapAccountingTest, recipesInsideAFolderAreThoseMeasuredWhosePlacesLieThere)
{
    const std::vector<ClassificationRule> rules{
        rule("b.caches", StorageCategory::applicationCaches, {"~/Library/Caches/*"}),
        rule("a.xcode", StorageCategory::developer, {"~/Developer/Xcode/DerivedData"}),
        rule("c.unmeasured", StorageCategory::developer, {"~/Developer/Other"}),
        rule("d.downloads", StorageCategory::userFiles, {"~/Downloads"}, ProbeKind::agedChildren)};
    const StorageSnapshot latest =
        snapshot(start, 500 * GB,
                 {measurement("b.caches", StorageCategory::applicationCaches, 1 * GB),
                  measurement("a.xcode", StorageCategory::developer, 2 * GB),
                  measurement("c.unmeasured", StorageCategory::developer, 0),
                  measurement("d.downloads", StorageCategory::userFiles, 1 * GB)});
    const DiskMap diskMap = map(latest, std::nullopt, rules);
    EXPECT_EQ(diskMap.recipesInside("Developer"), (std::vector<std::string>{"a.xcode"}));
    EXPECT_EQ(diskMap.recipesInside("Developer/Xcode/DerivedData"),
              (std::vector<std::string>{"a.xcode"}));
    EXPECT_TRUE(diskMap.recipesInside("Developer/Xcode/DerivedData/Build").empty());
    EXPECT_EQ(diskMap.recipesInside("Downloads"), (std::vector<std::string>{"d.downloads"}));
    EXPECT_TRUE(diskMap.recipesInside("Documents").empty());
}

} // namespace
} // namespace korvane::disk_map_accounting_test
