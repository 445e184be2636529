#include "drives/LinuxVolumeSystem.h"
#include "platform/EntryMount.h"

#include "drives/DriveFinder.h"
#include "testing/ChildProcess.h"
#include "testing/Patience.h"
#include "testing/TempDir.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace korvane::linux_volume_system_test {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A copy of the parts of sysfs, udev's database and /dev/disk that describe
// four block devices:
//   8:17   sdb1, a partition of the removable USB disk sdb, label "My Photos"
//   259:2  nvme0n1p2, a partition of the fixed NVMe disk
//   7:0    loop0, an image file mounted as a disk
//   8:33   sdc1, on a disk that says nothing of removal or bus; UUID only
//          from a /dev/disk/by-uuid link
struct DeviceFixture {
    TempDir dir;
    platform::BlockDeviceRoots roots{(dir / "sys").string(), (dir / "udev").string(),
                                     (dir / "disk").string()};

    DeviceFixture()
    {
        addDevice("8:17", "devices/pci0/usb1/block/sdb/sdb1", true, "1");
        dir.writeFile("sys/devices/pci0/usb1/block/sdb/dev", "8:16\n");
        dir.writeFile("udev/b8:16", "E:ID_BUS=usb\nE:ID_MODEL=Flash_Drive\n");
        dir.writeFile("udev/b8:17", "S:disk/by-uuid/A1B2\nE:ID_FS_UUID=A1B2\n"
                                    "E:ID_FS_LABEL_ENC=My\\x20Photos\nE:ID_BUS=usb\n");
        addDevice("259:2", "devices/pci0/nvme/block/nvme0n1/nvme0n1p2", true, "0");
        dir.writeFile("udev/b259:2", "E:ID_FS_UUID=ROOTUUID\nE:ID_BUS=nvme\n");
        addDevice("7:0", "devices/virtual/block/loop0", false, "0");
        dir.makeFolder("sys/devices/virtual/block/loop0/loop");
        addDevice("8:33", "devices/pci0/ata2/block/sdc/sdc1", true, std::nullopt);
        dir.makeFolder("disk/by-uuid");
        fs::create_symlink("../../sdc1", dir / "disk/by-uuid/C0FFEE");
    }

    void addDevice(const std::string& number, const std::string& folder, bool partition,
                   std::optional<std::string> removable)
    {
        dir.makeFolder("sys/" + folder);
        dir.makeFolder("sys/dev/block");
        dir.makeFolder("sys/class/block");
        fs::create_symlink(dir / "sys" / folder, dir / "sys/dev/block" / number);
        fs::create_symlink(dir / "sys" / folder,
                           dir / "sys/class/block" / fs::path(folder).filename());
        if (partition) {
            dir.writeFile("sys/" + folder + "/partition", "1\n");
        }
        if (removable) {
            const std::string disk = partition ? fs::path(folder).parent_path().string() : folder;
            dir.writeFile("sys/" + disk + "/removable", *removable + "\n");
        }
    }
};

constexpr std::string_view fixtureMountInfo =
    "22 1 259:2 / / rw,relatime - ext4 /dev/nvme0n1p2 rw\n"
    "23 22 0:5 / /proc rw - proc proc rw\n"
    "24 22 0:30 / /run rw - tmpfs tmpfs rw\n"
    "25 22 8:17 / /media/ann/My\\040Photos rw,nosuid - exfat /dev/sdb1 rw\n"
    "26 22 7:0 / /media/ann/image ro - iso9660 /dev/loop0 ro\n"
    "27 22 0:40 / /mnt/share rw - nfs4 server:/share rw\n"
    "28 22 259:2 /home/ann/public /srv/public rw - ext4 /dev/nvme0n1p2 rw\n"
    "29 22 8:33 / /boot/efi rw - vfat /dev/sdc1 rw\n"
    "30 22 8:33 / /media/ann/plain ro - ext4 /dev/sdc1 ro\n"
    "31 22 0:41 / /media/ann/ram rw - tmpfs tmpfs rw\n"
    "32 22 0:42 / /media/ann/photos2 rw - ext4 /dev/sdb1 rw\n"
    "33 22 0:43 / /media/ann/photos2 rw - ext4 /dev/sdc1 rw\n";

LinuxVolumeSystem fixtureSystem(const DeviceFixture& devices, const std::string& home = "/home/ann")
{
    const fs::path mountInfo = devices.dir.writeFile("mountinfo", fixtureMountInfo);
    return LinuxVolumeSystem({
        .mountInfo = mountInfo.string(),
        .home = home,
        .devices = devices.roots,
        .capacity = [](const std::string&) -> std::expected<platform::FileSystemCapacity, int> {
            return platform::FileSystemCapacity{2'000, 500};
        },
    });
}

// The finder the program makes over `volumes`, with nothing hidden.
DriveFinder finderOver(const LinuxVolumeSystem& volumes)
{
    auto cache = std::make_shared<DriveFinder::KindCache>(std::make_shared<SystemClock>(),
                                                          [] { return std::set<std::string>{}; });
    return DriveFinder(
        std::make_shared<LinuxVolumeSystem>(volumes), [] { return std::set<std::string>{}; }, cache);
}

TEST(LinuxVolumeSystemTest, readsEachVolumesFactsFromTheMountTableSysfsAndUdev)
{
    const DeviceFixture devices;
    const LinuxVolumeSystem volumes = fixtureSystem(devices);
    const auto listed = volumes.mountedVolumes();
    ASSERT_TRUE(listed);
    std::vector<std::string> paths;
    for (const MountedVolume& volume : *listed) {
        paths.push_back(volume.path);
    }
    // Pseudo and memory file systems, /run, /boot, a folder bound elsewhere
    // and a mount hidden by a later one on the same path are not volumes.
    EXPECT_EQ(paths,
              (std::vector<std::string>{"/", "/media/ann/My Photos", "/media/ann/image",
                                        "/mnt/share", "/media/ann/plain", "/media/ann/photos2"}));

    const auto photos = volumes.values("/media/ann/My Photos");
    ASSERT_TRUE(photos);
    EXPECT_EQ(photos->uuid, "A1B2");
    EXPECT_EQ(photos->localizedName, "My Photos");
    EXPECT_EQ(photos->isInternal, false);
    EXPECT_EQ(photos->deviceProtocol, "USB");
    EXPECT_EQ(photos->isLocal, true);
    EXPECT_EQ(photos->isReadOnly, false);
    EXPECT_EQ(photos->identifier, "8:17");
    EXPECT_EQ(photos->totalBytes, 2'000);

    const auto image = volumes.values("/media/ann/image");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->deviceProtocol, "Disk Image");
    EXPECT_EQ(image->isInternal, false);
    EXPECT_EQ(image->isReadOnly, true);

    const auto plain = volumes.values("/media/ann/plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->uuid, "C0FFEE") << "from the by-uuid link";
    EXPECT_EQ(plain->isInternal, std::nullopt) << "the disk does not say";

    EXPECT_EQ(volumes.values("/mnt/share")->isLocal, false);
    EXPECT_EQ(volumes.values("/")->isInternal, true);
    EXPECT_EQ(volumes.values("/nowhere"), std::nullopt);
    EXPECT_EQ(volumes.allMountPaths()->size(), 12u);
}

TEST(LinuxVolumeSystemTest, theFinderListsOnlyWhatAUserWouldCallADrive)
{
    const DeviceFixture devices;
    auto volumes = std::make_shared<LinuxVolumeSystem>(fixtureSystem(devices));
    auto cache = std::make_shared<DriveFinder::KindCache>(std::make_shared<SystemClock>(),
                                                          [] { return std::set<std::string>{}; });
    const DriveFinder finder(
        volumes, [] { return std::set<std::string>{}; }, cache);
    std::vector<std::tuple<std::string, std::string, Drive::Kind>> seen;
    for (const Drive& drive : finder.drives()) {
        seen.emplace_back(drive.name, drive.id, drive.kind);
    }
    const std::vector<std::tuple<std::string, std::string, Drive::Kind>> expected{
        {"image", "path:/media/ann/image", Drive::Kind::diskImage},
        {"My Photos", "A1B2", Drive::Kind::external},
        {"photos2", "path:/media/ann/photos2", Drive::Kind::external},
        {"plain", "C0FFEE", Drive::Kind::readOnly},
        {"share", "path:/mnt/share", Drive::Kind::network},
    };
    EXPECT_EQ(seen, expected);
}

TEST(LinuxVolumeSystemTest, theHomesFileSystemIsTheStartupDisksDataVolume)
{
    // The fixture's home lies in this test's own folder, on whatever file
    // system holds it; the mount table names that folder's real mount id,
    // and a device no file of it reports, as a btrfs subvolume's files do.
    const DeviceFixture devices;
    const auto folder = platform::followedEntryMount(devices.dir.path().string());
    ASSERT_TRUE(folder && folder->mountID);
    const std::string mountInfo = fmt::format("{} 1 0:999 / {} rw - btrfs /dev/home rw\n",
                                              *folder->mountID, devices.dir.path().string());
    const fs::path table = devices.dir.writeFile("home-mountinfo", mountInfo);
    const std::string file = table.string();
    const LinuxVolumeSystem volumes({.mountInfo = table.string(),
                                     .home = devices.dir.path().string(),
                                     .devices = devices.roots});
    EXPECT_EQ(volumes.volumeHolding(file), devices.dir.path().string());
    EXPECT_EQ(volumes.values(devices.dir.path().string())->isRootFileSystem, true);
    auto cache = std::make_shared<DriveFinder::KindCache>(std::make_shared<SystemClock>(),
                                                          [] { return std::set<std::string>{}; });
    const DriveFinder finder(std::make_shared<LinuxVolumeSystem>(volumes), {}, cache);
    EXPECT_EQ(finder.kind(file), std::nullopt);
    EXPECT_TRUE(finder.drives().empty());
}

TEST(LinuxVolumeSystemTest, onlyTheSystemsOwnPlacesAreHiddenNotPlacesThatShareTheirNames)
{
    const DeviceFixture devices;
    std::string table;
    const char* const places[] = {"/boot",
                                  "/boot/efi",
                                  "/bootleg",
                                  "/run/media",
                                  "/run/media/ann/x",
                                  "/runner",
                                  "/run/user/1000/doc",
                                  "/snapshots",
                                  "/devices",
                                  "/sys/x",
                                  "/system",
                                  "/dev/shm"};
    int id = 40;
    for (const char* place : places) {
        table += fmt::format("{} 22 0:{} / {} rw - ext4 /dev/sdb1 rw\n", id, id, place);
        ++id;
    }
    const fs::path mountInfo = devices.dir.writeFile("places", table);
    const LinuxVolumeSystem volumes(
        {.mountInfo = mountInfo.string(),
         .home = "/home/ann",
         .devices = devices.roots,
         .capacity = [](const std::string&) -> std::expected<platform::FileSystemCapacity, int> {
             return std::unexpected(EIO);
         }});
    const auto mounted = volumes.mountedVolumes();
    ASSERT_TRUE(mounted);
    std::vector<std::string> listed;
    for (const MountedVolume& volume : *mounted) {
        listed.push_back(volume.path);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"/bootleg", "/run/media/ann/x", "/runner",
                                                "/snapshots", "/devices", "/system"}));
}

TEST(LinuxVolumeSystemTest, anNvmeDiskBehindAnExternalPortIsNotInternal)
{
    DeviceFixture devices;
    // 259:5 nvme1n1p1, on an NVMe disk in a USB4 enclosure: the disk says it
    // is not removable and udev names its bus NVMe; the PCI device on the way
    // sits behind an external-facing port.
    const std::string bridge = "devices/pci0/0000:00:07.0/0000:05:00.0";
    devices.addDevice("259:5", bridge + "/nvme/nvme1/nvme1n1/nvme1n1p1", true, "0");
    devices.dir.writeFile("sys/" + bridge + "/removable", "removable\n");
    devices.dir.writeFile("udev/b259:5", "E:ID_BUS=nvme\nE:ID_FS_UUID=FAST\n");
    const fs::path mountInfo = devices.dir.writeFile(
        "nvme", "22 1 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
                "40 22 259:5 / /media/ann/Fast rw - ext4 /dev/nvme1n1p1 rw\n");
    const LinuxVolumeSystem volumes(
        {.mountInfo = mountInfo.string(), .home = "/home/ann", .devices = devices.roots});
    EXPECT_EQ(volumes.values("/media/ann/Fast")->isInternal, false);
    EXPECT_EQ(volumes.values("/")->isInternal, true) << "the NVMe disk inside the machine";
}

// The kind of a drive is decided once per file system: a second file of the
// same device is answered from the cache without reading the mount table
// again, and no decision asks for a capacity (which waits on a network share
// that does not answer).
TEST(LinuxVolumeSystemTest, theKindOfADriveIsDecidedOncePerDeviceWithoutCapacities)
{
    const DeviceFixture devices;
    struct stat status {};
    ASSERT_EQ(::stat(devices.dir.path().c_str(), &status), 0);
    const fs::path table = devices.dir.writeFile(
        "drive-mountinfo",
        fmt::format("22 1 0:1 / / rw - ext4 /dev/root rw\n"
                    "40 22 {}:{} / {} rw - ext4 /dev/stick rw\n",
                    major(status.st_dev), minor(status.st_dev), devices.dir.path().string()));
    const std::string first = devices.dir.writeFile("photos/a.jpg", "a").string();
    const std::string second = devices.dir.writeFile("photos/b.jpg", "b").string();
    int capacityQuestions = 0;
    const auto volumes = std::make_shared<LinuxVolumeSystem>(LinuxVolumeSystem::Sources{
        .mountInfo = table.string(),
        .home = "/nonexistent-home",
        .devices = devices.roots,
        .capacity = [&](const std::string&) -> std::expected<platform::FileSystemCapacity, int> {
            ++capacityQuestions;
            return platform::FileSystemCapacity{2'000, 500};
        }});
    auto cache = std::make_shared<DriveFinder::KindCache>(std::make_shared<SystemClock>(),
                                                          [] { return std::set<std::string>{}; });
    const DriveFinder finder(volumes, {}, cache);

    EXPECT_EQ(finder.kind(first), Drive::Kind::external);
    // Were the table read again, nothing would hold the second file.
    devices.dir.writeFile("drive-mountinfo", "");
    EXPECT_EQ(finder.kind(second), Drive::Kind::external);
    EXPECT_EQ(finder.kind(first), Drive::Kind::external);
    EXPECT_EQ(capacityQuestions, 0);

    finder.clearCaches();
    EXPECT_EQ(finder.kind(second), std::nullopt) << "decided again from the emptied table";
}

TEST(LinuxVolumeSystemTest, onThisMachineNoSystemVolumeIsADrive)
{
    const DriveFinder finder = DriveFinder::standard();
    for (const Drive& drive : finder.drives()) {
        SCOPED_TRACE(drive.mountPath);
        EXPECT_NE(drive.mountPath, "/");
        EXPECT_FALSE(drive.mountPath.starts_with("/proc"));
        EXPECT_FALSE(drive.mountPath.starts_with("/sys"));
        EXPECT_FALSE(drive.mountPath.starts_with("/boot"));
        EXPECT_FALSE(drive.id.empty());
        EXPECT_GE(drive.totalBytes, 0);
    }
    EXPECT_EQ(finder.kind("/etc/os-release"), std::nullopt) << "a file of the startup disk";
    const LinuxVolumeSystem volumes;
    const auto root = volumes.values("/");
    ASSERT_TRUE(root) << "this machine's mount table lists its root";
    EXPECT_EQ(root->isRootFileSystem, true);
    EXPECT_GT(root->totalBytes.value_or(0), 0);
}

// Attaches `image` to a free loop device and mounts it at `folder` as
// `type`. The kernel detaches the device once it is unmounted (also when the
// test dies): it is attached with auto-clear and its descriptor is held until
// mounted. `device`, when given, gets the loop device's path.
bool mountImage(const std::string& image, const std::string& folder, std::string* device = nullptr,
                const char* type = "ext2")
{
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) {
        return false;
    }
    const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
    ::close(control);
    if (number < 0) {
        return false;
    }
    const std::string loopDevice = "/dev/loop" + std::to_string(number);
    if (device) {
        *device = loopDevice;
    }
    const int loop = ::open(loopDevice.c_str(), O_RDWR | O_CLOEXEC);
    const int file = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    loop_config config{};
    config.fd = static_cast<__u32>(file);
    config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
    const bool mounted = loop >= 0 && file >= 0 && ::ioctl(loop, LOOP_CONFIGURE, &config) == 0 &&
                         ::mount(loopDevice.c_str(), folder.c_str(), type, 0, nullptr) == 0;
    for (const int descriptor : {file, loop}) {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
    return mounted;
}

// Makes a file system in a fresh image file of `bytes` with `maker` (its
// path first, the image last).
bool makeImage(const std::string& image, std::uintmax_t bytes, std::vector<std::string> maker)
{
    std::ofstream(image).close();
    fs::resize_file(image, bytes);
    maker.push_back(image);
    std::vector<char*> arguments;
    for (std::string& argument : maker) {
        arguments.push_back(argument.data());
    }
    arguments.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(arguments.front(), arguments.data());
        ::_exit(127);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

bool makeExt2Image(const std::string& image)
{
    return makeImage(image, 4 << 20, {"/usr/sbin/mke2fs", "-q", "-F", "-t", "ext2"});
}

bool makeBtrfsImage(const std::string& image)
{
    return makeImage(image, 128 << 20, {"/usr/sbin/mkfs.btrfs", "-q", "-f"});
}

TEST(LinuxVolumeSystemTest, aMountedImageIsADiskImageAndAMemoryFileSystemIsNoDrive)
{
    const TempDir dir;
    const std::string image = (dir / "photos.img").string();
    const fs::path imageMount = dir.makeFolder("media/image");
    const fs::path memoryMount = dir.makeFolder("media/memory");
    if (!fs::exists("/usr/sbin/mke2fs") || !makeExt2Image(image)) {
        GTEST_SKIP() << "mke2fs is not available to make a disk image";
    }
    const auto result = testing::runWithPrivateMounts(
        [&] {
            return mountImage(image, imageMount.string()) &&
                   ::mount("tmpfs", memoryMount.c_str(), "tmpfs", 0, "size=1m") == 0;
        },
        [&] {
            const DriveFinder finder = finderOver(LinuxVolumeSystem({.home = "/root"}));
            std::string found;
            for (const Drive& drive : finder.drives()) {
                if (drive.mountPath == imageMount.string()) {
                    found += "image:" + std::string(rawValue(drive.kind)) + ";";
                }
                if (drive.mountPath == memoryMount.string()) {
                    found += "memory;";
                }
            }
            const auto kind = finder.kind((imageMount / "lost+found").string());
            found += "kind:" + (kind ? std::string(rawValue(*kind)) : "none");
            ::umount(imageMount.c_str());
            return found;
        });
    if (!result) {
        GTEST_SKIP() << "no private mount namespace or loop device here (needs root)";
    }
    EXPECT_EQ(*result, "image:diskImage;kind:diskImage");
}

// A disk switched off without being unmounted: the mount table keeps its
// mount, sysfs no longer has the disk (or has it without a medium). It is not
// a connected drive, whatever its file system: a btrfs mount lists a number
// of the kernel's own, and its disk is the one its source names.
TEST(LinuxVolumeSystemTest, aMountWhoseDiskHasGoneIsNoDrive)
{
    DeviceFixture devices;
    // 8:49 was sdd1 and sde1 a disk with a btrfs: both left sysfs; 7:3 is a loop device
    // detached from its image.
    devices.addDevice("7:3", "devices/virtual/block/loop3", false, "0");
    devices.dir.writeFile("sys/devices/virtual/block/loop3/size", "0\n");
    devices.dir.writeFile("sys/devices/pci0/usb1/block/sdb/sdb1/size", "1953523712\n");
    const fs::path mountInfo = devices.dir.writeFile(
        "gone", "22 1 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
                "40 22 8:17 / /media/ann/Photos rw - exfat /dev/sdb1 rw\n"
                "41 22 8:49 / /media/ann/Switched\\040off rw - ext4 /dev/sdd1 rw\n"
                "42 22 7:3 / /media/ann/image rw - ext4 /dev/loop3 rw\n"
                "43 22 0:44 / /media/ann/Archive rw - btrfs /dev/sde1 rw\n"
                "44 22 0:45 / /media/ann/Backup rw - btrfs /dev/sdb1 rw\n"
                "45 22 0:46 / /media/ann/btrfs\\040image rw - btrfs /dev/loop3 rw\n"
                "46 22 0:47 / /media/ann/ram rw - tmpfs tmpfs rw\n");
    const LinuxVolumeSystem volumes(
        {.mountInfo = mountInfo.string(),
         .home = "/home/ann",
         .devices = devices.roots,
         .capacity = [](const std::string&) -> std::expected<platform::FileSystemCapacity, int> {
             return platform::FileSystemCapacity{2'000, 500};
         }});
    const auto mounted = volumes.mountedVolumes();
    ASSERT_TRUE(mounted);
    std::vector<std::string> listed;
    for (const MountedVolume& volume : *mounted) {
        listed.push_back(volume.path);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"/", "/media/ann/Photos", "/media/ann/Backup"}));

    // Without sysfs nothing can be said: every mount stays.
    platform::BlockDeviceRoots noSysfs = devices.roots;
    noSysfs.sys = (devices.dir / "nothing").string();
    EXPECT_FALSE(platform::blockDeviceIsGone(makedev(8, 49), noSysfs));
    platform::MountPoint archive;
    archive.device = makedev(0, 44);
    archive.source = "/dev/sde1";
    EXPECT_TRUE(platform::mountedDiskIsGone(archive, devices.roots));
    EXPECT_FALSE(platform::mountedDiskIsGone(archive, noSysfs));
    // A source outside /dev names no disk, and the kernel's name for a root it
    // mounted itself names no node.
    for (const char* source : {"server:/share", "/dev/root"}) {
        archive.source = source;
        EXPECT_FALSE(platform::mountedDiskIsGone(archive, devices.roots)) << source;
    }
}

// The same on this machine's kernel, on each kind of file system (btrfs lists
// a number of its own for its mount, not its disk's): an image mounted from a
// loop device in a private mount namespace, the mount table read while it is
// mounted; then the mount is detached lazily, the kernel detaches the loop
// device from its image, and the table as it was read (as a switched-off
// disk leaves it) names a mount whose disk has gone.
TEST(LinuxVolumeSystemTest, aLoopDeviceDetachedUnderItsMountIsNoDrive)
{
    struct FileSystem {
        const char* type;
        bool (*make)(const std::string& image);
        const char* maker;
    };
    for (const FileSystem& fileSystem :
         {FileSystem{"ext2", makeExt2Image, "mke2fs (e2fsprogs)"},
          FileSystem{"btrfs", makeBtrfsImage, "mkfs.btrfs (btrfs-progs)"}}) {
        SCOPED_TRACE(fileSystem.type);
        const TempDir dir;
        const std::string image = (dir / "photos.img").string();
        const fs::path imageMount = dir.makeFolder("media/Photos");
        ASSERT_TRUE(fileSystem.make(image)) << fileSystem.maker << " makes the disk image";
        std::string device;
        const fs::path table = dir / "mountinfo";
        const auto result = testing::runWithPrivateMounts(
            [&] { return mountImage(image, imageMount.string(), &device, fileSystem.type); },
            [&] {
                // Read, not copied: the kernel gives its files no size.
                {
                    std::ifstream live("/proc/self/mountinfo");
                    std::ofstream copy(table);
                    copy << live.rdbuf();
                }
                const auto drivesIn = [&](const LinuxVolumeSystem& volumes) {
                    const DriveFinder finder = finderOver(volumes);
                    std::string found;
                    for (const Drive& drive : finder.drives()) {
                        if (drive.mountPath == imageMount.string()) {
                            found += "listed;";
                        }
                    }
                    return found;
                };
                const LinuxVolumeSystem asRead({.mountInfo = table.string(), .home = "/root"});
                std::string seen = "mounted:" + drivesIn(asRead);
                if (::umount2(imageMount.c_str(), MNT_DETACH) != 0) {
                    return seen + " lazy unmount failed";
                }
                // The kernel detaches the loop device once the mount is released.
                const std::string size =
                    "/sys/block/" + fs::path(device).filename().string() + "/size";
                const auto detached = [&] {
                    std::ifstream file(size);
                    std::string text;
                    return std::getline(file, text) && text == "0";
                };
                const auto deadline = std::chrono::steady_clock::now() + testing::patience;
                while (!detached() && std::chrono::steady_clock::now() < deadline) {
                    std::this_thread::yield();
                }
                if (!detached()) {
                    return seen + " not detached";
                }
                return seen + " detached:" + drivesIn(asRead);
            });
        ASSERT_TRUE(result) << "a private mount namespace and a loop device (needs root)";
        EXPECT_EQ(*result, "mounted:listed; detached:");
    }
}

} // namespace
} // namespace korvane::linux_volume_system_test
