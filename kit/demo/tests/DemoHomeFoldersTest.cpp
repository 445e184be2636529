/*
 * Checks the folder sizes a simulated home reports, through two calls: folderSizes, which measures
 * the home as a whole, and measureFolder, which opens one folder as it stood a given number of
 * days ago. The tests build their own standardScenario, vary an input such as the granted tiers,
 * the Downloads figures, the pinned folders or the games, and compare with exact decimal byte
 * counts. No state passes between tests, so a changed model size has to be followed through the
 * literals here.
 */
#include "DemoFixtures.h"

namespace korvane::demo_home_folders_test {
namespace {

using namespace demotest;

class DemoHomeFoldersTest : public DemoTest {};

TEST_F(DemoHomeFoldersTest, everyTierNowGivesTheWorkedFolderSizes)
{
    const DemoScenario demo = standardScenario();
    const FolderSizes sizes = demo.folderSizes(allTiers, 0, true, {}, 0);

    // This is a selection: only the listed paths are looked up, so further keys in the result do
    // not fail the test.
    const std::map<std::string, std::int64_t> expected{
        {"Videos", 20'700'000'000},       {"Pictures", 21'700'000'000},
        {"Projects", 4'990'000'000},      {"Documents", 4'400'000'000},
        {"Desktop", 2'100'000'000},       {"Downloads", 5'000'000'000},
        {"Music", 1'200'000'000},         {".config", 2'600'000'000},
        {".local/share", 94'800'000'000}, {".local/share/Steam", 48'000'000'000},
        {".var/app", 11'200'000'000},     {"Pictures/Work/graphics_rendered", 4'300'000'000},
        {"Projects/app", 4'190'000'000},
    };
    // A missing path makes at() throw and ends the test, while a wrong size is reported with its
    // path and the loop goes on.
    for (const auto& [path, bytes] : expected)
        EXPECT_EQ(sizes.bytes.at(path), bytes) << path;

    EXPECT_TRUE(sizes.unreadable.empty());
    EXPECT_EQ(sizes.cloudOnly, (std::map<std::string, std::int64_t>{}))
        << "Linux keeps no files only in the cloud";
    // ASSERT rather than EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(sizes.labels);
    EXPECT_EQ(sizes.labels->size(), 3u);
    ASSERT_TRUE(sizes.parts);
    EXPECT_EQ(sizes.parts->size(), 6u);
    // Parts are keyed by the whole path from the home, not by the game's folder name.
    EXPECT_EQ(sizes.parts->at(".local/share/Steam/steamapps/common/Hades II"), 9'800'000'000);
    EXPECT_FALSE(sizes.eventID);
    EXPECT_FALSE(sizes.measuredWith);
    EXPECT_FALSE(sizes.partial);
}

TEST_F(DemoHomeFoldersTest, missingTiersLeaveTheirFoldersUnreadable)
{
    const DemoScenario demo = standardScenario();

    const FolderSizes withoutFullDisk = demo.folderSizes(
        {AccessTier::standard, AccessTier::downloads, AccessTier::appData}, 0, true, {}, 0);
    // Vectors are compared, so order counts: the names come sorted, and the subfolder
    // Pictures/Photos is listed while its parent is not.
    EXPECT_EQ(withoutFullDisk.unreadable,
              (std::vector<std::string>{"Desktop", "Documents", "Pictures/Photos"}));
    // An unreadable folder has no entry at all; a 0 would look like an empty folder.
    EXPECT_FALSE(withoutFullDisk.bytes.contains("Desktop"));
    EXPECT_FALSE(withoutFullDisk.bytes.contains("Documents"));
    EXPECT_FALSE(withoutFullDisk.bytes.contains("Pictures/Photos"));
    // Pictures stays measured without its unreadable subfolder: 21.7 GB with all tiers, 15 GB less
    // here.
    EXPECT_EQ(withoutFullDisk.bytes.at("Pictures"), 6'700'000'000);
    EXPECT_EQ(withoutFullDisk.cloudOnly, (std::map<std::string, std::int64_t>{}));

    // Linux needs no grant for the folders applications keep their data in:
    // without the application-data tier every one is still measured.
    const FolderSizes withoutAppData = demo.folderSizes(
        {AccessTier::standard, AccessTier::downloads, AccessTier::fullDiskAccess}, 0, true, {}, 0);
    EXPECT_TRUE(withoutAppData.unreadable.empty());
    EXPECT_EQ(withoutAppData.bytes.at(".var/app"), 11'200'000'000);
    // Comparing the optional with a whole map also proves that it is set.
    EXPECT_EQ(withoutAppData.labels,
              (std::map<std::string, std::string>{
                  {".config/Code", "Visual Studio Code"},
                  {".var/app/io.github.mimbrero.WhatsAppDesktop", "WhatsApp"},
                  {".var/app/md.obsidian.Obsidian", "Obsidian"}}));

    // Only the standard tier: everything sorted, the applications' folders
    // still measured, the games' parts still there.
    const FolderSizes standardOnly = demo.folderSizes({AccessTier::standard}, 0, true, {}, 0);
    // With the downloads tier gone too, Downloads joins the three folders above in its sorted
    // place.
    EXPECT_EQ(standardOnly.unreadable,
              (std::vector<std::string>{"Desktop", "Documents", "Downloads", "Pictures/Photos"}));
    EXPECT_TRUE(standardOnly.parts);
}

TEST_F(DemoHomeFoldersTest, downloadsComeFromTheRecipeOrTheGivenBytes)
{
    const DemoScenario demo = standardScenario();
    // With the flag true the folder holds 5 GB although 0 bytes are passed. With it false the
    // passed bytes come on top of a fixed 1.1 GB: 2 GB gives 3.1 GB, and 0 gives 1.1 GB.
    EXPECT_EQ(demo.folderSizes(allTiers, 0, true, {}, 0).bytes.at("Downloads"), 5'000'000'000);
    EXPECT_EQ(demo.folderSizes(allTiers, 2'000'000'000, false, {}, 0).bytes.at("Downloads"),
              3'100'000'000);
    EXPECT_EQ(demo.folderSizes(allTiers, 0, false, {}, 0).bytes.at("Downloads"), 1'100'000'000);
}

TEST_F(DemoHomeFoldersTest, pinnedFoldersGetAStableMadeUpSizeOnlyUnderAMeasuredRoot)
{
    const DemoScenario demo = standardScenario();
    const std::vector<std::string> pinned{"Music/Rhythmbox", "Projects/app",
                                          ".local/share/com.example.Notes", "Documents/Letters",
                                          "Nowhere/Else"};
    const FolderSizes all = demo.folderSizes(allTiers, 0, true, pinned, 0);
    EXPECT_EQ(all.bytes.at("Music/Rhythmbox"), 1'050'000'000); // scalar sum 1,525
    EXPECT_EQ(all.bytes.at("Projects/app"), 4'190'000'000);   // already measured
    EXPECT_TRUE(all.bytes.contains(".local/share/com.example.Notes"));
    EXPECT_TRUE(all.bytes.contains("Documents/Letters"));
    EXPECT_FALSE(all.bytes.contains("Nowhere/Else"));
    // Passing 30 instead of 0 as the last argument must not move the made-up size.
    EXPECT_EQ(demo.folderSizes(allTiers, 0, true, pinned, 30).bytes.at("Music/Rhythmbox"),
              1'050'000'000);

    // Documents is unreadable with this tier alone, so the pin below it gets no size. Music and
    // .local/share need no further tier, so their pins keep theirs.
    const FolderSizes limited = demo.folderSizes({AccessTier::standard}, 0, true, pinned, 0);
    EXPECT_TRUE(limited.bytes.contains(".local/share/com.example.Notes"));
    EXPECT_FALSE(limited.bytes.contains("Documents/Letters"));
    EXPECT_TRUE(limited.bytes.contains("Music/Rhythmbox"));
}

TEST_F(DemoHomeFoldersTest, withoutGamesSteamKeepsOnlyItsOwnData)
{
    DemoScenario demo = standardScenario();
    demo.setHasGames(false);
    const FolderSizes sizes = demo.folderSizes(allTiers, 0, true, {}, 0);
    // Without games the parts are unset, not an empty map, and Steam shrinks from 48 GB to 6.4 GB.
    EXPECT_FALSE(sizes.parts);
    EXPECT_EQ(sizes.bytes.at(".local/share/Steam"), 6'400'000'000);
}

TEST_F(DemoHomeFoldersTest, storageMapSeesInsideTheModelledFolders)
{
    const DemoScenario demo = standardScenario();
    // children is a number of subfolders, but files is a size in bytes, not a number of files.
    struct Case {
        std::string_view path;
        double daysAgo;
        std::size_t children;
        std::int64_t files;
    };
    // The first two rows differ only in time: going back from 1.5 to 2 days leaves two of the
    // three subfolders.
    const Case cases[] = {
        {"Videos/videos_rendered", 1.5, 3, 0},
        {"Videos/videos_rendered", 2, 2, 0},
        {"Videos/Kdenlive Projects", 0, 0, 1'500'000'000},
        {"Videos", 0, 0, 400'000'000},
        {"Pictures/Work", 0, 3, 0},
        {"Projects/app", 0, 3, 0},
        {"Documents/Work", 0, 2, 0},
        {"Downloads", 0, 0, 5'000'000'000},
    };
    for (const Case& c : cases) {
        const auto folder = demo.measureFolder(c.path, c.daysAgo);
        ASSERT_TRUE(folder) << c.path;
        EXPECT_EQ(folder->path, c.path);
        EXPECT_EQ(folder->folders.size(), c.children) << c.path;
        EXPECT_EQ(folder->files, c.files) << c.path << " at " << c.daysAgo;
        EXPECT_EQ(folder->unreadable, 0);
    }
    const auto renders = demo.measureFolder("Videos/videos_rendered", 0);
    // Subfolders are keyed by their path from the home, not by their last name.
    EXPECT_EQ(renders->folders.at("Videos/videos_rendered/2026 renders"), 12'500'000'000);
    const auto work = demo.measureFolder("Pictures/Work", 0);
    // The table above gives this folder three subfolders and 0 bytes of its own files, so the
    // whole 6.5 GB comes from the subfolders.
    EXPECT_EQ(work->total(), 6'500'000'000);

    // Having a size is not enough to be opened: Music is measured by folderSizes yet gives nothing
    // here, and neither does a path below the known Projects/app.
    for (std::string_view unknown : {".local", "Music/Albums/2024", "Music", "Projects/app/src"})
        EXPECT_FALSE(demo.measureFolder(unknown, 0)) << unknown;
}

} // namespace
} // namespace korvane::demo_home_folders_test
