// A btrfs drive's subvolumes, on a btrfs image mounted in a private mount
// namespace: the top-level mount shows "@" and "@home" as folders of their
// own device, in its own mount, which the drive's walk measures; a drive
// that is one subvolume learns of the others from the mount table. Without quota groups
// each is walked; with them, btrfs's own figures are taken. A subvolume that
// cannot be read has no size, never 0.

#include "drives/BtrfsSubvolumes.h"

#include "scan/HomeFolderSizer.h"
#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>

namespace korvane::btrfs_subvolumes_test {
namespace {

constexpr std::int64_t MB = 1024 * 1024;

int run(const std::string& command)
{
    return std::system(("(" + command + ") >/dev/null 2>&1").c_str());
}

// Each subvolume found as "key path folder-or-elsewhere size", one per line,
// then every folder the drive's measurement holds with its size.
std::string describe(const std::string& drive, bool withQuota)
{
    const auto mounts = platform::readMountTable().value_or(std::vector<platform::MountPoint>{});
    const auto subvolumes = btrfsSubvolumes(drive, mounts);
    HomeFolderSizer sizer(drive, DirectorySizer{}, nullptr);
    sizer.isDrive = true;
    FolderSizes sizes = sizer.measure(std::nullopt, {}, {});
    addSubvolumeSizes(sizes, subvolumes, withQuota ? SubvolumeQuota(liveSubvolumeQuota) : nullptr,
                      DirectorySizer{});
    std::ostringstream out;
    for (const BtrfsSubvolume& subvolume : subvolumes) {
        out << subvolume.key << " " << subvolume.path << " "
            << (subvolume.mountedElsewhere ? "elsewhere" : "inside") << "\n";
    }
    out << "--\n";
    for (const auto& [key, bytes] : sizes.bytes) {
        out << key << " " << bytes / MB << "\n";
    }
    return out.str();
}

TEST(BtrfsSubvolumesTest, aBtrfsDrivesSubvolumesAreMeasuredBesideItsFolders)
{
    ASSERT_EQ(run("command -v mkfs.btrfs && command -v btrfs"), 0)
        << "btrfs-progs is missing: scripts/setup.sh installs it";
    korvane::testing::TempDir temp;
    const std::string image = (temp.path() / "disk.img").string();
    const std::string top = (temp.path() / "top").string();
    const std::string system = (temp.path() / "system").string();
    const std::string home = (temp.path() / "home").string();
    for (const std::string& folder : {top, system, home})
        std::filesystem::create_directories(folder);
    ASSERT_EQ(run("truncate -s 400M " + image + " && mkfs.btrfs -q " + image), 0);

    const auto result = korvane::testing::runInChildProcess([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "no namespace";
        // top/            the top-level subvolume: plain/ (1 MB)
        // top/@           a subvolume: os (20 MB)
        // top/@home       a subvolume: notes (6 MB), also mounted at home/
        const std::string steps =
            "mount -o loop " + image + " " + top + " && mkdir " + top + "/plain && fallocate -l 1M " +
            top + "/plain/one && btrfs subvolume create " + top + "/@ && fallocate -l 20M " + top +
            "/@/os && btrfs subvolume create " + top + "/@home && fallocate -l 6M " + top +
            "/@home/notes && mount -o loop,subvol=@ " + image + " " + system +
            " && mount -o loop,subvol=@home " + image + " " + home + " && sync";
        if (run(steps) != 0)
            return "setup failed";
        std::string out = describe(top, false) + "==\n" + describe(system, false);
        if (run("btrfs quota enable " + top + " && fallocate -l 4M " + top +
                "/@home/more && sync && btrfs quota rescan -w " + top) != 0)
            return "quota failed";
        return out + "==\n" + describe(top, true);
    });
    ASSERT_TRUE(result);
    std::vector<std::string> parts;
    std::string rest = *result;
    for (std::size_t at; (at = rest.find("==\n")) != std::string::npos; rest.erase(0, at + 3))
        parts.push_back(rest.substr(0, at));
    parts.push_back(rest);
    ASSERT_EQ(parts.size(), 3u) << *result;

    // The top-level mount: its folder and both subvolumes, walked.
    EXPECT_EQ(parts[0], "@ /@ inside\n@home /@home inside\n--\n@ 20\n@home 6\nplain 1\n");
    // A drive that is the "@" subvolume: its own files are its own walk's;
    // the top level and "@home" are mounted elsewhere, each named once.
    EXPECT_EQ(parts[1], "top / elsewhere\n@home /@home elsewhere\n--\n@home 6\ntop 1\n")
        << "the top level holds only plain/ once its subvolumes are set apart";
    // With quota groups on, btrfs's own figures: "@home" has grown by 4 MB
    // without being walked again.
    EXPECT_NE(parts[2].find("@home 10\n"), std::string::npos) << parts[2];
    EXPECT_NE(parts[2].find("@ 20\n"), std::string::npos) << parts[2];
}

TEST(BtrfsSubvolumesTest, aSubvolumeThatCannotBeReadHasNoSize)
{
    korvane::testing::TempDir temp;
    FolderSizes sizes;
    sizes.bytes["plain"] = 5;
    const std::vector<BtrfsSubvolume> subvolumes{
        {"gone", "/gone", (temp.path() / "gone").string(), true},
        {"plain", "/plain", temp.path().string(), false}, // the walk's own key stays
    };
    addSubvolumeSizes(sizes, subvolumes, nullptr, DirectorySizer{});
    EXPECT_FALSE(sizes.bytes.contains("gone"));
    EXPECT_EQ(sizes.unreadable, std::vector<std::string>{"gone"});
    EXPECT_EQ(sizes.bytes.at("plain"), 5);
    ASSERT_TRUE(sizes.labels);
    EXPECT_EQ(sizes.labels->at("gone"), "/gone (subvolume at " + (temp.path() / "gone").string() + ")");

    // Not btrfs: nothing is looked for.
    EXPECT_TRUE(btrfsSubvolumes(temp.path().string(),
                                {platform::MountPoint{temp.path().string(), "ext4", 1, "/dev/x", "/", false}})
                    .empty());
}

} // namespace
} // namespace korvane::btrfs_subvolumes_test
