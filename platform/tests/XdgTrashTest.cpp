/*
 * Checks mount table parsing and how XdgTrash locates, classifies and lists the trash folders of
 * one user. Each XdgTrash is built from an Environment value holding home, data home, user id and
 * mounts, so the placement tests can describe disks that the machine does not have. The tests of
 * trashFor and trashFolders build real files instead, because their answers depend on devices,
 * links, owners and mode bits. In those tests the mount entries must name the directories that
 * were really created.
 */
#include "platform/XdgTrash.h"

#include "testing/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace korvane::platform::xdg_trash_test {
namespace {

// The device stays 0 and the later members keep their defaults, so tests using this helper state
// only a path and a type.
MountPoint mount(std::string path, std::string type = "ext4")
{
    return MountPoint{std::move(path), std::move(type), 0};
}

XdgTrash::Environment annOnTwoDisks()
{
    // The /proc entry is there to be refused as a trash location, and the space in "/mnt/my disk"
    // checks that paths are not split on blanks. Without a data home, the home trash falls back to
    // .local/share under the home.
    return XdgTrash::Environment{
        .home = "/home/ann",
        .dataHome = std::nullopt,
        .userID = 1000,
        .mounts = {mount("/"), mount("/proc", "proc"), mount("/media/usb", "vfat"),
                   mount("/mnt/my disk")},
    };
}

TEST(MountTableTest, readsMountPointsTypesAndDevicesFromMountInfo)
{
    // The optional fields before the lone dash vary in number: one for "/", none for /proc, two
    // for the disk. The type must therefore be found from the dash, not by a fixed column. "\\040"
    // reaches the parser as \040, the octal escape for a space. Four lines are malformed: free
    // text, a non-numeric device, a relative mount point and a missing separator. Each is dropped
    // without losing the valid ones.
    const std::string text =
        "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
        "25 22 0:5 / /proc rw,nosuid - proc proc rw\n"
        "40 22 8:17 / /mnt/my\\040disk rw shared:7 master:2 - vfat /dev/sdb1 rw\n"
        "44 22 7:0 / /media/image ro,nosuid - iso9660 /dev/loop0 rw\n"
        "45 22 259:2 /home/ann/share /srv/bound rw - ext4 /dev/nvme0n1p2 ro,relatime\n"
        "not a mount line\n"
        "41 22 x:y / /broken rw - ext4 /dev/x rw\n"
        "42 22 8:18 / relative rw - ext4 /dev/y rw\n"
        "43 22 8:19 / /no-separator rw ext4 /dev/z rw\n";
    // Input order is kept. The boolean is read-only, and either option list can set it:
    // /media/image has "ro" in the mount options before the dash, /srv/bound only in the options
    // at the end. The bind mount also keeps /home/ann/share as its root, where the others have
    // "/".
    const std::vector<MountPoint> expected{
        {"/", "ext4", makedev(259, 2), "/dev/nvme0n1p2", "/", false, 22, 1},
        {"/proc", "proc", makedev(0, 5), "proc", "/", false, 25, 22},
        {"/mnt/my disk", "vfat", makedev(8, 17), "/dev/sdb1", "/", false, 40, 22},
        {"/media/image", "iso9660", makedev(7, 0), "/dev/loop0", "/", true, 44, 22},
        {"/srv/bound", "ext4", makedev(259, 2), "/dev/nvme0n1p2", "/home/ann/share", true, 45, 22},
    };
    EXPECT_EQ(parseMountInfo(text), expected);
    EXPECT_TRUE(isVirtualFileSystem("proc"));
    EXPECT_TRUE(isVirtualFileSystem("autofs"));
    // tmpfs has no disk behind it but holds ordinary user files, so it can have a trash; the
    // /dev/shm case below relies on this.
    EXPECT_FALSE(isVirtualFileSystem("tmpfs"));
    EXPECT_FALSE(isVirtualFileSystem("ext4"));
}

TEST(XdgTrashTest, theHomeTrashFollowsTheDataHomeWhenItIsAbsolute)
{
    struct Case {
        const char* name;
        std::string home;
        std::optional<std::string> dataHome;
        std::string expected;
    };
    // An empty or relative data home counts as unset. An absolute one replaces .local/share, with
    // doubled and trailing slashes removed: "/srv/ann//data/" gives "/srv/ann/data/Trash".
    const Case cases[] = {
        {"default", "/home/ann", std::nullopt, "/home/ann/.local/share/Trash"},
        {"trailing slash", "/home/ann/", std::nullopt, "/home/ann/.local/share/Trash"},
        {"empty data home", "/home/ann", "", "/home/ann/.local/share/Trash"},
        {"relative data home", "/home/ann", "data", "/home/ann/.local/share/Trash"},
        {"absolute data home", "/home/ann", "/srv/ann//data/", "/srv/ann/data/Trash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const XdgTrash trash({.home = c.home, .dataHome = c.dataHome, .userID = 1000});
        // The second member is the mount point a trash belongs to; it is empty for the home trash.
        EXPECT_EQ(trash.homeTrash(), (TrashFolder{c.expected, ""}));
        EXPECT_EQ(trash.homeTrash().filesPath(), c.expected + "/files");
        EXPECT_EQ(trash.homeTrash().infoPath(), c.expected + "/info");
    }
}

TEST(XdgTrashTest, placementRecognisesEveryTrashOfTheUserAndNothingElse)
{
    const XdgTrash trash(annOnTwoDisks());
    const auto folder = TrashPlacement::trashFolder;
    const auto inside = TrashPlacement::insideTrash;
    const auto outside = TrashPlacement::outside;
    // A trash and its files and info directories are trashFolder; whatever else lies beneath is
    // insideTrash, even directorysizes. Matching goes by whole path components, so Trash2 is
    // outside. Another user's .Trash-1001 is outside, yet .Trash/1001/files/x is inside, because
    // everything under a shared .Trash at the top of a mount counts.
    const struct {
        const char* path;
        TrashPlacement expected;
    } cases[] = {
        {"/home/ann/.local/share/Trash", folder},
        {"/home/ann/.local/share/Trash/files", folder},
        {"/home/ann/.local/share/Trash/info", folder},
        {"/home/ann/.local/share/Trash/files/report.pdf", inside},
        {"/home/ann/.local/share/Trash/files/a/b", inside},
        {"/home/ann/.local/share/Trash/info/report.pdf.trashinfo", inside},
        {"/home/ann/.local/share/Trash/directorysizes", inside},
        {"/home/ann/.local/share/Trash2", outside},
        {"/home/ann/.local/share", outside},
        {"/home/ann/.local/share//Trash/files/", folder},
        {"/home/ann/Documents/Trash/files/x", outside},
        // The top directory of a mount.
        {"/media/usb/.Trash-1000", folder},
        {"/media/usb/.Trash-1000/files", folder},
        {"/media/usb/.Trash-1000/files/x", inside},
        {"/media/usb/.Trash-1000/info/x.trashinfo", inside},
        {"/media/usb/.Trash-1001/files/x", outside},
        {"/media/usb/.Trash", folder},
        {"/media/usb/.Trash/1000", folder},
        {"/media/usb/.Trash/1000/files", folder},
        {"/media/usb/.Trash/1000/files/x", inside},
        {"/media/usb/.Trash/1001/files/x", inside},
        {"/mnt/my disk/.Trash-1000/files/x", inside},
        {"/.Trash-1000/files/x", inside},
        // Not at the top of a mount, or on the kernel's own file systems.
        {"/media/usb/photos/.Trash-1000/files/x", outside},
        {"/media/.Trash-1000/files/x", outside},
        {"/proc/.Trash-1000/files/x", outside},
        {"/media/usb/photos", outside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(trash.placement(c.path), c.expected);
    }
    EXPECT_TRUE(trash.isInsideTrash("/media/usb/.Trash-1000/files/x"));
    EXPECT_TRUE(trash.isTrashFolder("/home/ann/.local/share/Trash"));
    EXPECT_FALSE(trash.isInsideTrash("/home/ann/.local/share/Trash"));
}

TEST(XdgTrashTest, trashForChoosesTheHomeTrashOnItsFileSystemAndTheMountsOtherwise)
{
    testing::TempDir dir;
    const auto item = dir.writeFile("home/docs/a.txt", "a");
    const std::string home = dir / "home";
    XdgTrash::Environment environment{.home = home, .userID = 1000, .mounts = {mount("/")}};

    // Elsewhere on the home's file system, even outside the home folder.
    const auto outsideHome = dir.writeFile("elsewhere/b.txt", "b");
    // The link lies on the home's file system while its target is in /dev, so the home trash is
    // right only if the link itself is examined and not followed.
    std::filesystem::create_symlink("/dev/null", dir / "home/link");
    {
        const XdgTrash trash(environment);
        for (const std::string& path :
             {item.string(), outsideHome.string(), (dir / "home/link").string()}) {
            SCOPED_TRACE(path);
            EXPECT_EQ(trash.trashFor(path), trash.homeTrash());
        }
        EXPECT_EQ(trash.trashFor(dir / "home/missing").error(), TrashError::notFound);
    }

    // Another file system: the per-user Trash at the top of its mount.
    struct stat shared {};
    struct stat temporary {};
    // The rest needs two different devices; on a single one the item would belong to the home
    // trash. The checks above have already run when this skips.
    if (::stat("/dev/shm", &shared) != 0 || ::stat(dir.path().c_str(), &temporary) != 0 ||
        shared.st_dev == temporary.st_dev) {
        GTEST_SKIP() << "no second file system at /dev/shm to put an item on";
    }
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char pattern[] = "/dev/shm/korvane-trash-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string other = pattern;
    const std::string otherItem = other + "/c.txt";
    ::close(::open(otherItem.c_str(), O_CREAT | O_WRONLY, 0600));
    environment.mounts.push_back(mount("/dev/shm", "tmpfs"));
    const XdgTrash trash(environment);
    const auto chosen = trash.trashFor(otherItem);
    // This second entry for /dev/shm covers the tmpfs one, as a later mount does, so the lookup
    // must use the last match and find no trash.
    environment.mounts.push_back(mount("/dev/shm", "proc"));
    const auto onVirtual = XdgTrash(environment).trashFor(otherItem);
    // TempDir does not cover this directory, so it is removed here, once both results have been
    // taken.
    std::filesystem::remove_all(other);

    EXPECT_EQ(chosen, (TrashFolder{"/dev/shm/.Trash-1000", "/dev/shm"}));
    EXPECT_EQ(onVirtual.error(), TrashError::noTrash);
}

TEST(XdgTrashTest, trashFoldersListsOnlyRealFoldersOfTheUser)
{
    testing::TempDir dir;
    // The real user id is needed because folders made here belong to it, and ownership decides
    // which ones are listed.
    const uid_t me = ::geteuid();
    const std::string uid = std::to_string(me);
    const auto top = [&](const char* name) { return (dir / name).string(); };
    dir.makeFolder("perUser/.Trash-" + uid + "/files");
    dir.makeFolder("shared/.Trash/" + uid + "/files");
    ::chmod((dir / "shared/.Trash").c_str(), 01777);
    // Without the sticky bit on .Trash, the user's folder below it appears in neither list.
    dir.makeFolder("notSticky/.Trash/" + uid);
    dir.makeFolder("linked");
    dir.makeFolder("target");
    std::filesystem::create_symlink(dir / "target", dir / ("linked/.Trash-" + uid));
    dir.makeFolder("empty");
    dir.makeFolder("fake/.Trash-" + uid);
    dir.makeFolder("othersTrash/.Trash-" + uid);
    // Giving a folder away normally needs privileges. When chown fails, the folder still belongs
    // to the user and must be listed, which the expected list allows for below. A group of -1
    // leaves the group unchanged.
    const bool canChown = ::chown((dir / ("othersTrash/.Trash-" + uid)).c_str(), me + 1, -1) == 0;

    const XdgTrash trash(
        {.home = top("home"),
         .userID = me,
         .mounts = {mount(top("perUser")), mount(top("shared")), mount(top("notSticky")),
                    mount(top("linked")), mount(top("empty")), mount(top("fake"), "proc"),
                    mount(top("othersTrash"))}});
    // The home trash is listed first although its folder was never created.
    std::vector<TrashFolder> expected{
        trash.homeTrash(),
        {top("perUser") + "/.Trash-" + uid, top("perUser")},
        {top("shared") + "/.Trash/" + uid, top("shared")},
    };
    if (!canChown) {
        expected.push_back({top("othersTrash") + "/.Trash-" + uid, top("othersTrash")});
    }
    auto folders = trash.trashFolders();
    // Sorting starts after the first element, so the home trash must really come first while the
    // order of the others is left open.
    std::sort(folders.begin() + 1, folders.end(),
              [](const TrashFolder& a, const TrashFolder& b) { return a.path < b.path; });
    std::sort(expected.begin() + 1, expected.end(),
              [](const TrashFolder& a, const TrashFolder& b) { return a.path < b.path; });
    EXPECT_EQ(folders, expected);

    // The candidates hold what exists in the user's place whatever it is,
    // so that the Trash page can say why it is not counted.
    std::vector<TrashFolder> candidates = trash.trashFolderCandidates().value();
    std::sort(candidates.begin(), candidates.end(),
              [](const TrashFolder& a, const TrashFolder& b) { return a.path < b.path; });
    // The linked folder and the one with a changed owner appear here, unlike in trashFolders. The
    // home trash, the non-sticky .Trash and the mount of type proc do not.
    EXPECT_EQ(candidates,
              (std::vector<TrashFolder>{
                  {top("linked") + "/.Trash-" + uid, top("linked")},
                  {top("othersTrash") + "/.Trash-" + uid, top("othersTrash")},
                  {top("perUser") + "/.Trash-" + uid, top("perUser")},
                  {top("shared") + "/.Trash/" + uid, top("shared")},
              }));
}

TEST(XdgTrashTest, aMountTableReadAtEachLookupSeesDisksMountedLater)
{
    // The test and the readMounts callback share this table, so changes made after construction
    // reach the existing XdgTrash. The error side carries an errno value.
    auto table = std::make_shared<std::expected<std::vector<MountPoint>, int>>(
        std::vector<MountPoint>{mount("/")});
    XdgTrash::Environment environment = annOnTwoDisks();
    // With no fixed mounts left, /media/usb can only become known through readMounts.
    environment.mounts.clear();
    environment.readMounts = [table] { return *table; };
    const XdgTrash trash(environment);
    const std::string item = "/media/usb/.Trash-1000/files/photo.jpg";
    // Only "/" is mounted so far, and .Trash-1000 is not at its top.
    EXPECT_EQ(trash.placement(item), TrashPlacement::outside);

    table->value().push_back(mount("/media/usb", "vfat"));
    EXPECT_EQ(trash.placement(item), TrashPlacement::insideTrash);
    EXPECT_EQ(trash.placement("/media/usb/.Trash-1000"), TrashPlacement::trashFolder);

    *table = std::unexpected(EACCES);
    // When the table cannot be read, placement answers outside, trashFolderCandidates passes the
    // error on, and trashFolders still returns the home trash, which needs no mount table.
    EXPECT_EQ(trash.placement(item), TrashPlacement::outside);
    EXPECT_EQ(trash.trashFolderCandidates(), std::unexpected(EACCES));
    EXPECT_EQ(trash.trashFolders(), std::vector<TrashFolder>{trash.homeTrash()});
}

} // namespace
} // namespace korvane::platform::xdg_trash_test
