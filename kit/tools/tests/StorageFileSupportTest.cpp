#include "tools/StorageFileSupport.h"

#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>

namespace korvane::storage_file_support_test {
namespace {

using Roots = std::vector<std::string>;

TEST(StorageFileSupportTest, normalizedRootsDropRepeatsAndNestedFolders)
{
    const struct {
        Roots roots;
        Roots expected;
    } cases[] = {
        {{"/Users/ann/Music", "/Users/ann", "/Users/ann/./Music/"}, {"/Users/ann"}},
        {{"/Users/ann/annabel", "/Users/ann"}, {"/Users/ann"}},
        {{"/Users/ann", "/Users/annabel"}, {"/Users/ann", "/Users/annabel"}},
        {{"/Users", "/"}, {"/"}},
        {{"/a/b/../c", "/a/c/d"}, {"/a/c"}},
        {{"/a//b/", "/a/b"}, {"/a/b"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StorageFileSupport::normalizedRoots(c.roots), c.expected)
            << ::testing::PrintToString(c.roots);
    }
}

TEST(StorageFileSupportTest, managedComponents)
{
    const struct {
        std::string path;
        bool managed;
    } cases[] = {
        {"/Users/ann/Documents/a.txt", false},
        {"/Users/ann/Documents/.git/x", true},
        {"/Users/ann/Documents/./x", false},
        {"/Users/ann/web/node_modules/a.js", true},
        {"/Users/ann/web/NODE_MODULES/a.js", false},
        {"/Users/ann/VMs/Win.vmwarevm/disk.vmdk", true},
        {"/Users/ann/Pictures/Photos Library.photoslibrary/x.jpg", true},
        {"/Users/ann/Pictures/Old.PhotosLibrary/x.jpg", true},
        {"/Users/ann/Music/Old Library/a.mp3", true},
        {"/Users/ann/Library/x", true},
        {"/Users/ann/notes.bundle", true},
        {"/Users/ann/Documents/.DS_Store", true},
        {"/Volumes/USB/Library/x", false},
        {"/Volumes/USB/.hidden/x", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StorageFileSupport::hasManagedComponent(c.path, "/Users/ann"), c.managed)
            << c.path;
    }
}

TEST(StorageFileSupportTest, protectedAreasOfOtherVolumesAndMediaLibraries)
{
    const struct {
        std::string path;
        bool protectedArea;
    } cases[] = {
        {"/Volumes/Ext/System/x", true},
        {"/Volumes/Ext/.Trashes/501/x", true},
        {"/Volumes/Ext/Users/bob/Library/Caches/x", true},
        {"/Volumes/Ext/Users/bob/Documents/x", false},
        {"/Volumes/Ext", false},
        {"/System/Library/x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StorageFileSupport::isProtectedAreaOfOtherVolume(c.path), c.protectedArea)
            << c.path;
    }
    EXPECT_TRUE(StorageFileSupport::isInsideMediaLibrary("/m/Songs.MusicLibrary/a.mp3"));
    EXPECT_FALSE(StorageFileSupport::isInsideMediaLibrary("/m/Songs/a.mp3"));
}

TEST(StorageFileSupportTest, protectedAreasOfAVolumeMountedAnywhere)
{
    const struct {
        std::string path;
        bool protectedArea;
    } cases[] = {
        {"/media/ann/USB/.Trash-1000/files/a", true},
        {"/media/ann/USB/.Trash/1000/files/a", true},
        {"/media/ann/USB/.Trash-1000", true},
        {"/media/ann/USB/lost+found/#123", true},
        {"/media/ann/USB/.Trashes/501/x", true},
        {"/media/ann/USB/home/bob/.local/share/Trash/files/a", true},
        {"/media/ann/USB/Users/bob/Library/Caches/x", true},
        {"/media/ann/USB/home/bob/Videos/a", false},
        {"/media/ann/USB/Movies/.Trash-1000/a", false},
        {"/media/ann/USB/Movies/a", false},
        {"/media/ann/USB", false},
        {"/media/ann/USBX/.Trash-1000/a", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StorageFileSupport::isProtectedAreaOfVolume(c.path, "/media/ann/USB"),
                  c.protectedArea)
            << c.path;
    }
}

// This machine's own mount table: nothing on the home's file system or on
// "/" is another volume, and /proc is the kernel's.
TEST(StorageFileSupportTest, onThisMachineTheHomeAndTheSystemAreNoOtherVolume)
{
    testing::TempDir home;
    EXPECT_EQ(StorageFileSupport::otherVolumeOf(home.path().string() + "/a", home.path().string()),
              std::nullopt);
    EXPECT_EQ(StorageFileSupport::otherVolumeOf("/proc/self/status", home.path().string()),
              std::nullopt);
    EXPECT_EQ(StorageFileSupport::otherVolumeOf("/Volumes/USB/a", home.path().string()),
              "/Volumes/USB");
}

// The list of other volumes, from this machine's mount table with two drives
// mounted in a private mount namespace (/mnt and /mnt/Backup): both are
// listed, once each, and neither "/", the kernel's file systems nor the
// home's file system are.
TEST(StorageFileSupportTest, otherVolumesAreTheMountTablesDrives)
{
    testing::TempDir home;
    const std::string homePath = home.path().string();
    const auto listed = testing::runWithPrivateMounts(
        [] {
            return ::mount("korvane-test", "/mnt", "tmpfs", 0, "size=1m") == 0 &&
                   ::mkdir("/mnt/Backup", 0755) == 0 &&
                   ::mount("korvane-test", "/mnt/Backup", "tmpfs", 0, "size=1m") == 0;
        },
        [&] {
            std::string lines;
            for (const std::string& volume : StorageFileSupport::otherVolumes(homePath))
                lines += volume + "\n";
            return lines;
        });
    ASSERT_TRUE(listed) << "mounting needs root in a private mount namespace";
    std::vector<std::string> volumes;
    std::istringstream stream(*listed);
    for (std::string line; std::getline(stream, line);)
        volumes.push_back(line);
    EXPECT_EQ(std::ranges::count(volumes, "/mnt"), 1);
    EXPECT_EQ(std::ranges::count(volumes, "/mnt/Backup"), 1);
    for (const std::string& volume : volumes) {
        SCOPED_TRACE(volume);
        EXPECT_NE(volume, "/");
        EXPECT_FALSE(volume.starts_with("/proc") || volume.starts_with("/sys"));
        EXPECT_FALSE(homePath.starts_with(volume + "/")) << "the home's own file system";
    }
}

TEST(StorageFileSupportTest, buildOutputNeedsAProjectMarkerBesideIt)
{
    testing::TempDir home;
    const std::string root = home.path().string();
    home.writeFile("code/app/target/debug/app");
    home.writeFile("build/x.o");
    const std::string inTarget = (home / "code/app/target/debug/app").string();
    const std::string inBuild = (home / "build/x.o").string();

    EXPECT_FALSE(StorageFileSupport::isInsideBuildOutput(inTarget, root));
    home.writeFile("code/app/Cargo.toml");
    EXPECT_TRUE(StorageFileSupport::isInsideBuildOutput(inTarget, root));

    // A build folder directly inside the home folder looks for the markers in
    // the home folder itself.
    EXPECT_FALSE(StorageFileSupport::isInsideBuildOutput(inBuild, root));
    home.makeFolder("Makefile");
    EXPECT_TRUE(StorageFileSupport::isInsideBuildOutput(inBuild, root));
}

TEST(StorageFileSupportTest, packagesAreFoundInsideTheRootOnly)
{
    EXPECT_TRUE(
        StorageFileSupport::isInsidePackage("/home/ann/Desktop/Tool.app/Contents/x", "/home/ann"));
    EXPECT_FALSE(StorageFileSupport::isInsidePackage("/home/ann/Desktop/Tools/x", "/home/ann"));
    EXPECT_FALSE(StorageFileSupport::isInsidePackage("/opt/Tool.app/x", "/home/ann"));
}

TEST(StorageFileSupportTest, localAvailabilityOfCloudItems)
{
    using Status = StorageFileSupport::DownloadingStatus;
    EXPECT_TRUE(StorageFileSupport::isLocallyAvailable({}));
    EXPECT_TRUE(StorageFileSupport::isLocallyAvailable({false, std::nullopt}));
    EXPECT_TRUE(StorageFileSupport::isLocallyAvailable({true, Status::current}));
    EXPECT_FALSE(StorageFileSupport::isLocallyAvailable({true, Status::notDownloaded}));
    EXPECT_FALSE(StorageFileSupport::isLocallyAvailable({true, Status::downloaded}));
    EXPECT_FALSE(StorageFileSupport::isLocallyAvailable({true, std::nullopt}));
}

TEST(StorageFileSupportTest, fileStatusDescribesALinkItself)
{
    testing::TempDir dir;
    dir.writeFile("target", "12345");
    std::filesystem::create_symlink(dir / "target", dir / "link");
    const auto link = StorageFileSupport::fileStatus((dir / "link").c_str());
    ASSERT_TRUE(link);
    EXPECT_TRUE(S_ISLNK(link->st_mode));
    EXPECT_FALSE(StorageFileSupport::fileStatus((dir / "missing").c_str()));
    EXPECT_FALSE(StorageFileSupport::fileStatus(nullptr));
}

} // namespace
} // namespace korvane::storage_file_support_test
