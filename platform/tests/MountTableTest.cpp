#include "platform/MountTable.h"

#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace korvane::platform::mount_table_test {
namespace {

// This process's mount table as the kernel writes it.
std::string ownMountTable()
{
    std::ifstream file{std::string(mountTablePath)};
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::size_t lineCount(std::string_view text)
{
    return static_cast<std::size_t>(std::ranges::count(text, '\n'));
}

// Lines the kernel could not have written are refused whole, and the lines
// around them still read.
TEST(MountTableTest, refusesLinesTheKernelCannotHaveWritten)
{
    const std::string good = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n";
    struct Case {
        const char* name;
        std::string line;
    };
    const Case cases[] = {
        {"major of ten digits", "30 22 4294967295:0 / /a rw - ext4 /dev/a rw"},
        {"major past 12 bits", "30 22 4096:0 / /a rw - ext4 /dev/a rw"},
        {"minor past 20 bits", "30 22 8:1048576 / /a rw - ext4 /dev/a rw"},
        {"signed major", "30 22 +8:1 / /a rw - ext4 /dev/a rw"},
        {"negative minor", "30 22 8:-1 / /a rw - ext4 /dev/a rw"},
        {"empty major", "30 22 :1 / /a rw - ext4 /dev/a rw"},
        {"no colon", "30 22 81 / /a rw - ext4 /dev/a rw"},
        {"escape above \\377 in the path", "30 22 8:2 / /a\\400b rw - ext4 /dev/a rw"},
        {"escape above \\377 in the source", "30 22 8:2 / /a rw - ext4 /dev/\\777 rw"},
        {"escape above \\377 in the root", "30 22 8:2 /\\477 /a rw - ext4 /dev/a rw"},
        {"escaped NUL in the path", "30 22 8:2 / /a\\000b rw - ext4 /dev/a rw"},
        {"no source field", "30 22 8:2 / /a rw - ext4"},
        {"nothing after the separator", "30 22 8:2 / /a rw -"},
        {"empty type", "30 22 8:2 / /a rw -  /dev/a rw"},
        {"no separator", "30 22 8:2 / /a rw ext4 /dev/a rw"},
        {"relative mount point", "30 22 8:2 / a rw - ext4 /dev/a rw"},
        {"too few fields", "30 22 8:2 / /a - ext4 /dev/a rw"},
        {"a field after the super options", "30 22 8:2 / /a rw - ext4 /dev/a rw extra"},
        {"an optional field of no known kind", "30 22 8:2 / /a rw private:1 - ext4 /dev/a rw"},
        {"an optional field without its number", "30 22 8:2 / /a rw shared: - ext4 /dev/a rw"},
        {"an optional field with a signed number", "30 22 8:2 / /a rw master:-1 - ext4 /dev/a rw"},
        {"a number after unbindable", "30 22 8:2 / /a rw unbindable:1 - ext4 /dev/a rw"},
        {"a major with a leading zero", "30 22 01:02 / /a rw - ext4 /dev/a rw"},
        {"a minor with a leading zero", "30 22 8:02 / /a rw - ext4 /dev/a rw"},
        {"a negative mount id", "-2 22 8:2 / /a rw - ext4 /dev/a rw"},
        {"a negative parent id", "30 -1 8:2 / /a rw - ext4 /dev/a rw"},
        {"a mount id that is no number", "x 22 8:2 / /a rw - ext4 /dev/a rw"},
        {"a relative root", "30 22 8:2 a/b /a rw - ext4 /dev/a rw"},
        {"an empty root", "30 22 8:2  /a rw - ext4 /dev/a rw"},
        {"a lone backslash in the mount point", "30 22 8:2 / /a\\b rw - ext4 /dev/a rw"},
        {"a backslash with two octal digits in the mount point",
         "30 22 8:2 / /a\\04 rw - ext4 /dev/a rw"},
        {"a lone backslash in the root", "30 22 8:2 /x\\ /a rw - ext4 /dev/a rw"},
        {"the type -", "30 22 8:2 / /a rw - - /dev/a rw"},
        // The kernel always ends a line with the super options, "ro" or
        // "rw" first.
        {"no super options", "30 22 8:2 / /a rw - ext4 /dev/a"},
        {"super options without ro or rw first", "30 22 8:2 / /a rw - ext4 /dev/a errors=remount-ro"},
        // The mount options are "ro" or "rw" and then each flag once.
        {"mount options without ro or rw first", "30 22 8:2 / /a nosuid - ext4 /dev/a rw"},
        {"mount options naming both rw and ro", "30 22 8:2 / /a rw,ro - ext4 /dev/a rw"},
        {"a mount flag twice", "30 22 8:2 / /a rw,nosuid,nosuid - ext4 /dev/a rw"},
        {"an empty mount flag", "30 22 8:2 / /a rw,,nosuid - ext4 /dev/a rw"},
        {"a mount flag that is no word", "30 22 8:2 / /a rw,size=1 - ext4 /dev/a rw"},
        // The kernel escapes only space, tab, line feed and backslash.
        {"an escape of a letter in the mount point", "30 22 8:2 / /\\101 rw - ext4 /dev/a rw"},
        {"an escape of a high byte in the mount point", "30 22 8:2 / /high\\377 rw - ext4 /dev/a rw"},
        {"an escape of a letter in the type", "30 22 8:2 / /a rw - ext\\064 /dev/a rw"},
        {"an escape of a letter in the root", "30 22 8:2 /\\141 /a rw - ext4 /dev/a rw"},
        {"a raw tab in the mount point", "30 22 8:2 / /a\tb rw - ext4 /dev/a rw"},
        {"a raw tab in the root", "30 22 8:2 /a\tb /a rw - ext4 /dev/a rw"},
        // The kernel prints a mount point as a plain absolute path.
        {"a .. component in the mount point", "30 22 8:2 / /media/../home rw - ext4 /dev/a rw"},
        {"a mount point that is ..", "30 22 8:2 / /.. rw - ext4 /dev/a rw"},
        {"a . component in the mount point", "30 22 8:2 / /a/./b rw - ext4 /dev/a rw"},
        {"an empty component in the mount point", "30 22 8:2 / /a//b rw - ext4 /dev/a rw"},
        {"a trailing slash on the mount point", "30 22 8:2 / /a/ rw - ext4 /dev/a rw"},
        {"a .. after a folder in the root", "30 22 8:2 /a/../b /a rw - ext4 /dev/a rw"},
        {"a . component in the root", "30 22 8:2 /./a /a rw - ext4 /dev/a rw"},
        {"a //deleted in the middle of the root", "30 22 8:2 /a//deleted/b /a rw - ext4 /dev/a rw"},
        {"a namespace root without its number", "30 22 0:4 net:[] /a rw - nsfs nsfs rw"},
        {"a namespace root of no kind", "30 22 0:4 NET:[1] /a rw - nsfs nsfs rw"},
        // Propagation fields in the kernel's order, each once, groups from 1.
        {"shared twice", "30 22 8:2 / /a rw shared:1 shared:2 - ext4 /dev/a rw"},
        {"master before shared", "30 22 8:2 / /a rw master:1 shared:2 - ext4 /dev/a rw"},
        {"propagate_from without a master", "30 22 8:2 / /a rw propagate_from:3 - ext4 /dev/a rw"},
        {"propagate_from of the master's own group",
         "30 22 8:2 / /a rw master:3 propagate_from:3 - ext4 /dev/a rw"},
        {"unbindable and shared", "30 22 8:2 / /a rw shared:1 unbindable - ext4 /dev/a rw"},
        {"unbindable and a slave", "30 22 8:2 / /a rw master:1 unbindable - ext4 /dev/a rw"},
        {"a peer group 0", "30 22 8:2 / /a rw shared:0 - ext4 /dev/a rw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mounts = parseMountInfo(good + c.line + "\n" + good);
        ASSERT_EQ(mounts.size(), 2u);
        EXPECT_EQ(mounts[0].path, "/");
        EXPECT_EQ(mounts[1].path, "/");
    }
}

TEST(MountTableTest, readsTheEdgesOfTheKernelsFormat)
{
    const std::string text =
        // The largest device numbers the kernel gives.
        "30 22 4095:1048575 / /largest rw - ext4 /dev/x rw\n"
        // A file system mounted from "": the source field is empty.
        "31 22 0:60 / /empty\\040source rw - tmpfs  rw,size=4k\n"
        // Bytes the kernel does not escape stand as they are; a backslash
        // in the source that starts no escape is kept as it is.
        "32 22 0:61 /\\134x /high\xff ro - fuse.my\\040fs a\\b rw\n"
        // The flags the kernel adds to the mount options; super options
        // that say only "rw".
        "33 22 0:62 / /flags rw,nosuid,nodev,noexec,relatime,nosymfollow,idmapped - ext4 "
        "/dev/y rw\n"
        // Every optional field that may stand together, and the root of a
        // namespace file bound to a path, which the kernel names by its kind
        // and inode.
        "34 22 0:4 net:[4026532233] /run/netns/a rw shared:5 master:1 propagate_from:12 - nsfs "
        "nsfs rw\n"
        // An unbindable mount; a cgroup mounted above the reader's cgroup
        // namespace; a file bound here and since removed.
        "35 22 0:63 / /unbindable rw unbindable - tmpfs tmpfs rw\n"
        "36 22 0:26 /../.. /sys/fs/cgroup ro,nosuid master:9 - cgroup2 cgroup2 rw,nsdelegate\n"
        "37 22 8:1 /home/ann/file//deleted /bound rw - ext4 /dev/sda1 rw,errors=remount-ro\n";
    const std::vector<MountPoint> expected{
        {"/largest", "ext4", makedev(4095, 1048575), "/dev/x", "/", false, 30, 22},
        {"/empty source", "tmpfs", makedev(0, 60), "", "/", false, 31, 22},
        {"/high\xff", "fuse.my fs", makedev(0, 61), "a\\b", "/\\x", true, 32, 22},
        {"/flags", "ext4", makedev(0, 62), "/dev/y", "/", false, 33, 22},
        {"/run/netns/a", "nsfs", makedev(0, 4), "nsfs", "net:[4026532233]", false, 34, 22},
        {"/unbindable", "tmpfs", makedev(0, 63), "tmpfs", "/", false, 35, 22},
        {"/sys/fs/cgroup", "cgroup2", makedev(0, 26), "cgroup2", "/../..", true, 36, 22},
        {"/bound", "ext4", makedev(8, 1), "/dev/sda1", "/home/ann/file//deleted", false, 37, 22},
    };
    EXPECT_EQ(parseMountInfo(text), expected);
}

TEST(MountTableTest, anotherVolumeIsADriveFolderMountOrAnyFileSystemButTheHomes)
{
    // The home lies on 8:2 (/home); "/" is 8:1.
    const std::vector<MountPoint> mounts =
        parseMountInfo("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                       "23 22 0:5 / /proc rw - proc proc rw\n"
                       "24 22 8:2 / /home rw - ext4 /dev/sda2 rw\n"
                       "25 22 8:17 / /media/ann/USB rw - vfat /dev/sdb1 rw\n"
                       "26 22 8:33 / /run/media/ann/Disk rw - ext4 /dev/sdc1 rw\n"
                       "27 22 8:2 /ann/share /mnt/share rw - ext4 /dev/sda2 rw\n"
                       "28 22 8:49 / /srv/data rw - xfs /dev/sdd1 rw\n"
                       "29 22 8:2 /ann /srv/ann rw - ext4 /dev/sda2 rw\n"
                       "30 22 8:17 / /media/ann/USB/inner rw - vfat /dev/sdb1 rw\n"
                       "31 22 0:40 / /media/ann/USB rw - exfat /dev/sde1 rw\n"
                       "32 22 0:41 / /tmp rw - tmpfs tmpfs rw\n"
                       "33 22 0:42 / /mnt/ram rw - tmpfs tmpfs rw\n");
    struct Case {
        const char* path;
        std::optional<std::string> volume;
    };
    const Case cases[] = {
        {"/media/ann/USB/.Trash-1000/files/a", "/media/ann/USB"},
        {"/media/ann/USB", "/media/ann/USB"},
        {"/media/ann/USBX/a", std::nullopt},
        {"/media/ann/USB/inner/a", "/media/ann/USB/inner"},
        {"/run/media/ann/Disk/a", "/run/media/ann/Disk"},
        {"/mnt/share/a", "/mnt/share"},
        {"/srv/data/a", "/srv/data"},
        {"/srv/ann/a", std::nullopt},
        {"/home/ann/a", std::nullopt},
        {"/usr/bin/ls", std::nullopt},
        {"/proc/self/status", std::nullopt},
        {"/tmp/a", std::nullopt},
        {"/mnt/ram/a", "/mnt/ram"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(otherVolumeHolding(c.path, mounts, makedev(8, 2)), c.volume);
    }
    EXPECT_EQ(otherVolumeHolding("/home/ann/a", mounts, std::nullopt), "/home")
        << "without the home's device every mount but / is another volume";
}

TEST(MountTableTest, aFileThatCannotBeReadGivesItsError)
{
    testing::TempDir dir;
    EXPECT_EQ(readMountTable((dir / "missing").string()).error(), ENOENT);
    const auto copy = dir.writeFile("mountinfo", "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
    const auto mounts = readMountTable(copy.string());
    ASSERT_TRUE(mounts);
    ASSERT_EQ(mounts->size(), 1u);
    EXPECT_EQ(mounts->front().device, makedev(8, 1));
}

// This machine's own table: the last entry on "/" is the file system "/" is,
// and /proc is the kernel's.
TEST(MountTableTest, thisMachinesTableNamesTheDevicesOfItsMounts)
{
    const auto mounts = readMountTable();
    ASSERT_TRUE(mounts) << "errno " << mounts.error();
    const MountPoint* root = nullptr;
    const MountPoint* proc = nullptr;
    for (const MountPoint& mount : *mounts) {
        root = mount.path == "/" ? &mount : root;
        proc = mount.path == "/proc" ? &mount : proc;
    }
    ASSERT_NE(root, nullptr);
    struct stat status {};
    ASSERT_EQ(::stat("/", &status), 0);
    EXPECT_EQ(root->device, static_cast<std::uint64_t>(status.st_dev));
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(proc->fileSystemType, "proc");
    ASSERT_EQ(::stat("/proc", &status), 0);
    EXPECT_EQ(proc->device, static_cast<std::uint64_t>(status.st_dev));
    // Their ids are the ones statx gives the mounts of those places.
    for (const MountPoint* mount : {root, proc}) {
        struct statx about {};
        ASSERT_EQ(::statx(AT_FDCWD, mount->path.c_str(), 0, STATX_MNT_ID, &about), 0);
        ASSERT_NE(about.stx_mask & STATX_MNT_ID, 0u);
        EXPECT_EQ(about.stx_mnt_id, mount->mountID) << mount->path;
    }
}

// Every line of the table the kernel writes reads, with the shapes its
// mounts can take, made in a private mount namespace:
//   "a b<TAB>c\\d"   a tmpfs whose mount point holds a space, a tab and a
//                   backslash, shared (an optional field "shared:N")
//   bound           its folder "sub" bound here: root "/sub", and made a
//                   slave of the first ("master:N")
TEST(MountTableTest, readsEveryLineTheKernelWrites)
{
    testing::TempDir dir;
    const std::string odd = (dir / "a b\tc\\d").string();
    const std::string bound = (dir / "bound").string();
    dir.makeFolder("a b\tc\\d");
    dir.makeFolder("bound");
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            return ::mount("korvane-test", odd.c_str(), "tmpfs", 0, "size=1m") == 0 &&
                   ::mount(nullptr, odd.c_str(), nullptr, MS_SHARED, nullptr) == 0 &&
                   ::mkdir((odd + "/sub").c_str(), 0700) == 0 &&
                   ::mount((odd + "/sub").c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                   ::mount(nullptr, bound.c_str(), nullptr, MS_SLAVE, nullptr) == 0;
        },
        [&] {
            const std::string text = ownMountTable();
            std::string found = std::to_string(lineCount(text)) + " lines, " +
                                std::to_string(parseMountInfo(text).size()) + " read;";
            for (const MountPoint& mount : parseMountInfo(text)) {
                if (mount.path == odd || mount.path == bound) {
                    found += mount.path.substr(dir.path().string().size()) + " " + mount.root +
                             " " + mount.fileSystemType + " " + mount.source + ";";
                }
            }
            return found;
        });
    ASSERT_TRUE(seen) << "a private mount namespace could not be made";
    const std::string lines = seen->substr(0, seen->find(' '));
    EXPECT_EQ(*seen, lines + " lines, " + lines +
                         " read;/a b\tc\\d / tmpfs korvane-test;/bound /sub tmpfs korvane-test;");
}

// More shapes the kernel writes, made in a private mount namespace, each read
// with the table's every other line:
//   unbindable   a tmpfs made unbindable ("unbindable" alone)
//   flags        a bind of it remounted read-only with every flag a mount
//                takes ("ro,nosuid,nodev,noexec,noatime")
//   file         a file bound here whose source was then removed (its root
//                ends in "//deleted")
TEST(MountTableTest, readsUnbindableMountsFlagsAndRemovedBindSources)
{
    testing::TempDir dir;
    const std::string unbindable = (dir / "unbindable").string();
    const std::string flags = (dir / "flags").string();
    const std::string file = (dir / "file").string();
    dir.makeFolder("unbindable");
    dir.makeFolder("flags");
    dir.makeFolder("source");
    dir.writeFile("file");
    const std::string source = (dir / "source").string();
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            return ::mount("korvane-test", source.c_str(), "tmpfs", 0, "size=1m") == 0 &&
                   ::close(::creat((source + "/gone").c_str(), 0600)) == 0 &&
                   ::mount((source + "/gone").c_str(), file.c_str(), nullptr, MS_BIND, nullptr) ==
                       0 &&
                   ::unlink((source + "/gone").c_str()) == 0 &&
                   ::mount(source.c_str(), flags.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                   ::mount(nullptr, flags.c_str(), nullptr,
                           MS_REMOUNT | MS_BIND | MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC |
                               MS_NOATIME,
                           nullptr) == 0 &&
                   ::mount("korvane-test", unbindable.c_str(), "tmpfs", 0, "size=1m") == 0 &&
                   ::mount(nullptr, unbindable.c_str(), nullptr, MS_UNBINDABLE, nullptr) == 0;
        },
        [&] {
            const std::string text = ownMountTable();
            const auto mounts = parseMountInfo(text);
            std::string found = std::to_string(lineCount(text) - mounts.size()) + " skipped;";
            for (const MountPoint& mount : mounts) {
                if (mount.path == unbindable || mount.path == flags || mount.path == file) {
                    found += mount.path.substr(dir.path().string().size()) + " " + mount.root +
                             (mount.readOnly ? " ro;" : " rw;");
                }
            }
            return found;
        });
    ASSERT_TRUE(seen) << "a private mount namespace could not be made";
    EXPECT_EQ(*seen, "0 skipped;/file /gone//deleted rw;/flags / ro;/unbindable / rw;");
}

} // namespace
} // namespace korvane::platform::mount_table_test
