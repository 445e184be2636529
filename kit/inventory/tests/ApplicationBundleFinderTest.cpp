#include "inventory/ApplicationBundleFinder.h"

#include "testing/AppImageFixture.h"
#include "testing/ChildProcess.h"
#include "testing/FolderReadFault.h"
#include "testing/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>

namespace korvane::application_bundle_finder_test {

void PrintTo(const ApplicationBundleSearch& search, std::ostream* out)
{
    *out << "{unreadable " << search.unreadableRootCount << ":";
    for (const std::string& path : search.applications) {
        *out << " " << path;
    }
    *out << " images:";
    for (const std::string& path : search.images) {
        *out << " " << path;
    }
    *out << "}";
}

namespace {

namespace fs = std::filesystem;

std::vector<std::string> under(const testing::TempDir& dir, std::vector<std::string> relative)
{
    for (std::string& path : relative) {
        path = (dir / path).string();
    }
    return relative;
}

// Applications/
//   Zed.app/Contents/Helpers/Inner.app     a bundle in a bundle: not found
//   Alpha.APP/                             the extension in capitals
//   .Hidden.app/                           hidden: not found
//   notes.app                              a file named like a bundle: found
//   Games/Chess.app/                       one level down
//   Games/Kit.framework/Tool.app/          inside a package: not found
//   a/b/c/Deep.app/                        three levels down: found
//   a/b/c/d/TooDeep.app/                   four levels down: not found
//   Utilities/Console.app/                 also a root of its own: found once
TEST(ApplicationBundleFinderTest, findsBundlesDownToTheDepthOnceEachInPathOrder)
{
    testing::TempDir dir;
    for (const char* folder :
         {"Applications/Zed.app/Contents/Helpers/Inner.app", "Applications/Alpha.APP",
          "Applications/.Hidden.app", "Applications/Games/Chess.app",
          "Applications/Games/Kit.framework/Tool.app", "Applications/a/b/c/Deep.app",
          "Applications/a/b/c/d/TooDeep.app", "Applications/Utilities/Console.app"}) {
        dir.makeFolder(folder);
    }
    dir.writeFile("Applications/notes.app", "not a folder");

    const ApplicationBundleFinder finder{under(dir, {"Applications/Utilities", "Applications/"}),
                                         3};
    const ApplicationBundleSearch expected{
        under(dir, {"Applications/Alpha.APP", "Applications/Games/Chess.app",
                    "Applications/Utilities/Console.app", "Applications/Zed.app",
                    "Applications/a/b/c/Deep.app", "Applications/notes.app"}),
        0};
    EXPECT_EQ(finder.applicationBundles(), expected);

    // A smaller depth stops sooner; depth 0 looks only directly in the roots.
    EXPECT_EQ((ApplicationBundleFinder{under(dir, {"Applications"}), 0}.applicationBundles()),
              (ApplicationBundleSearch{under(dir, {"Applications/Alpha.APP", "Applications/Zed.app",
                                                   "Applications/notes.app"}),
                                       0}));
}

// Roots/
//   Main/Direct.app -> ../../Elsewhere/Direct.app  a link directly in a root: reported
//   Main/Both.app -> ../../Store/Both.app          ... unless the bundle is found itself
//   Main/Sub/Linked.app -> ../../../Store/Linked.app   a link below the top: skipped
//   Main/ToStore -> ../../Store                    a link to a folder: never entered
//   Main/Loop/back -> ..                           a folder cycle: harmless
//   Store/Both.app/, Linked.app/, Hidden.app/
//   Elsewhere/Direct.app/                          in no root
TEST(ApplicationBundleFinderTest, linksAreNeverEnteredAndStandForABundleOnlyAtTheTopOfARoot)
{
    testing::TempDir dir;
    for (const char* folder :
         {"Store/Both.app", "Elsewhere/Direct.app", "Store/Linked.app", "Store/Hidden.app",
          "Roots/Main/Sub", "Roots/Main/Loop", "Roots/Second"}) {
        dir.makeFolder(folder);
    }
    fs::create_directory_symlink("../../Elsewhere/Direct.app", dir / "Roots/Main/Direct.app");
    fs::create_directory_symlink("../../Store/Both.app", dir / "Roots/Main/Both.app");
    fs::create_directory_symlink("../../../Store/Linked.app", dir / "Roots/Main/Sub/Linked.app");
    fs::create_directory_symlink("../../Store", dir / "Roots/Main/ToStore");
    fs::create_directory_symlink("..", dir / "Roots/Main/Loop/back");
    fs::create_directory_symlink("../../Store/Both.app", dir / "Roots/Second/Both.app");

    const ApplicationBundleFinder finder{under(dir, {"Roots/Main", "Store"}), 3};
    EXPECT_EQ(finder.applicationBundles(),
              (ApplicationBundleSearch{under(dir, {"Roots/Main/Direct.app", "Store/Both.app",
                                                   "Store/Hidden.app", "Store/Linked.app"}),
                                       0}));
    // Two links to one bundle, each directly in a root: the first met stays.
    const ApplicationBundleFinder links{under(dir, {"Roots/Main", "Roots/Second"}), 3};
    EXPECT_EQ(
        links.applicationBundles(),
        (ApplicationBundleSearch{under(dir, {"Roots/Main/Both.app", "Roots/Main/Direct.app"}), 0}));
}

TEST(ApplicationBundleFinderTest, rootsThatExistButCannotBeListedAreCounted)
{
    testing::TempDir dir;
    dir.makeFolder("Applications/One.app");
    dir.writeFile("plain-file", "x");
    fs::create_directory_symlink(dir / "Applications", dir / "AppsLink");
    fs::create_symlink(dir / "missing", dir / "dangling");

    struct Case {
        const char* name;
        std::vector<std::string> roots;
        ApplicationBundleSearch expected;
    };
    const Case cases[] = {
        {"no roots", {}, {}},
        {"a root that does not exist", under(dir, {"missing", "dangling"}), {}},
        {"a root that is a file", under(dir, {"plain-file"}), {{}, 1}},
        {"a link and its target: the second is skipped",
         under(dir, {"AppsLink", "Applications"}),
         {under(dir, {"AppsLink/One.app"}), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((ApplicationBundleFinder{c.roots, 3}.applicationBundles()), c.expected);
    }

    // A folder the user may not list.
    ::chmod(dir.path().c_str(), 0755);
    dir.makeFolder("Locked/Two.app");
    ::chmod((dir / "Locked").c_str(), 0);
    const auto counted = testing::runWithoutPrivileges([&] {
        const auto search =
            ApplicationBundleFinder{under(dir, {"Locked", "Applications"}), 3}.applicationBundles();
        return std::to_string(search.unreadableRootCount) + " " + search.applications.at(0);
    });
    ASSERT_TRUE(counted.has_value());
    EXPECT_EQ(*counted, "1 " + (dir / "Applications/One.app").string());
}

TEST(ApplicationBundleFinderTest, aListingCutShortIsNotTakenAsComplete)
{
    // Applications/{A,B,C}.app and Applications/Games/{Chess,Go}.app, with
    // the reading of one listing failing after three entries ("." and ".."
    // among them), so that at least one bundle was read before the failure.
    testing::TempDir dir;
    for (const char* folder : {"Applications/A.app", "Applications/B.app", "Applications/C.app",
                               "Applications/Games/Chess.app", "Applications/Games/Go.app"}) {
        dir.makeFolder(folder);
    }
    const ApplicationBundleFinder finder{under(dir, {"Applications"}), 3};
    {
        SCOPED_TRACE("the root's listing");
        const testing::FolderReadFault fault((dir / "Applications").string(), 3);
        EXPECT_EQ(finder.applicationBundles(), (ApplicationBundleSearch{{}, 1}));
    }
    {
        SCOPED_TRACE("a subfolder's listing: left out like one that cannot be listed");
        const testing::FolderReadFault fault((dir / "Applications/Games").string(), 3);
        EXPECT_EQ(finder.applicationBundles(),
                  (ApplicationBundleSearch{under(dir, {"Applications/A.app", "Applications/B.app",
                                                       "Applications/C.app"}),
                                           0}));
    }
    EXPECT_EQ(finder.applicationBundles().applications.size(), 5u) << "read as usual again";
}

// Application images are regular files with the marker, whatever their
// name, found like bundles (never inside a bundle or a package, at most
// three levels down, once even when a folder is reached twice):
//   Applications/Tool.AppImage            found
//   Applications/tool-without-extension   found
//   Applications/Sub/x/y/Deep.AppImage    found
//   Applications/Sub/x/y/z/Far.AppImage   too deep
//   Applications/Editor.app/Run.AppImage  inside a bundle
//   Applications/Link.AppImage            a link to Tool.AppImage
//   Applications/elf                      an ELF program without the marker
//   Applications/Marker.fifo              a pipe: never opened
//   Applications/Again -> Sub             a folder reached a second way
TEST(ApplicationBundleFinderTest, findsApplicationImagesByTheirMarker)
{
    testing::TempDir dir;
    const std::string image = testing::appImageElfPart() + "rest";
    for (const char* path : {"Applications/Tool.AppImage", "Applications/tool-without-extension",
                             "Applications/Sub/x/y/Deep.AppImage",
                             "Applications/Sub/x/y/z/Far.AppImage",
                             "Applications/Editor.app/Run.AppImage"}) {
        dir.writeFile(path, image);
    }
    dir.writeFile("Applications/elf", testing::appImageElfPart(false));
    fs::create_symlink(dir / "Applications/Tool.AppImage", dir / "Applications/Link.AppImage");
    ASSERT_EQ(::mkfifo((dir / "Applications/Marker.fifo").c_str(), 0600), 0);
    fs::create_directory_symlink(dir / "Applications/Sub", dir / "Applications/Again");

    const ApplicationBundleSearch search =
        ApplicationBundleFinder{under(dir, {"Applications"}), 3}.applicationBundles();
    EXPECT_EQ(search.applications, under(dir, {"Applications/Editor.app"}));
    EXPECT_EQ(search.images, under(dir, {"Applications/Sub/x/y/Deep.AppImage",
                                         "Applications/Tool.AppImage",
                                         "Applications/tool-without-extension"}));
}

} // namespace
} // namespace korvane::application_bundle_finder_test
