/*
 * Checks which folders may be pinned and how they are stored and shown. Pins are kept as paths
 * relative to the home, and the rules are tried at two levels: on the text alone, where no folder
 * has to exist, and on real folders, where links, plain files and mounts matter too. The disk
 * tests build their own home in a temporary folder and pass it in, so the user's own home plays no
 * part.
 */
#include "model/PinnedFolders.h"

#include "testing/ChildProcess.h"
#include "testing/EnglishTexts.h"
#include "testing/LabelledBtrfsHome.h"
#include "testing/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace korvane::app::pinned_folders_test {
namespace {

// The initializer runs before main, so the environment is registered before the tests start.
// GoogleTest owns the object from then on and it must not be deleted here.
[[maybe_unused]] const auto* const englishTexts =
    ::testing::AddGlobalTestEnvironment(new korvane::testing::EnglishTexts);

TEST(PinnedFoldersTest, pinRules)
{
    struct Case {
        const char* path;
        bool allowed;
    };
    // Doubled and trailing slashes do no harm, while a hidden name is refused at any depth. Under
    // Library, a folder inside Application Support passes but Application Support itself does not.
    // The last two paths are refused because they name no folder at all.
    for (const auto& c :
         {Case{"Movies", true}, Case{"Movies//Project/", true},
          Case{"Library/Application Support/SomeApp", true},
          Case{"Library/Application Support", false}, Case{"Library/Caches/SomeApp", false},
          Case{"Library", false}, Case{"Library/Application Support/.hidden", false},
          Case{".config/app", false}, Case{"Projects/.git", false}, Case{"../..", false},
          Case{"Movies/../../etc", false}, Case{"/etc", false}, Case{"", false}, Case{"//", false}})
        EXPECT_EQ(PinnedFolders::mayPin(c.path), c.allowed) << c.path;
}

TEST(PinnedFoldersTest, storedListIsValidatedAgainOnLoad)
{
    // Bad entries are dropped one by one without rejecting the list, and the rest keep their
    // order: of six entries, three break the rules and the second Movies is a duplicate, which
    // leaves two.
    EXPECT_EQ(PinnedFolders::validated(
                  {"Movies", "../..", "/etc", "Movies", "Library/Caches/x", "Documents/Work"}),
              (std::vector<std::string>{"Movies", "Documents/Work"}));
}

TEST(PinnedFoldersTest, pinnablePathReachesTheFolderWithoutLinks)
{
    korvane::testing::TempDir root;
    const auto home = root.makeFolder("home").string();
    root.makeFolder("home/Movies/Project");
    root.makeFolder("home/Library/Application Support/SomeApp");
    root.makeFolder("home/.hidden/x");
    root.makeFolder("outside/x");
    std::filesystem::create_directory_symlink(root / "outside", root / "home/Linked");
    std::filesystem::create_directory_symlink(root / "home/Movies", root / "home/MoviesLink");
    root.writeFile("home/file.txt");

    EXPECT_EQ(PinnedFolders::pinnablePath(home + "/Movies/Project", home), "Movies/Project");
    EXPECT_EQ(PinnedFolders::pinnablePath(home + "/Library/Application Support/SomeApp", home),
              "Library/Application Support/SomeApp");
    // A link inside home to a folder in home names that folder.
    EXPECT_EQ(PinnedFolders::pinnablePath(home + "/MoviesLink/Project", home), "Movies/Project");
    EXPECT_FALSE(PinnedFolders::pinnablePath(home + "/Linked/x", home)) << "leads outside";
    EXPECT_FALSE(PinnedFolders::pinnablePath(home + "/.hidden/x", home));
    // The home itself leaves no relative path to store.
    EXPECT_FALSE(PinnedFolders::pinnablePath(home, home));
    EXPECT_FALSE(PinnedFolders::pinnablePath(home + "/file.txt", home)) << "not a folder";
    EXPECT_FALSE(PinnedFolders::pinnablePath((root / "outside/x").string(), home));
}

// A folder of the home is pinned when it lies in the home's mount, as the
// scan of the home reaches it: a subvolume inside the home is part of it
// whatever its device number, while a file system or a bind mounted inside
// the home is another mount, however its device number compares
// (testing/LabelledBtrfsHome.h draws the home).
TEST(PinnedFoldersTest, aFolderInASubvolumeOfTheHomeIsPinnedAndOneOnAnotherMountIsNot)
{
    const korvane::testing::TempDir dir;
    const std::string home = (dir / "home").string();
    const auto seen = korvane::testing::runWithPrivateMounts(
        [&] {
            return korvane::testing::makeLabelledBtrfsHome((dir / "disk.img").string(), home,
                                                           (dir / "labels").string())
                .empty();
        },
        [&] {
            std::string out;
            // Shared and Scratch are each tried at their top and one level down, since a folder
            // below a mount point must be refused as well.
            for (const std::string place :
                 {"Documents/report", "Projects", "Projects/app", "Shared", "Shared/report",
                  "Scratch", "Scratch/notes"}) {
                const auto pinned = PinnedFolders::pinnablePath(home + "/" + place, home);
                out += "\n" + place + ": " + (pinned ? *pinned : "refused");
            }
            return out;
        });
    // This has to come before the comparison: it ends the test when there is no result, so an
    // empty one is never dereferenced.
    ASSERT_TRUE(seen) << "no private mount namespace or loop device here";
    EXPECT_EQ(*seen, "\nDocuments/report: Documents/report"
                     "\nProjects: Projects"
                     "\nProjects/app: Projects/app"
                     "\nShared: refused"
                     "\nShared/report: refused"
                     "\nScratch: refused"
                     "\nScratch/notes: refused");
}

TEST(PinnedFoldersTest, labels)
{
    EXPECT_EQ(PinnedFolders::label("Movies"), "Movies");
    // A nested folder leads with its own name and adds the parent.
    EXPECT_EQ(PinnedFolders::label("Movies/Project"), "Project (in Movies)");
}

} // namespace
} // namespace korvane::app::pinned_folders_test
