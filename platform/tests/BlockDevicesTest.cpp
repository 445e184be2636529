#include "platform/BlockDevices.h"

#include "platform/FolderEntries.h"
#include "platform/RealPath.h"
#include "testing/TempDir.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace korvane::platform::block_devices_test {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A copy of sysfs and udev's database holding one disk, 8:0, whose device
// folder is `folder` below sys/devices, and whose udev entry is `udev`.
struct OneDisk {
    TempDir dir;
    BlockDeviceRoots roots{(dir / "sys").string(), (dir / "udev").string(),
                           (dir / "disk").string()};

    OneDisk(const std::string& folder, const std::string& udev)
    {
        dir.makeFolder("sys/devices/" + folder);
        dir.makeFolder("sys/dev/block");
        fs::create_symlink(dir / "sys/devices" / folder, dir / "sys/dev/block/8:0");
        dir.writeFile("udev/b8:0", udev);
    }

    BlockDeviceFacts facts() const { return blockDeviceFacts(makedev(8, 0), roots); }
};

TEST(BlockDevicesTest, theLabelKeepsTheSpacesUdevReplacesInItsPlainForm)
{
    struct Case {
        const char* name;
        const char* udev;
        std::optional<std::string> label;
    };
    const Case cases[] = {
        {"both forms", "E:ID_FS_LABEL=My_Photos\nE:ID_FS_LABEL_ENC=My\\x20Photos\n", "My Photos"},
        {"encoded first in the file",
         "E:ID_FS_LABEL_ENC=Caf\\xc3\\xa9\\x2fA\nE:ID_FS_LABEL=Caf_A\n", "Caf\xc3\xa9/A"},
        {"only the plain form", "E:ID_FS_LABEL=Backup\n", "Backup"},
        {"empty encoded form", "E:ID_FS_LABEL_ENC=\nE:ID_FS_LABEL=Data\n", "Data"},
        {"neither", "E:ID_FS_UUID=1234\n", std::nullopt},
        // A label holding a NUL or a line break is no label.
        {"an encoded NUL", "E:ID_FS_LABEL_ENC=My\\x00Disk\nE:ID_FS_LABEL=My_Disk\n",
         std::nullopt},
        {"an encoded line break", "E:ID_FS_LABEL_ENC=Disk\\x0aE:ID_FS_UUID=1\n", std::nullopt},
        {"an encoded carriage return", "E:ID_FS_LABEL_ENC=Disk\\x0d\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OneDisk disk("pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda",
                           c.udev);
        EXPECT_EQ(disk.facts().label, c.label);
    }
}

// Damaged forms of an encoded name never decode to one holding a NUL or a
// line break, and a plain name decodes to itself. A fixed number of inputs
// from a fixed seed.
TEST(BlockDevicesTest, noDecodedNameHoldsANulOrALineBreak)
{
    std::mt19937 random(92);
    const std::string alphabet = "\\x0aAdD9 \n\r";
    for (int round = 0; round < 50000; ++round) {
        std::string name;
        const int length = static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) {
            name += random() % 5 == 0 ? '\0' : alphabet[random() % alphabet.size()];
        }
        const auto decoded = decodedUdevName(name);
        if (decoded) {
            EXPECT_EQ(decoded->find_first_of(std::string_view("\0\n\r", 3)), std::string::npos)
                << name;
        }
    }
    EXPECT_EQ(decodedUdevName("Backup\\x20Disk"), "Backup Disk");
    EXPECT_EQ(decodedUdevName("Backup"), "Backup");
    EXPECT_EQ(decodedUdevName("Backup\\x2"), "Backup\\x2");
}

TEST(BlockDevicesTest, aDiskBehindAUsbOrThunderboltLinkIsOnAnExternalLink)
{
    struct Case {
        const char* name;
        std::string folder;
        std::string removableFolder; // a device on the way whose "removable" reads "removable"
        bool external;
    };
    const Case cases[] = {
        {"SATA disk", "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda", "",
         false},
        {"internal NVMe disk", "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1", "",
         false},
        {"USB stick",
         "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb", "", true},
        {"USB hub port", "pci0000:00/0000:00:14.0/usb3/3-2/3-2.4/3-2.4:1.0/host7/block/sdc", "",
         true},
        {"Thunderbolt domain", "pci0000:00/0000:00:0d.2/domain0/0-0/0-1/nvme/nvme1/nvme1n1", "",
         true},
        {"NVMe enclosure on USB4",
         "pci0000:00/0000:00:07.0/0000:04:00.0/0000:05:01.0/0000:06:00.0/nvme/nvme1/nvme1n1",
         "pci0000:00/0000:00:07.0/0000:04:00.0/0000:05:01.0/0000:06:00.0", true},
        {"a fixed port says so", "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1",
         "pci0000:00/0000:00:1d.0/0000:3d:00.0", false},
        {"names that only look alike", "pci0000:00/usbx/1-a/domainz/block/sdd", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OneDisk disk(c.folder, "E:ID_BUS=nvme\n");
        if (!c.removableFolder.empty()) {
            disk.dir.writeFile("sys/devices/" + c.removableFolder + "/removable",
                               c.external ? "removable\n" : "fixed\n");
        }
        EXPECT_EQ(disk.facts().onExternalLink, c.external);
    }

    // The walk stops at sysfs's devices folder: what lies above it (this
    // test's own folder) says nothing.
    const OneDisk disk("pci0000:00/0000:00:17.0/block/sda", "");
    disk.dir.writeFile("sys/removable", "removable\n");
    EXPECT_FALSE(disk.facts().onExternalLink);
}

// This machine's own block devices: a disk whose device path runs through a
// USB bus is on an external link, a loop device is a loop device, and a
// loop or memory device hangs on no external link.
TEST(BlockDevicesTest, thisMachinesDevicesAreJudgedByTheirDevicePaths)
{
    const auto names = folderEntryNames("/sys/dev/block");
    ASSERT_TRUE(names) << "this machine has sysfs";
    for (const std::string& name : *names) {
        SCOPED_TRACE(name);
        const auto folder = realPath("/sys/dev/block/" + name);
        unsigned major = 0;
        unsigned minor = 0;
        if (!folder || std::sscanf(name.c_str(), "%u:%u", &major, &minor) != 2) {
            continue;
        }
        const BlockDeviceFacts facts = blockDeviceFacts(makedev(major, minor));
        struct stat status {};
        EXPECT_EQ(facts.isLoop, ::stat((*folder + "/loop").c_str(), &status) == 0);
        if (folder->find("/usb") != std::string::npos) {
            EXPECT_TRUE(facts.onExternalLink);
        }
        if (folder->starts_with("/sys/devices/virtual/block/loop") ||
            folder->starts_with("/sys/devices/virtual/block/zram")) {
            EXPECT_FALSE(facts.onExternalLink);
        }
    }
}

} // namespace
} // namespace korvane::platform::block_devices_test
