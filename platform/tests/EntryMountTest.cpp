#include "platform/EntryMount.h"

#include "testing/ChildProcess.h"
#include "testing/LabelledBtrfsHome.h"
#include "testing/TempDir.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane::platform {
namespace {

// The mount of a path is the one the table lists with the path's mount id,
// whatever device numbers the table gives: here the path's own mount is
// listed with another device (as btrfs lists its mounts) and a later entry
// has the path's device number. Without a mount id, or with one the table
// does not list, there is no mount: a device number would only guess.
TEST(EntryMountTest, theMountOfAnEntryIsTheOneListedWithItsMountID)
{
    const testing::TempDir dir;
    const std::string folder = dir.makeFolder("folder").string();
    const auto entry = entryMount(AT_FDCWD, folder);
    ASSERT_TRUE(entry && entry->mountID) << "the kernel gives no mount ids";
    const std::uint32_t id = static_cast<std::uint32_t>(*entry->mountID);

    MountPoint own{"/", "btrfs", 0x1234, "/dev/sda2", "/@", false, id, id};
    MountPoint sameDevice{"/elsewhere", "ext4", entry->device, "/dev/sdb1", "/", false, id + 1, id};
    const std::vector<MountPoint> table{own, sameDevice};

    const auto held = mountHolding(folder, table);
    ASSERT_TRUE(held) << "errno " << held.error();
    EXPECT_EQ(*held, own);
    EXPECT_EQ(mountOf(*entry, table), &table[0]);

    EntryMount withoutID = *entry;
    withoutID.mountID.reset();
    EXPECT_EQ(mountOf(withoutID, table), nullptr);
    EXPECT_EQ(mountOf(*entry, std::vector<MountPoint>{sameDevice}), nullptr);
    EXPECT_EQ(mountHolding(folder, std::vector<MountPoint>{sameDevice}), std::nullopt);
    EXPECT_EQ(mountHolding((dir / "missing").string(), table).error(), ENOENT);
}

// On a btrfs home (testing/LabelledBtrfsHome.h), where every folder reports
// its subvolume's device number and no mount has it: a folder of a nested
// subvolume lies in the home's mount, a folder under the tmpfs or the bind
// mounted inside the home in that mount.
TEST(EntryMountTest, aFolderOfABtrfsSubvolumeLiesInTheMountThatHoldsIt)
{
    const testing::TempDir dir;
    const std::string home = (dir / "home").string();
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            return testing::makeLabelledBtrfsHome((dir / "disk.img").string(), home,
                                                  (dir / "labels").string())
                .empty();
        },
        [&] {
            const auto table = readMountTable();
            if (!table) {
                return std::string("no mount table");
            }
            std::string out;
            for (const std::string place :
                 {"", "/Projects/app", "/Shared/report", "/Scratch/notes"}) {
                const auto mount = mountHolding(home + place, *table);
                out += "\n" + place + ": " +
                       (!mount   ? "errno " + std::to_string(mount.error())
                        : *mount ? (*mount)->path.substr(home.size()) + " " +
                                       (*mount)->fileSystemType + " " + (*mount)->root
                                 : "none");
            }
            return out;
        });
    ASSERT_TRUE(seen) << "no private mount namespace or loop device here";
    EXPECT_EQ(*seen, "\n:  btrfs /@home"
                     "\n/Projects/app:  btrfs /@home"
                     "\n/Shared/report: /Shared btrfs /@home/Documents"
                     "\n/Scratch/notes: /Scratch tmpfs /");
}

} // namespace
} // namespace korvane::platform
