#include "platform/MountSurvey.h"

#include "testing/TempDir.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace korvane::platform {
namespace {

namespace fs = std::filesystem;

// A path as the kernel writes it in the mount table.
std::string escaped(const std::string& path)
{
    std::string text;
    for (const char c : path) {
        switch (c) {
        case ' ':
            text += "\\040";
            break;
        case '\t':
            text += "\\011";
            break;
        case '\n':
            text += "\\012";
            break;
        case '\\':
            text += "\\134";
            break;
        default:
            text += c;
        }
    }
    return text;
}

// This machine's table, with lines of mounts that are not there added to it:
// what the mounts below a real folder are judged by is the table alone.
//
//   <folder>/item                 a mount on the item itself        ""
//   <folder>/item/a               a mount in it                     "a"
//   <folder>/item/a/deep          a mount in that mount             (in "a")
//   <folder>/item/x y\z<TAB>w     a name the table escapes          "x y\z<TAB>w"
//   <folder>/itemX/b, <folder>    beside the item, above it         (neither)
//   /elsewhere                    the folder's file system again, bound from
//                                 <folder>: /elsewhere/item/c lies in the item   "c"
//   /gone                         bound from an earlier <folder>/item, since
//                                 removed: /gone/d lies in no live folder
//   /other                        another file system's <folder>: /other/item/e
TEST(MountSurveyTest, theMountsBelowAnItemAreFoundInTheTableByTheMountTheySitIn)
{
    testing::TempDir dir;
    const std::string folder = fs::canonical(dir.path()).string();
    fs::create_directories(folder + "/item");
    const int opened = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(opened, 0);
    const auto folderMount = entryMount(opened, "");
    ASSERT_TRUE(folderMount && folderMount->mountID) << "the kernel gives no mount ids";
    auto table = readMountTable();
    ASSERT_TRUE(table);
    const MountPoint* holder = nullptr;
    for (const MountPoint& mount : *table) {
        holder = mount.mountID == *folderMount->mountID ? &mount : holder;
    }
    ASSERT_NE(holder, nullptr);
    // The folder's path within its file system.
    const std::string rest = holder->path == "/" ? folder : folder.substr(holder->path.size());
    const std::string inFileSystem = (holder->root == "/" ? "" : holder->root) + rest;
    const std::string parent = std::to_string(holder->mountID);
    const std::string device =
        std::to_string(major(holder->device)) + ":" + std::to_string(minor(holder->device));
    const std::string lines =
        "900001 " + parent + " 0:900 / " + escaped(folder + "/item/a") + " rw - tmpfs t rw\n" +
        "900002 " + parent + " 0:901 / " + escaped(folder + "/item") + " rw - tmpfs t rw\n" +
        "900003 900001 0:902 / " + escaped(folder + "/item/a/deep") + " rw - tmpfs t rw\n" +
        "900004 " + parent + " 0:903 / " + escaped(folder + "/item/x y\\z\tw") +
        " rw - tmpfs t rw\n" + "900005 " + parent + " 0:904 / " + escaped(folder + "/itemX/b") +
        " rw - tmpfs t rw\n" + "900006 " + parent + " 0:905 / " + escaped(folder) +
        " rw - tmpfs t rw\n" + "900010 " + parent + " " + device + " " + escaped(inFileSystem) +
        " /elsewhere rw - ext4 /dev/x rw\n" +
        "900011 900010 0:906 / /elsewhere/item/c rw - tmpfs t rw\n" + "900020 " + parent + " " +
        device + " " + escaped(inFileSystem) + "/item//deleted /gone rw - ext4 /dev/x rw\n" +
        "900021 900020 0:907 / /gone/d rw - tmpfs t rw\n" + "900030 " + parent + " 4095:1 " +
        escaped(inFileSystem) + " /other rw - ext4 /dev/y rw\n" +
        "900031 900030 0:908 / /other/item/e rw - tmpfs t rw\n";
    const std::vector<MountPoint> added = parseMountInfo(lines);
    ASSERT_EQ(added.size(), 12u);
    table->insert(table->end(), added.begin(), added.end());

    const auto found = mountsAtOrBelow(opened, "item", *table);
    ASSERT_TRUE(found) << "errno " << found.error();
    EXPECT_EQ(*found, (std::vector<std::string>{"", "a", "c", "x y\\z\tw"}));

    // The table as it is: nothing is mounted there.
    const auto live = mountsAtOrBelow(opened, "item", *readMountTable());
    ASSERT_TRUE(live);
    EXPECT_TRUE(live->empty());
    ::close(opened);
}

// The folder's place is the one the kernel gives its descriptor: a folder
// removed since it was opened has none, while one merely named like the
// kernel's mark for it is found as any other.
TEST(MountSurveyTest, aRemovedFolderHasNoPlaceAndOneNamedLikeItHasItsOwn)
{
    testing::TempDir dir;
    const std::string removed = dir.makeFolder("removed").string();
    const std::string named = dir.makeFolder("named (deleted)").string();
    const int gone = ::open(removed.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int kept = ::open(named.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(gone, 0);
    ASSERT_GE(kept, 0);
    ASSERT_EQ(::rmdir(removed.c_str()), 0);
    const auto table = readMountTable();
    ASSERT_TRUE(table);

    const auto ofGone = mountsAtOrBelow(gone, "item", *table);
    ASSERT_FALSE(ofGone);
    EXPECT_EQ(ofGone.error(), ENOENT);
    const auto ofKept = mountsAtOrBelow(kept, "item", *table);
    ASSERT_TRUE(ofKept) << "errno " << ofKept.error();
    EXPECT_TRUE(ofKept->empty());
    for (const std::string name : {"", ".", "..", "a/b"}) {
        EXPECT_EQ(mountsAtOrBelow(kept, name, *table).error(), EINVAL) << name;
    }
    ::close(gone);
    ::close(kept);
}

} // namespace
} // namespace korvane::platform
