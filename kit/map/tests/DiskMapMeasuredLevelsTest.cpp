/*
 * Checks the levels built from a folder measured on demand, which come in two forms.
 * measuredFolderBlocks gives the summary: subfolders compared with the baseline and one block for
 * loose files. measuredFolderDetailBlocks lists single files too, and leaves out what recipes or
 * other blocks already show. Both take the folder's path and a MeasuredFolder, and the detailed
 * form also needs the paths shown elsewhere and the home folder. Both fold a long list into a
 * block of smaller entries.
 */
#include "MapTesting.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace korvane::disk_map_measured_levels_test {
namespace {

using namespace maptest;
using Kind = MapBlock::Change::Kind;
using PlaceKind = MapBlock::Place::Kind;

// Recipe items have absolute paths while measured folders are keyed relative to home, so this
// prefix is what lets the two be matched.
const std::string home = "/home/someone";

// files is the total of all loose files and fileSizes lists some of them by name. The detailed
// level derives its hidden rest from the difference, so the listed sizes should not exceed the
// total.
MeasuredFolder measuredFolder(std::string path, std::map<std::string, std::int64_t> folders,
                              std::int64_t files, std::int64_t unreadable = 0,
                              std::map<std::string, std::int64_t> fileSizes = {})
{
    MeasuredFolder value;
    value.path = std::move(path);
    value.folders = std::move(folders);
    value.files = files;
    value.unreadable = unreadable;
    value.fileSizes = std::move(fileSizes);
    return value;
}

TEST(DiskMapMeasuredLevelsTest, anUnreadableEmptyFolderShowsOnlyAtTheSummaryLevel)
{
    const DiskMap diskMap = map(snapshot(start));
    // Nothing has a size here, but two entries could not be read. The summary keeps a block of
    // zero bytes to show that the folder is incomplete, while the detailed level has nothing to
    // list.
    const MeasuredFolder measured = measuredFolder("Movies/Edits", {}, 0, 2);
    const auto summary = diskMap.measuredFolderBlocks("Movies/Edits", measured);
    ASSERT_EQ(summary.size(), 1U);
    EXPECT_EQ(summary[0].id, "files.Movies/Edits");
    EXPECT_EQ(summary[0].bytes, 0);
    EXPECT_FALSE(summary[0].isComplete);
    EXPECT_TRUE(summary[0].canOpen);
    EXPECT_TRUE(diskMap.measuredFolderDetailBlocks("Movies/Edits", measured, {}, home).empty());
}

TEST(DiskMapMeasuredLevelsTest, theSummaryLevelComparesSubfoldersWithTheBaseline)
{
    StorageSnapshot base = snapshot(start - day);
    base.folders = folders(
        {{"Movies/Edits/A", 1 * GB}, {"Movies/Edits/B", 1 * GB}, {"Movies/Edits/C", 1 * GB}});
    // B is 1 GB in the baseline and 2 GB now, but the earlier figure covers just part of it, so a
    // growth of 1 GB would be a false claim.
    base.folders->partial = std::vector<std::string>{"Movies/Edits/B"};
    const DiskMap diskMap = map(snapshot(start), changes(base));
    // Sizes fall from 3 GB to 300 MB so that the expected order is unambiguous, and the empty
    // subfolder must be dropped.
    MeasuredFolder measured = measuredFolder("Movies/Edits",
                                             {{"Movies/Edits/A", 3 * GB},
                                              {"Movies/Edits/B", 2 * GB},
                                              {"Movies/Edits/New", 1 * GB},
                                              {"Movies/Edits/Empty", 0},
                                              {"Movies/Edits/Cut.fcpbundle", 500 * MB},
                                              {"Movies/Edits/Lib", 400 * MB}},
                                             300 * MB);
    measured.packages = {"Movies/Edits/Lib"};
    // New has 9 GB in the cloud but 1 GB on disk, and it is sorted by the 1 GB.
    measured.cloudOnly = {{"Movies/Edits/New", 9 * GB}};
    // The doubled slash is deliberate: the path must be normalized before it is used in ids and
    // lookups, as the last id shows.
    const auto blocks = diskMap.measuredFolderBlocks("Movies//Edits", measured);
    EXPECT_EQ(ids(blocks), (std::vector<std::string>{
                               "folder.Movies/Edits/A", "folder.Movies/Edits/B",
                               "folder.Movies/Edits/New", "folder.Movies/Edits/Cut.fcpbundle",
                               "folder.Movies/Edits/Lib", "files.Movies/Edits"}));
    EXPECT_EQ(blocks[0].change, (MapBlock::Change{Kind::grewALot, 2 * GB}));
    EXPECT_EQ(blocks[0].title, "A");
    EXPECT_EQ(blocks[1].change, MapBlock::Change::noHistory()); // partial in the baseline
    EXPECT_EQ(blocks[2].change, MapBlock::Change::noHistory()); // not in the baseline
    EXPECT_EQ(blocks[2].cloudOnlyBytes, 9 * GB);
    EXPECT_TRUE(blocks[3].isPackage); // by its name
    EXPECT_TRUE(blocks[4].isPackage); // as the measurer found it
    EXPECT_EQ(blocks[5].title, "Files and smaller folders");
    EXPECT_EQ(blocks[5].bytes, 300 * MB);
}

TEST(DiskMapMeasuredLevelsTest, theDetailedLevelLeavesOutRecipeItemsAndFoldersShownElsewhere)
{
    // The recipe covers all of Downloads but counts single children of it, so the items it found
    // are left out one by one instead of the whole folder.
    const std::vector<ClassificationRule> rules{rule("old.downloads", StorageCategory::userFiles,
                                                     {"~/Downloads"}, ProbeKind::agedChildren)};
    StorageSnapshot latest = snapshot(
        start, 500 * GB, {measurement("old.downloads", StorageCategory::userFiles, 2 * GB)});
    latest.folders = folders({{"Downloads", 9 * GB}}, {"Downloads/Locked"});
    FindingItem iso;
    // The "/./" tests normalization: unless it is removed, the item would not match
    // "Downloads/big.iso" and the file would be listed twice on the map.
    iso.url = home + "/Downloads/./big.iso";
    iso.allocatedBytes = 1 * GB;
    FindingItem archive;
    archive.url = home + "/Downloads/Archive";
    archive.allocatedBytes = 1 * GB;
    const DiskMap diskMap(latest, {}, TimelineEngine(rules), groupTitle, ruleTitle, std::nullopt,
                          {}, {}, {{"old.downloads", {iso, archive}}});
    // Archive goes because the recipe holds it, Locked because it is in the second list of the
    // snapshot's folders, and Shown because the call below names it. Photos and notes.txt are
    // left.
    const MeasuredFolder measured = measuredFolder(
        "Downloads",
        {{"Downloads/Archive", 1 * GB},
         {"Downloads/Locked", 2 * GB},
         {"Downloads/Shown", 3 * GB},
         {"Downloads/Photos", 2 * GB}},
        1'600 * MB, 0, {{"Downloads/big.iso", 1 * GB}, {"Downloads/notes.txt", 500 * MB}});

    // Home is passed with a trailing slash here and without one in the other tests, and both must
    // match the recipe's paths.
    const auto detail =
        diskMap.measuredFolderDetailBlocks("Downloads", measured, {"Downloads/Shown"}, home + "/");
    EXPECT_EQ(ids(detail),
              (std::vector<std::string>{"folder.Downloads/Photos", "file.Downloads/notes.txt",
                                        "hiddenItems.Downloads"}));
    const MapBlock& hidden = detail.back();
    EXPECT_EQ(hidden.title, "Hidden items");
    // 1,600 MB of loose files less 1,000 MB for big.iso and 500 MB for notes.txt leaves 100 MB.
    // The recipe's file is subtracted even though it is not listed, or its bytes would look
    // hidden.
    EXPECT_EQ(hidden.bytes, 100 * MB); // the recipe's file is in neither
    EXPECT_FALSE(hidden.canOpen);
    EXPECT_EQ(detail[0].change, MapBlock::Change::noHistory());

    // The summary level keeps the recipe's file among the loose files.
    const auto summary = diskMap.measuredFolderBlocks("Downloads", measured);
    EXPECT_EQ(find(summary, "files.Downloads")->bytes, 1'600 * MB);
}

TEST(DiskMapMeasuredLevelsTest, theHiddenRestIsNamedByWhetherFilesAreListed)
{
    const DiskMap diskMap = map(snapshot(start));
    // One file of 1 GB is listed out of 1,500 MB, so 500 MB remains and can rightly be called
    // hidden.
    const auto listed = diskMap.measuredFolderDetailBlocks(
        "Docs", measuredFolder("Docs", {}, 1'500 * MB, 0, {{"Docs/a.pdf", 1 * GB}}), {}, home);
    EXPECT_EQ(ids(listed), (std::vector<std::string>{"file.Docs/a.pdf", "hiddenItems.Docs"}));
    EXPECT_EQ(listed[1].title, "Hidden items");
    EXPECT_EQ(listed[1].bytes, 500 * MB);

    // With no file sizes the whole 1,500 MB is unlisted, so the block keeps its id but takes the
    // general title. One unreadable entry makes it incomplete.
    const auto unlisted = diskMap.measuredFolderDetailBlocks(
        "Docs", measuredFolder("Docs", {}, 1'500 * MB, 1), {}, home);
    ASSERT_EQ(unlisted.size(), 1U);
    EXPECT_EQ(unlisted[0].id, "hiddenItems.Docs");
    EXPECT_EQ(unlisted[0].title, "Files and smaller folders");
    EXPECT_FALSE(unlisted[0].canOpen);
    EXPECT_FALSE(unlisted[0].isComplete);
}

TEST(DiskMapMeasuredLevelsTest, fortySubfoldersGiveThirtyAndSmallerItems)
{
    std::map<std::string, std::int64_t> subfolders;
    for (int i = 0; i < 40; ++i) {
        // The zero padding keeps the names in numeric order when sorted as text, which helps
        // because all forty are the same size.
        subfolders[fmt::format("Big/sub{:02}", i)] = 1 * GB;
    }
    const DiskMap diskMap = map(snapshot(start));
    const auto summary = diskMap.measuredFolderBlocks("Big", measuredFolder("Big", subfolders, 0));
    // Thirty subfolders stay and the other ten become one block, which makes 31. The two levels
    // give that block different ids.
    ASSERT_EQ(summary.size(), 31U);
    EXPECT_EQ(summary.back().id, "smaller.folder.Big");
    EXPECT_EQ(summary.back().members, 10);
    const auto detail =
        diskMap.measuredFolderDetailBlocks("Big", measuredFolder("Big", subfolders, 0), {}, home);
    ASSERT_EQ(detail.size(), 31U);
    EXPECT_EQ(detail.back().id, "smaller.files.Big");
}

} // namespace
} // namespace korvane::disk_map_measured_levels_test
