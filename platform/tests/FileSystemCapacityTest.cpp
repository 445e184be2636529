#include "platform/FileSystemCapacity.h"

#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace korvane::platform::file_system_capacity_test {
namespace {

namespace fs = std::filesystem;

struct DfFigures {
    long long size = -1;
    long long used = -1;
    long long available = -1;
    bool operator==(const DfFigures&) const = default;
};

// What `df -B1` prints for the file system holding `path`.
DfFigures dfOf(const std::string& path)
{
    DfFigures figures;
    const std::string command =
        "df -B1 --output=size,used,avail '" + path + "' 2>/dev/null | tail -n 1";
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        if (std::fscanf(pipe, "%lld %lld %lld", &figures.size, &figures.used,
                        &figures.available) != 3) {
            figures = {};
        }
        ::pclose(pipe);
    }
    return figures;
}

DfFigures asDf(const FileSystemCapacity& capacity)
{
    return {capacity.totalBytes,
            capacity.totalBytes - capacity.availableBytes - capacity.reservedBytes,
            capacity.availableBytes};
}

bool between(long long value, long long a, long long b)
{
    return std::min(a, b) <= value && value <= std::max(a, b);
}

// Whether df's figures of `path` lie between two readings of ours, one taken
// before df and one after (other programs write to this machine's disk while
// the test runs: on a quiet file system the two readings are equal and df
// must match them exactly). Tried a few times, as a delete between the
// readings can move the figures back and forth.
std::string agreementWithDf(const std::string& path)
{
    std::string last;
    for (int attempt = 0; attempt < 20; ++attempt) {
        const auto before = fileSystemCapacity(path);
        const DfFigures df = dfOf(path);
        const auto after = fileSystemCapacity(path);
        if (!before || !after) {
            return "statvfs failed";
        }
        const DfFigures first = asDf(*before);
        const DfFigures second = asDf(*after);
        if (df.size == first.size && df.size == second.size &&
            between(df.used, first.used, second.used) &&
            between(df.available, first.available, second.available)) {
            return "agrees";
        }
        last = "df " + std::to_string(df.size) + " " + std::to_string(df.used) + " " +
               std::to_string(df.available) + ", ours " + std::to_string(first.size) + " " +
               std::to_string(first.used) + " " + std::to_string(first.available);
    }
    return last;
}

// This machine's own file systems: the root and the home's.
TEST(FileSystemCapacityTest, thisMachinesFileSystemsReadAsDfReadsThem)
{
    for (const char* path : {"/", "/root", "/tmp"}) {
        EXPECT_EQ(agreementWithDf(path), "agrees") << path;
    }
    const auto root = fileSystemCapacity("/");
    ASSERT_TRUE(root);
    EXPECT_GE(root->reservedBytes, 0);
    EXPECT_LE(root->availableBytes + root->reservedBytes, root->totalBytes);
}

// This machine's file systems: the reserve is root's exactly where `stat -f`
// names the ext family's magic number.
TEST(FileSystemCapacityTest, thisMachinesReserveIsRootsOnlyOnTheExtFamily)
{
    for (const char* path : {"/", "/tmp", "/proc"}) {
        std::string type;
        if (FILE* pipe = ::popen(("stat -f -c %t '" + std::string(path) + "'").c_str(), "r")) {
            char line[64] = {};
            if (std::fgets(line, sizeof line, pipe) != nullptr) {
                type = line;
            }
            ::pclose(pipe);
        }
        const auto capacity = fileSystemCapacity(path);
        ASSERT_TRUE(capacity) << path;
        ASSERT_FALSE(type.empty()) << path;
        EXPECT_EQ(capacity->reservedForRoot, type == "ef53\n") << path << ": " << type;
    }
}

TEST(FileSystemCapacityTest, aMissingPathGivesItsErrno)
{
    EXPECT_EQ(fileSystemCapacity("/no/such/korvane/path").error(), ENOENT);
}

// An ext4 file system made with 10 % of its blocks kept for root, and a
// memory file system that keeps none, mounted in a private namespace: the
// reserve is what df leaves out of both the used and the available space.
TEST(FileSystemCapacityTest, blocksKeptForRootAreNeitherUsedNorAvailable)
{
    const testing::TempDir dir;
    const std::string image = (dir.path() / "disk.img").string();
    const std::string ext4 = dir.makeFolder("ext4").string();
    const std::string memory = dir.makeFolder("memory").string();
    ASSERT_EQ(std::system(("truncate -s 64M '" + image + "' && mkfs.ext4 -q -F -m 10 '" + image +
                           "' >/dev/null 2>&1")
                              .c_str()),
              0)
        << "mkfs.ext4 (e2fsprogs) is needed";
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            return std::system(("mount -o loop '" + image + "' '" + ext4 + "' && mount -t tmpfs "
                                "-o size=8m korvane-test '" + memory + "'")
                                   .c_str()) == 0;
        },
        [&] {
            std::string out;
            for (const std::string& path : {ext4, memory}) {
                const auto capacity = fileSystemCapacity(path);
                if (!capacity) {
                    return std::string("statvfs failed");
                }
                const double share = static_cast<double>(capacity->reservedBytes) /
                                     static_cast<double>(capacity->totalBytes);
                // ext4 keeps a little more back for delayed allocation.
                out += agreementWithDf(path) + (share >= 0.1 && share < 0.15 ? " tenth;" : "");
                out += capacity->reservedBytes == 0 ? " none;" : "";
            }
            return out;
        });
    ASSERT_TRUE(seen) << "no private mount namespace or loop device here";
    EXPECT_EQ(*seen, "agrees tenth;agrees none;");
}

// btrfs's free blocks that are not available are the room it keeps for its
// metadata, not blocks root may write: only the ext family's are root's.
// Both read as df reads them.
TEST(FileSystemCapacityTest, onlyTheExtFamilyKeepsItsReserveForRoot)
{
    const testing::TempDir dir;
    const std::string ext4Image = (dir.path() / "ext4.img").string();
    const std::string btrfsImage = (dir.path() / "btrfs.img").string();
    const std::string ext4 = dir.makeFolder("ext4").string();
    const std::string btrfs = dir.makeFolder("btrfs").string();
    ASSERT_EQ(std::system(("truncate -s 64M '" + ext4Image + "' && mkfs.ext4 -q -F -m 5 '" +
                           ext4Image + "' >/dev/null 2>&1 && truncate -s 300M '" + btrfsImage +
                           "' && mkfs.btrfs -q '" + btrfsImage + "' >/dev/null 2>&1")
                              .c_str()),
              0)
        << "mkfs.ext4 (e2fsprogs) and mkfs.btrfs (btrfs-progs) are needed";
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            return std::system(("mount -o loop '" + ext4Image + "' '" + ext4 + "' && mount -o loop '" +
                                btrfsImage + "' '" + btrfs + "'")
                                   .c_str()) == 0;
        },
        [&] {
            std::string out;
            for (const std::string& path : {ext4, btrfs}) {
                const auto capacity = fileSystemCapacity(path);
                if (!capacity) {
                    return std::string("statfs failed");
                }
                out += agreementWithDf(path) + (capacity->reservedBytes > 0 ? " kept" : " none") +
                       (capacity->reservedForRoot ? " for root;" : " by itself;");
            }
            return out;
        });
    ASSERT_TRUE(seen) << "no private mount namespace or loop device here";
    EXPECT_EQ(*seen, "agrees kept for root;agrees kept by itself;");
}

} // namespace
} // namespace korvane::platform::file_system_capacity_test
