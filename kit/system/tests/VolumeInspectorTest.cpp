/*
 * Tests how VolumeInspector finds the mount a path lies on, names its volume and reports its
 * capacity, and how it reads macOS volume listings. Most tests pass a Sources value that points
 * the inspector at a written mount table, a label folder and a capacity function; the live tests
 * use its defaults and check relations instead of fixed numbers. Two tests build a real btrfs home
 * inside private mounts, collect what they see in one string and compare that string outside. The
 * listing tests feed property lists, put together by small string helpers, to the static
 * startupVolumes.
 */
#include "system/VolumeInspector.h"

#include "platform/BlockDevices.h"
#include "platform/EntryMount.h"
#include "platform/FolderEntries.h"
#include "platform/MountTable.h"
#include "platform/RealPath.h"
#include "platform/testing/FakeToolRunner.h"
#include "system/ReadOnlyTool.h"
#include "testing/ChildProcess.h"
#include "testing/LabelledBtrfsHome.h"
#include "testing/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace korvane::volume_inspector_test {
namespace {

namespace fs = std::filesystem;
using platform::FakeToolRunner;

// A mount table and label folder where the test's temporary folder is a file
// system mounted from <dir>/dev/sda1 with the label "My Disk", and "/" is
// mounted from /dev/root. The folder's mount is listed with its mount id and
// a device number of its own, as btrfs lists its mounts (its paths report
// their subvolume's); the folder's own device number is listed later for
// another mount, which a guess by device number would take.
//
//   <dir>/dev/sda1                      the "device"
//   <dir>/by-label/My\x20Disk -> ../dev/sda1
//   <dir>/mountinfo
struct VolumeFixture {
    testing::TempDir dir;
    std::string device = dir.writeFile("dev/sda1").string();

    VolumeFixture()
    {
        // The real mount id of the temporary folder has to appear in the written table, since the
        // inspector will ask the kernel for the same id and look it up there.
        const auto folder = platform::entryMount(AT_FDCWD, dir.path().string());
        EXPECT_TRUE(folder && folder->mountID) << "the kernel gives no mount ids";
        // A failed expectation does not leave the constructor, so an id is still needed to write
        // the table; 1 merely lets the set-up finish.
        const std::uint64_t id = folder ? folder->mountID.value_or(1) : 1;
        // Gives the other rows ids near the real one but distinct from it: if the folder's id is
        // 30, the rows are 31, 32, 30 and 33.
        const auto listed = [&](std::uint64_t offset) { return std::to_string(id + offset); };
        const std::string majorMinor = folder ? std::to_string(major(folder->device)) + ":" +
                                                    std::to_string(minor(folder->device))
                                              : "0:0";
        // Each wrong way of choosing a mount gives a recognisable answer. Going by path would end
        // at "/" and report ext4, since "/some place" does not contain the folder; going by device
        // number would report ext2; the mount id alone leads to xfs. The unparsable row must be
        // skipped without losing those after it, and the rows carry differing optional fields
        // before the " - ".
        dir.writeFile("mountinfo", listed(1) + " 1 0:1 / / rw - rootfs rootfs rw\n" +
                                       "malformed line\n" + listed(2) + " " + listed(1) +
                                       " 259:2 / / rw,relatime shared:1 - ext4 /dev/root rw\n" +
                                       std::to_string(id) + " " + listed(2) +
                                       " 0:4000 / /some\\040place rw master:3 - xfs " + device +
                                       " rw\n" + listed(3) + " " + listed(2) + " " + majorMinor +
                                       " / /elsewhere rw - ext2 /dev/other rw\n");
        dir.makeFolder("by-label");
        // The doubled backslash puts a literal \x20 into the link's name, udev's escape for a
        // space. The relative target resolves from by-label to the written dev/sda1.
        fs::create_symlink("../dev/sda1", dir / "by-label/My\\x20Disk");
        // Its target is not created, so the label lookup also meets a link that leads nowhere and
        // must still find "My Disk".
        fs::create_symlink("../dev/other", dir / "by-label/Other");
    }

    // The capacity function stands in for measuring the file system. Left empty, it is of no
    // concern to tests that read just the mount table or labels; the btrfs tests also leave it
    // empty and still expect stats to succeed.
    VolumeInspector::Sources
    sources(std::function<std::expected<VolumeInspector::Capacity, int>(const std::string&)>
                capacity = {}) const
    {
        return {(dir / "mountinfo").string(), (dir / "by-label").string(), std::move(capacity)};
    }
};

TEST(VolumeInspectorTest, statsOfAPathNameAndFormatFromItsMount)
{
    const VolumeFixture fixture;
    const VolumeInspector inspector(fixture.sources([](const std::string&) {
        return VolumeInspector::Capacity{1'000'000, 250'000, 50'000};
    }));
    const auto stats = inspector.stats(fixture.dir.path().string());
    ASSERT_TRUE(stats) << stats.error().description();
    // The figures are total, available and reserved. Available space is repeated in the important
    // and opportunistic fields, and used space is what remains after both: 1,000,000 - 250,000 -
    // 50,000 = 700,000.
    VolumeStats expected{"My Disk", 1'000'000, 250'000, 250'000, 250'000, "xfs", 50'000};
    expected.reservedForRoot = false; // the capacity says whom they are kept for
    EXPECT_EQ(*stats, expected);
    // The blocks not available are neither used nor free to the user.
    EXPECT_EQ(stats->usedBytes(), 700'000);
}

TEST(VolumeInspectorTest, capacitiesTheVolumeCannotBackAreErrors)
{
    const VolumeFixture fixture;
    // Builds an inspector whose capacity function returns the given value or errno for whatever
    // path it is asked about. The lambda captures by copy, so the function does not depend on the
    // parameter's lifetime.
    const auto statsWith = [&](std::expected<VolumeInspector::Capacity, int> capacity) {
        return VolumeInspector(fixture.sources([=](const std::string&) { return capacity; }))
            .stats(fixture.dir.path().string());
    };
    // A total of zero or less is reported as unavailable, without an errno, whereas a failed
    // measurement keeps its errno so that the caller can tell EACCES from other failures.
    EXPECT_EQ(statsWith(VolumeInspector::Capacity{0, 0}).error(),
              (VolumeError{VolumeError::Kind::unavailable}));
    EXPECT_EQ(statsWith(VolumeInspector::Capacity{-1, 0}).error().kind,
              VolumeError::Kind::unavailable);
    EXPECT_EQ(statsWith(std::unexpected(EACCES)).error(),
              (VolumeError{VolumeError::Kind::systemError, EACCES}));
    // Less than nothing available reads as nothing.
    EXPECT_EQ(statsWith(VolumeInspector::Capacity{10, -3})->availableBytes, 0);
    EXPECT_FALSE((VolumeError{VolumeError::Kind::systemError, EACCES}.description().empty()));
}

TEST(VolumeInspectorTest, withoutALabelTheVolumeIsTheStartupDisk)
{
    testing::TempDir dir;
    // The one row is the root mount and the label folder is not created. The two methods then
    // differ on purpose: stats must always have a name and falls back to "Startup Disk", while
    // volumeLabel reports that there is none.
    dir.writeFile("mountinfo", "25 22 259:2 / / rw - ext4 /dev/root rw\n");
    const VolumeInspector inspector(
        {(dir / "mountinfo").string(), (dir / "no-labels").string(), [](const std::string&) {
             return VolumeInspector::Capacity{100, 40};
         }});
    const auto stats = inspector.stats(dir.path().string());
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->name, "Startup Disk");
    EXPECT_EQ(inspector.volumeLabel(dir.path().string()), std::nullopt);
}

TEST(VolumeInspectorTest, liveStatsOfTheTemporaryFolder)
{
    testing::TempDir dir;
    const auto stats = VolumeInspector().stats(dir.path().string());
    ASSERT_TRUE(stats) << stats.error().description();
    EXPECT_GT(stats->totalBytes, 0);
    EXPECT_LE(stats->availableBytes, stats->totalBytes);
    EXPECT_EQ(stats->importantAvailableBytes, stats->availableBytes);
    EXPECT_FALSE(stats->name.empty());
    EXPECT_TRUE(stats->formatDescription.has_value());
    ASSERT_TRUE(stats->reservedBytes);
    // Reserved space lies outside the available space, so the two together still have to fit into
    // the total.
    EXPECT_LE(stats->availableBytes + *stats->reservedBytes, stats->totalBytes);

    // A path that does not exist is an error with its errno; the inspector does not answer for the
    // parent folder instead.
    const auto missing = VolumeInspector().stats((dir / "missing").string());
    EXPECT_EQ(missing.error(), (VolumeError{VolumeError::Kind::systemError, ENOENT}));
}

// A home on a labelled btrfs (testing/LabelledBtrfsHome.h): its folders, a
// nested subvolume's among them, report device numbers no mount of the table
// has, and all lie on the labelled btrfs volume; so does the bind of one of
// its folders inside it, while the tmpfs mounted in it is a volume of its own.
TEST(VolumeInspectorTest, aPathOnBtrfsIsOnTheLabelledVolumeItsMountIDNames)
{
    const testing::TempDir dir;
    const std::string home = (dir / "home").string();
    const std::string labels = (dir / "labels").string();
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            // The set-up counts as successful when the helper returns an empty string.
            return testing::makeLabelledBtrfsHome((dir / "disk.img").string(), home, labels)
                .empty();
        },
        [&] {
            const auto table = platform::readMountTable();
            const auto subvolume = platform::entryMount(AT_FDCWD, home + "/Projects/app");
            if (!table || !subvolume) {
                return std::string("could not read the table or the subvolume");
            }
            // Confirms the condition that gives the test its point: if a mount did carry the
            // subvolume's device number, finding the volume by that number would pass as well.
            std::string out = std::ranges::any_of(*table,
                                                  [&](const platform::MountPoint& mount) {
                                                      return mount.device == subvolume->device;
                                                  })
                                  ? "a mount has the subvolume's device;"
                                  : "no mount has the subvolume's device;";
            const VolumeInspector inspector({std::string(platform::mountTablePath), labels, {}});
            // The empty place is the home itself. /Projects/app is the nested subvolume and
            // /Scratch the tmpfs, which has no label and therefore gets the fallback name even
            // though it is mounted inside the labelled volume.
            for (const std::string place : {"", "/Documents/report", "/Projects", "/Projects/app",
                                            "/Shared", "/Scratch", "/Scratch/notes"}) {
                const auto stats = inspector.stats(home + place);
                out += "\n" + place + ": " +
                       (stats ? stats->name + ", " + stats->formatDescription.value_or("no format")
                              : stats.error().description());
            }
            out += "\nlabel of the home: " + inspector.volumeLabel(home).value_or("none");
            return out;
        });
    // An empty result means the environment could not provide the mounts, which is kept apart from
    // a wrong answer by the inspector.
    ASSERT_TRUE(seen) << "no private mount namespace or loop device here";
    EXPECT_EQ(*seen, "no mount has the subvolume's device;"
                     "\n: Korvane Home, btrfs"
                     "\n/Documents/report: Korvane Home, btrfs"
                     "\n/Projects: Korvane Home, btrfs"
                     "\n/Projects/app: Korvane Home, btrfs"
                     "\n/Shared: Korvane Home, btrfs"
                     "\n/Scratch: Startup Disk, tmpfs"
                     "\n/Scratch/notes: Startup Disk, tmpfs"
                     "\nlabel of the home: Korvane Home");
}

// The same home where udev has written its database but made no links (no
// /dev/disk/by-label): the mount table lists the btrfs mount with a device
// number of the kernel's own, so its label is read from udev's record of the
// block device the mount's source names (the loop device).
TEST(VolumeInspectorTest, aBtrfsLabelIsReadFromUdevsRecordOfTheDeviceItsSourceNames)
{
    const testing::TempDir dir;
    const std::string home = (dir / "home").string();
    const std::string labels = (dir / "labels").string();
    // An empty folder used three times: as the label folder without links, in the device sources,
    // and as a udev database without records for the counter-check.
    const std::string noLinks = dir.makeFolder("no-links").string();
    const std::string udev = dir.makeFolder("udev").string();
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            return testing::makeLabelledBtrfsHome((dir / "disk.img").string(), home, labels)
                .empty();
        },
        [&] {
            const auto table = platform::readMountTable();
            const auto mount = table ? platform::mountHolding(home, *table)
                                     : std::expected<std::optional<platform::MountPoint>, int>();
            struct stat source {};
            // The checks run from the outside in: the table was read, the lookup succeeded, a
            // mount was found, and its source can be examined. The order matters because each step
            // dereferences the one before.
            if (!table || !mount || !*mount || ::stat((*mount)->source.c_str(), &source) != 0) {
                return std::string("could not find the home's mount and its device");
            }
            // udev names a block device's record after its number, so a device 7:0 has the record
            // "b7:0". st_rdev is the number of the device node itself; st_dev would be that of the
            // file system holding the node.
            const std::string record = udev + "/b" + std::to_string(major(source.st_rdev)) + ":" +
                                       std::to_string(minor(source.st_rdev));
            std::FILE* file = std::fopen(record.c_str(), "w");
            if (file == nullptr) {
                return std::string("could not write udev's record");
            }
            // ID_FS_LABEL has an underscore where the label has a space, so "Korvane Home" can
            // come only from one of the escaped forms, after \x20 has been decoded.
            std::fputs("S:disk/by-label/Korvane\\x20Home\nE:ID_FS_TYPE=btrfs\n"
                       "E:ID_FS_LABEL=Korvane_Home\nE:ID_FS_LABEL_ENC=Korvane\\x20Home\n",
                       file);
            std::fclose(file);
            const std::string number = std::to_string(major((*mount)->device)) + ":" +
                                       std::to_string(minor((*mount)->device));
            VolumeInspector::Sources sources{std::string(platform::mountTablePath), noLinks, {}};
            // Reads the real /sys but takes the udev database from the test's folder, so the
            // machine's own records cannot supply the label.
            sources.devices = {"/sys", udev, noLinks};
            const auto stats = VolumeInspector(sources).stats(home + "/Documents");
            // Differs from sources in the udev folder alone. That volumeLabel then finds nothing
            // shows that the written record was where the label came from.
            VolumeInspector::Sources withoutRecord = sources;
            withoutRecord.devices.udevData = noLinks;
            return "mount " + number + ": " + (stats ? stats->name : stats.error().description()) +
                   "; without udev: " +
                   VolumeInspector(withoutRecord).volumeLabel(home).value_or("none");
        });
    ASSERT_TRUE(seen) << "no private mount namespace or loop device here";
    // Major number 0 is what the kernel gives file systems without a block device number of their
    // own, so the mount's number could not have led to the record. The minor number varies from
    // run to run, hence the separate checks of start and end.
    EXPECT_TRUE(seen->starts_with("mount 0:")) << *seen;
    EXPECT_TRUE(seen->ends_with(": Korvane Home; without udev: none")) << *seen;
}

// On this machine: the volume of the working folder and of the home folder
// is the mount the table lists with the mount id the kernel gives for it.
// Its format is that mount's type; its name is a label udev links to what
// the mount is mounted from, or "Startup Disk" where there is none.
TEST(VolumeInspectorTest, liveVolumeOfThisProcesssFoldersIsTheMountOfTheirMountID)
{
    const auto table = platform::readMountTable();
    ASSERT_TRUE(table);
    const char* home = std::getenv("HOME");
    const std::string labelsFolder = "/dev/disk/by-label";
    // Without HOME the root folder takes its place, which keeps the path valid.
    for (const std::string& path : {fs::current_path().string(), std::string(home ? home : "/")}) {
        SCOPED_TRACE(path);
        struct statx status {};
        ASSERT_EQ(::statx(AT_FDCWD, path.c_str(), 0, STATX_MNT_ID, &status), 0);
        // stx_mask tells which fields the kernel filled in; without this bit stx_mnt_id means
        // nothing and the search below would compare against it regardless.
        ASSERT_NE(status.stx_mask & STATX_MNT_ID, 0u) << "the kernel gives no mount id";
        const auto mount = std::ranges::find(*table, std::uint64_t(status.stx_mnt_id),
                                             &platform::MountPoint::mountID);
        ASSERT_NE(mount, table->end());

        const auto stats = VolumeInspector().stats(path);
        ASSERT_TRUE(stats) << stats.error().description();
        EXPECT_EQ(stats->formatDescription, mount->fileSystemType);

        std::vector<std::string> labels;
        const auto source = platform::realPath(mount->source);
        // Works out the acceptable labels separately from the inspector. A machine without the
        // label folder yields an empty list, which leads to the fallback name below.
        for (const std::string& name :
             platform::folderEntryNames(labelsFolder).value_or(std::vector<std::string>{})) {
            const std::string link = labelsFolder + "/" + name;
            struct stat device {};
            const bool isTheMountsDevice = ::stat(link.c_str(), &device) == 0 &&
                                           S_ISBLK(device.st_mode) &&
                                           device.st_rdev == mount->device;
            // A link matches by device number or by resolving to the same path; the second is
            // needed for btrfs, whose mounts do not carry the block device's number. The test of
            // source stops a mount source that has no path, such as tmpfs, from matching a link
            // that fails to resolve in the same way.
            if (isTheMountsDevice || (source && platform::realPath(link) == source)) {
                labels.push_back(platform::decodedUdevName(name).value_or(name));
            }
        }
        if (labels.empty()) {
            EXPECT_EQ(stats->name, VolumeInspector::startupDiskName());
        } else {
            // Several links may lead to the same device, so membership is checked rather than one
            // particular label.
            EXPECT_NE(std::ranges::find(labels, stats->name), labels.end()) << stats->name;
        }
    }
}

TEST(VolumeInspectorTest, startupDeviceIsTheSourceOfTheLastRootMount)
{
    const VolumeFixture fixture;
    // The table has two mounts at "/", first rootfs and then /dev/root; the later one covers the
    // earlier.
    EXPECT_EQ(VolumeInspector(fixture.sources()).startupDevice(), "/dev/root");

    testing::TempDir dir;
    EXPECT_EQ(VolumeInspector({(dir / "missing").string(), "", {}}).startupDevice(), std::nullopt);
    // A table that can be read but lists no mount at "/" gives no device; the row for /home must
    // not be taken in its place.
    dir.writeFile("mountinfo", "40 25 8:1 / /home rw - ext4 /dev/sda1 rw\n");
    EXPECT_EQ(VolumeInspector({(dir / "mountinfo").string(), "", {}}).startupDevice(),
              std::nullopt);
}

// One volume of a container listing.
std::string volume(std::string_view roles, std::string_view capacity)
{
    return "<dict><key>Roles</key>" + std::string(roles) + "<key>Name</key><string>V</string>" +
           std::string(capacity) + "</dict>";
}

std::string bytes(std::int64_t value)
{
    return "<key>CapacityInUse</key><integer>" + std::to_string(value) + "</integer>";
}

std::string apfsList(std::string_view containers)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
           "<key>Containers</key><array>" +
           std::string(containers) + "</array></dict></plist>";
}

std::string container(std::string_view reference, std::string_view volumes)
{
    return "<dict><key>ContainerReference</key><string>" + std::string(reference) +
           "</string><key>Volumes</key><array>" + std::string(volumes) + "</array></dict>";
}

TEST(VolumeInspectorTest, startupVolumesSumTheContainersRoles)
{
    const std::string system = "<array><string>System</string></array>";
    const std::string list = apfsList(
        container("disk1", volume(system, bytes(999))) +
        "<dict><key>ContainerReference</key><integer>3</integer></dict>" +
        container(
            "disk3",
            volume(system, bytes(10'000'000'000)) +
                volume("<array><string>Recovery</string></array>", bytes(1'000)) +
                volume("<array><string>Preboot</string><string>Update</string></array>",
                       bytes(7'000)) +
                volume("<array><string>VM</string><string>Recovery</string></array>", bytes(20)) +
                volume("<array><string>Data</string></array>", bytes(500'000)) +
                volume("<array><string>Update</string></array>",
                       "<key>CapacityInUse</key><string>12</string>") +
                volume("<array><string>Preboot</string><integer>1</integer></array>", bytes(77)) +
                volume("<string>System</string>", bytes(55))));
    // The device is cut down to its disk, so disk3s1s1 selects disk3. The first total is
    // 10,000,000,000 for System, 1,000 for Recovery and 20 for VM with Recovery. That last volume
    // also counts in the third total, while 7,000 for Preboot with Update enters the second total
    // once, not once per role. Data, the text capacity and the two malformed role values add
    // nothing.
    EXPECT_EQ(VolumeInspector::startupVolumes(list, "/dev/disk3s1s1"),
              (StartupVolumes{10'000'001'020, 7'000, 20}));
    EXPECT_EQ(VolumeInspector::startupVolumes(list, "disk1"), (StartupVolumes{999, 0, 0}));
}

TEST(VolumeInspectorTest, startupVolumesOfListingsThatDoNotFit)
{
    const std::string volumesWithoutRoles =
        container("disk3", "<dict><key>CapacityInUse</key><integer>5</integer></dict>");
    struct Case {
        std::string_view name;
        std::string list;
        std::string device;
        std::optional<StartupVolumes> expected;
    };
    // A container without roles is still an answer, with zeros, whereas nullopt means the listing
    // or device could not be used. An entry that is no dictionary rejects the listing even though
    // disk3 was matched before it; the preceding test shows that a dictionary with a non-text
    // reference is merely passed over.
    const Case cases[] = {
        {"no roles anywhere", apfsList(volumesWithoutRoles), "/dev/disk3s1", StartupVolumes{}},
        {"device without a disk", apfsList(volumesWithoutRoles), "/dev/nvme0n1p2", std::nullopt},
        {"disk without digits", apfsList(volumesWithoutRoles), "/dev/disks1", std::nullopt},
        {"no matching container", apfsList(volumesWithoutRoles), "disk4", std::nullopt},
        {"containers not a list", "<plist><dict><key>Containers</key><dict/></dict></plist>",
         "disk3", std::nullopt},
        {"a container not a dictionary", apfsList(volumesWithoutRoles + "<string>x</string>"),
         "disk3", std::nullopt},
        {"volumes missing",
         apfsList("<dict><key>ContainerReference</key><string>disk3</string></dict>"), "disk3",
         std::nullopt},
        {"top level a list", "<plist><array/></plist>", "disk3", std::nullopt},
        {"not a property list", "disk3", "disk3", std::nullopt},
        {"empty", "", "disk3", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VolumeInspector::startupVolumes(c.list, c.device), c.expected);
    }
}

TEST(VolumeInspectorTest, capacitiesOutOfRangeCountNothing)
{
    const std::string system = "<array><string>System</string></array>";
    const auto sum = [&](std::string_view capacity) {
        return VolumeInspector::startupVolumes(
                   apfsList(container("disk3", volume(system, capacity))), "disk3")
            ->macOSBytes;
    };
    // Fractions are cut off, not rounded. A single value that is negative or beyond 64 bits counts
    // as 0, unlike a sum of valid values, which stops at INT64_MAX.
    EXPECT_EQ(sum("<key>CapacityInUse</key><real>12.9</real>"), 12);
    EXPECT_EQ(sum("<key>CapacityInUse</key><real>-4</real>"), 0);
    EXPECT_EQ(sum("<key>CapacityInUse</key><real>1e300</real>"), 0);
    EXPECT_EQ(sum("<key>CapacityInUse</key><integer>-4</integer>"), 0);
    // Two volumes near the limit saturate instead of wrapping.
    const std::string huge = bytes(INT64_MAX - 1);
    EXPECT_EQ(
        VolumeInspector::startupVolumes(
            apfsList(container("disk3", volume(system, huge) + volume(system, huge))), "disk3")
            ->macOSBytes,
        INT64_MAX);
}

TEST(VolumeInspectorTest, dataVolumeNameFromTheToolElseTheLabel)
{
    const VolumeFixture fixture;
    const VolumeInspector inspector(fixture.sources());
    const auto info = ReadOnlyTool::diskutilDataVolumeInfo();
    const auto nameList = [](std::string_view name) {
        return "<plist><dict><key>VolumeName</key><string>" + std::string(name) +
               "</string></dict></plist>";
    };

    FakeToolRunner tools;
    // The fake answers for this exact invocation, so the test also depends on the inspector asking
    // through diskutilDataVolumeInfo.
    tools.setResult(info, FakeToolRunner::exited(0, nameList("Macintosh HD - Data")));
    EXPECT_EQ(inspector.dataVolumeName(tools), "Macintosh HD - Data");
    ASSERT_EQ(tools.calls().size(), 1u);
    EXPECT_GT(tools.calls()[0].timeoutSeconds, 0);

    // Each failure falls back to the folder's label, which this system lacks.
    for (const FakeToolRunner::Result& result :
         {FakeToolRunner::Result(FakeToolRunner::exited(0, nameList(""))),
          FakeToolRunner::Result(FakeToolRunner::exited(1, nameList("X"))),
          FakeToolRunner::Result(FakeToolRunner::exited(0, "not a list")),
          FakeToolRunner::Result(std::unexpected(FakeToolRunner::missing()))}) {
        // The cases are an empty name, a failing exit status with an otherwise good listing,
        // output that cannot be parsed, and a tool that could not be started. The second shows
        // that output is not used once the exit status reports failure.
        tools.setResult(info, result);
        EXPECT_EQ(inspector.dataVolumeName(tools), std::nullopt);
    }
}

} // namespace
} // namespace korvane::volume_inspector_test
