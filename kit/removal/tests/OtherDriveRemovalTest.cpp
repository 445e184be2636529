#include "removal/DuplicateRemover.h"
#include "removal/LargestFileRemover.h"
#include "removal/tests/RemovalTesting.h"
#include "testing/ChildProcess.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::other_drive_removal_test {
namespace {

using testing::TrashHome;
using Kind = LargestFileRemovalRejection::Kind;

LargestFileRemovalRequest requestFor(const std::string& path, const std::string& root)
{
    LargestFileRemovalRequest request;
    request.files = {testing::largestFileItemAt(path)};
    request.scanRoots = {root};
    request.reviewedPaths = true;
    return request;
}

std::string rejectionOf(const LargestFileRemover& remover, const std::string& path,
                        const std::string& root)
{
    const auto rejection = remover.validate(requestFor(path, root));
    if (!rejection) {
        return "accepted";
    }
    return rejection->kind == Kind::unsafeLocation ? "unsafe" : "other refusal";
}

// A drive mounted at /mnt, where drives are mounted on Linux: a fresh file
// system in a private mount namespace, so the machine's own /mnt is
// untouched.
//   /mnt/                     another drive
//     .Trash-<uid>/files/big  a file in that drive's Trash
//     lost+found/old          the file system's own folder
//     Movies/a.mov            an ordinary file on it
// The duplicate remover labels the drive's copies "On another drive", and
// the largest-file remover refuses the drive's Trash and system folders.
TEST(OtherDriveRemovalTest, aDriveFromTheMountTableIsAnotherDrive)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a file system needs root";
    }
    const TrashHome home;
    const std::string disk = "/mnt";
    const auto result = testing::runWithPrivateMounts(
        [&] { return ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") == 0; },
        [&] {
            const std::string trashed =
                disk + "/.Trash-" + std::to_string(::getuid()) + "/files/big";
            std::filesystem::create_directories(disk + "/.Trash-" + std::to_string(::getuid()) +
                                                "/files");
            std::filesystem::create_directories(disk + "/lost+found");
            std::filesystem::create_directories(disk + "/Movies");
            for (const std::string& path :
                 {trashed, disk + "/lost+found/old", disk + "/Movies/a.mov"}) {
                std::FILE* file = std::fopen(path.c_str(), "w");
                std::fputs("contents", file);
                std::fclose(file);
            }
            const DuplicateRemover copies(home.home(), home.trash(), 0);
            const LargestFileRemover largest(home.home(), home.trash(), [](const std::string&) {
                return std::optional(Drive::Kind::external);
            });
            const auto risk = copies.locationRisk(disk + "/Movies/a.mov");
            return std::string(risk ? rawValue(*risk) : "none") + ";" +
                   rejectionOf(largest, trashed, disk) + ";" +
                   rejectionOf(largest, disk + "/lost+found/old", disk) + ";" +
                   rejectionOf(largest, disk + "/Movies/a.mov", disk);
        });
    ASSERT_TRUE(result) << "a private mount namespace could not be made";
    EXPECT_EQ(*result, "otherDrive;unsafe;unsafe;accepted");
}

} // namespace
} // namespace korvane::other_drive_removal_test
