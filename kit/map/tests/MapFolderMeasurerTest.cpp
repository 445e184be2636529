#include "map/MapFolderMeasurer.h"

#include "support/CancellationError.h"
#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::map_folder_measurer_test {
namespace {

namespace fs = std::filesystem;

std::int64_t allocated(const fs::path& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return static_cast<std::int64_t>(status.st_blocks) * 512;
}

// Allocated bytes of every regular file and folder at or below `root`, as
// an independent count of what a subfolder's tree holds (`du -s`, the
// folders' own blocks included).
std::int64_t allocatedTree(const fs::path& root)
{
    std::int64_t total = allocated(root);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_symlink() && (entry.is_regular_file() || entry.is_directory())) {
            total += allocated(entry.path());
        }
    }
    return total;
}

std::string outcome(const std::expected<MeasuredFolder, SizerError>& measured)
{
    if (!measured) {
        return measured.error() == SizerError::accessDenied ? "accessDenied" : "notFound";
    }
    return fmt::format("folders={} files={} unreadable={}", measured->folders.size(),
                       measured->files, measured->unreadable);
}

// The home folder of most tests:
//   home/Movies/Edits/cut.mov                  a visible subfolder
//   home/Movies/Photos Library.photoslibrary/  a package
//   home/Movies/.cache/blob                    a hidden subfolder: counted in files
//   home/Movies/.DS_Store                      a hidden file: counted in files
//   home/Movies/empty.txt                      visible, 0 bytes: not in fileSizes
//   home/Movies/trailer.mp4                    visible file
//   home/Movies/elsewhere -> outside           a link: skipped
//   home/escape -> outside                     a link out of home
//   home/notes.txt                             a file
//   outside/big.bin                            never counted
//
// Each test runs on one thread, two and eight (the parameter).
class MapFolderMeasurerTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        measurer.sizer.cancellationCheckInterval = 2;
        measurer.sizer.threadCount = GetParam();
        dir.writeFile("home/Movies/Edits/cut.mov", std::string(200'000, 'c'));
        dir.writeFile("home/Movies/Photos Library.photoslibrary/db", std::string(50'000, 'p'));
        dir.writeFile("home/Movies/.cache/blob", std::string(300'000, 'h'));
        dir.writeFile("home/Movies/.DS_Store", std::string(6'000, 'd'));
        dir.writeFile("home/Movies/empty.txt");
        dir.writeFile("home/Movies/trailer.mp4", std::string(70'000, 't'));
        dir.writeFile("home/notes.txt", "n");
        dir.writeFile("outside/big.bin", std::string(1'000'000, 'b'));
        fs::create_directory_symlink(dir / "outside", dir / "home/Movies/elsewhere");
        fs::create_directory_symlink(dir / "outside", dir / "home/escape");
        measurer.home = dir / "home";
    }

    testing::TempDir dir;
    MapFolderMeasurer measurer;
};

INSTANTIATE_TEST_SUITE_P(Threads, MapFolderMeasurerTest, ::testing::Values(1, 2, 8),
                         ::testing::PrintToStringParamName());

TEST_P(MapFolderMeasurerTest, measuresSubfoldersFilesAndTheHiddenRest)
{
    const auto measured = measurer.measure("Movies");
    ASSERT_TRUE(measured.has_value());
    const fs::path movies = dir / "home/Movies";
    EXPECT_EQ(measured->path, "Movies");
    EXPECT_EQ(measured->folders, (std::map<std::string, std::int64_t>{
                                     {"Movies/Edits", allocatedTree(movies / "Edits")},
                                     {"Movies/Photos Library.photoslibrary",
                                      allocatedTree(movies / "Photos Library.photoslibrary")}}));
    EXPECT_EQ(measured->packages, (std::set<std::string>{"Movies/Photos Library.photoslibrary"}));
    EXPECT_EQ(measured->fileSizes, (std::map<std::string, std::int64_t>{
                                       {"Movies/trailer.mp4", allocated(movies / "trailer.mp4")}}));
    EXPECT_EQ(measured->files, allocated(movies / ".DS_Store") + allocatedTree(movies / ".cache") +
                                   allocated(movies / "trailer.mp4"));
    EXPECT_EQ(measured->unreadable, 0);
    EXPECT_TRUE(measured->cloudOnly.empty());
    EXPECT_EQ(measured->total(), measured->files + measured->folders.at("Movies/Edits") +
                                     measured->folders.at("Movies/Photos Library.photoslibrary"));
}

// Hard links inside one tree and across trees of a level: each subfolder's
// size is what `du -s` gives for it, and the folder's files with its hidden
// subfolders are one set in which a file counts once:
//   home/Music/a.mp3, home/Music/a2.mp3   two names of one file in the folder
//   home/Music/.hidden/a3                 a third, in a hidden subfolder
//   home/Music/A/a4                       a fourth, in a visible subfolder
//   home/Music/B/y, home/Music/B/y2       two names of one file in one subfolder
//   home/Music/C/y3                       a third, in a sibling subfolder
TEST_P(MapFolderMeasurerTest, aHardLinkedFileCountsOnceInEachTreeThatHoldsIt)
{
    const fs::path music = dir / "home/Music";
    dir.writeFile("home/Music/a.mp3", std::string(40'000, 'a'));
    dir.writeFile("home/Music/B/y", std::string(20'000, 'y'));
    fs::create_directories(music / ".hidden");
    fs::create_directories(music / "A");
    fs::create_directories(music / "C");
    for (const char* name : {"a2.mp3", ".hidden/a3", "A/a4"}) {
        fs::create_hard_link(music / "a.mp3", music / name);
    }
    fs::create_hard_link(music / "B/y", music / "B/y2");
    fs::create_hard_link(music / "B/y", music / "C/y3");

    const auto measured = measurer.measure("Music");
    ASSERT_TRUE(measured.has_value());
    const std::int64_t a = allocated(music / "a.mp3");
    const std::int64_t y = allocated(music / "B/y");
    // Each folder's own blocks count in the tree that holds it.
    EXPECT_EQ(measured->folders,
              (std::map<std::string, std::int64_t>{{"Music/A", a + allocated(music / "A")},
                                                   {"Music/B", y + allocated(music / "B")},
                                                   {"Music/C", y + allocated(music / "C")}}));
    EXPECT_EQ(measured->files, a + allocated(music / ".hidden"));
    ASSERT_EQ(measured->fileSizes.size(), 1U) << "one file, listed under one of its names";
    EXPECT_EQ(measured->fileSizes.begin()->second, a);
}

TEST_P(MapFolderMeasurerTest, doubledSlashesAreOneKey)
{
    const auto measured = measurer.measure("Movies//Edits/");
    ASSERT_TRUE(measured.has_value());
    EXPECT_EQ(measured->path, "Movies/Edits");
    EXPECT_EQ(measured->fileSizes.count("Movies/Edits/cut.mov"), 1U);
    EXPECT_EQ(*measured, *measurer.measure("Movies/Edits"));
}

TEST_P(MapFolderMeasurerTest, rejectsPathsItMayNotEnter)
{
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"empty", ""},
        {"only slashes", "//"},
        {"absolute", "/Movies"},
        {"parent component", "Movies/../.."},
        {"current component", "./Movies"},
        {"current component inside", "Movies/./Edits"},
        {"a link out of home", "escape"},
        {"below a link out of home", "escape/anything"},
        {"a link inside", "Movies/elsewhere"},
        {"a file", "notes.txt"},
        {"missing", "Pictures"},
        {"a NUL byte", std::string("Movies\0/Edits", 13)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(measurer.measure(c.path)), "notFound");
    }
    MapFolderMeasurer gone{.home = dir / "no-such-home"};
    EXPECT_EQ(outcome(gone.measure("Movies")), "notFound");
}

TEST_P(MapFolderMeasurerTest, cloudOnlyBytesOfSubfoldersAreKept)
{
    // A sparse file stands in for a cloud-only one.
    const auto file = dir / "home/Docs/Cloud/remote.pages";
    fs::create_directories(file.parent_path());
    const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 5'000'000), 0);
    ::close(fd);
    measurer.sizer.isCloudOnly = [](const std::string& path) {
        return path.ends_with("remote.pages");
    };
    const auto measured = measurer.measure("Docs");
    ASSERT_TRUE(measured.has_value());
    EXPECT_EQ(measured->cloudOnly,
              (std::map<std::string, std::int64_t>{{"Docs/Cloud", 5'000'000}}));
}

TEST_P(MapFolderMeasurerTest, cancellationThrowsAndReturnsNothing)
{
    std::stop_source before;
    before.request_stop();
    EXPECT_THROW((void)measurer.measure("Movies", before.get_token()), CancellationError);

    // Ten subfolders, each with one sparse file whose test asks to stop on
    // the third: the walk inside that subfolder throws.
    for (int i = 0; i < 10; ++i) {
        const auto file = dir / fmt::format("home/Many/sub{}/sparse", i);
        fs::create_directories(file.parent_path());
        const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 1'000), 0);
        ::close(fd);
    }
    std::stop_source during;
    std::atomic<int> seen = 0;
    measurer.sizer.cancellationCheckInterval = 1;
    measurer.sizer.isCloudOnly = [&](const std::string&) {
        if (++seen == 3) {
            during.request_stop();
        }
        return false;
    };
    EXPECT_THROW((void)measurer.measure("Many", during.get_token()), CancellationError);
    if (GetParam() == 1) {
        EXPECT_EQ(seen.load(), 3);
    } else {
        // Other threads may each meet one more sparse file before they stop.
        EXPECT_GE(seen.load(), 3);
        EXPECT_LE(seen.load(), 3 + GetParam());
    }
}

// With /proc hidden, while the level is measured, the measured folder is
// moved away and a link to a look-alike outside home put in its place: the
// subfolders are still measured from the folder that was opened, never
// through its path.
//   home/Level/s0..s5/   each holds own.bin and a sparse file whose status
//                        check (the cloud-only test) makes the swap
//   outside/s0..s5/      each holds a 1 MB file, never counted
TEST_P(MapFolderMeasurerTest, subfoldersAreMeasuredFromTheOpenedFolderEvenWithoutProc)
{
    for (int i = 0; i < 6; ++i) {
        const std::string sub = "s" + std::to_string(i);
        dir.writeFile("home/Level/" + sub + "/own.bin", std::string(8192 * (i + 1), 'o'));
        const auto sparse = dir / ("home/Level/" + sub + "/sparse");
        const int fd = ::open(sparse.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 1'000), 0);
        ::close(fd);
        dir.writeFile("outside/" + sub + "/big.bin", std::string(1'000'000, 'b'));
    }
    std::map<std::string, std::int64_t> expected;
    for (int i = 0; i < 6; ++i) {
        const std::string sub = "s" + std::to_string(i);
        expected["Level/" + sub] = allocatedTree(dir / ("home/Level/" + sub));
    }
    const std::string home = dir / "home";
    const std::string outside = dir / "outside";
    const auto results = testing::runWithPrivateMounts(
        [] { return ::mount("korvane-test", "/proc", "tmpfs", 0, "size=1m") == 0; },
        [&] {
            std::once_flag swapped;
            measurer.sizer.isCloudOnly = [&](const std::string&) {
                std::call_once(swapped, [&] {
                    fs::rename(home + "/Level", home + "/Level-moved");
                    fs::create_directory_symlink(outside, home + "/Level");
                });
                return false;
            };
            const auto measured = measurer.measure("Level");
            std::string text = outcome(measured);
            if (measured) {
                for (const auto& [key, bytes] : measured->folders) {
                    text += fmt::format("\n{} {}", key, bytes);
                }
            }
            return text;
        });
    if (!results) {
        GTEST_SKIP() << "hiding /proc needs root with CAP_SYS_ADMIN in a private mount namespace";
    }
    std::string wanted = "folders=6 files=0 unreadable=0";
    for (const auto& [key, bytes] : expected) {
        wanted += fmt::format("\n{} {}", key, bytes);
    }
    EXPECT_EQ(*results, wanted);
}

// Permissions bind only for an unprivileged user, so this runs as one:
//   home/Locked/               mode 000: cannot be listed
//   home/Mixed/open/file       measured
//   home/Mixed/closed/         mode 000: the sizer fails, counted once
//   home/Mixed/half/           mode 444: listed, its entry unreadable
TEST(MapFolderMeasurerPermissionsTest, unreadableFoldersAreCountedOrRefused)
{
    testing::TempDir dir;
    dir.writeFile("home/Locked/file", "x");
    dir.writeFile("home/Mixed/open/file", std::string(10'000, 'o'));
    dir.writeFile("home/Mixed/closed/file", "x");
    dir.writeFile("home/Mixed/half/file", "x");
    ::chmod(dir.path().c_str(), 0755);
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        ::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
    }
    ::chmod((dir / "home/Locked").c_str(), 0);
    ::chmod((dir / "home/Mixed/closed").c_str(), 0);
    ::chmod((dir / "home/Mixed/half").c_str(), 0444);

    const MapFolderMeasurer measurer{.home = dir / "home"};
    const auto results = testing::runWithoutPrivileges([&] {
        const auto mixed = measurer.measure("Mixed");
        std::string keys;
        if (mixed) {
            for (const auto& [key, bytes] : mixed->folders) {
                keys += " " + key;
            }
        }
        return outcome(measurer.measure("Locked")) + "\n" + outcome(mixed) + keys;
    });
    ASSERT_TRUE(results.has_value()) << "could not run as an unprivileged user";
    EXPECT_EQ(*results, "accessDenied\nfolders=2 files=0 unreadable=2 Mixed/half Mixed/open");
}

// A file system mounted inside the home folder is never counted nor entered:
//   home/Disk/local/file       counted
//   home/Disk/mounted/         a tmpfs holding big.bin: skipped
//   home/Disk/mounted/inner/   cannot be asked for either
TEST(MapFolderMeasurerMountTest, staysOnTheHomeFolderFileSystem)
{
    testing::TempDir dir;
    dir.writeFile("home/Disk/local/file", std::string(10'000, 'l'));
    dir.makeFolder("home/Disk/mounted");
    // A file of the same file system bound beside: its own place counts it.
    dir.writeFile("home/Disk/bound");
    const std::string home = dir / "home";
    const auto results = testing::runWithPrivateMounts(
        [&] {
            if (::mount("korvane-test", (home + "/Disk/mounted").c_str(), "tmpfs", 0, "size=8m") !=
                    0 ||
                ::mount((home + "/Disk/local/file").c_str(), (home + "/Disk/bound").c_str(),
                        nullptr, MS_BIND, nullptr) != 0) {
                return false;
            }
            fs::create_directories(home + "/Disk/mounted/inner");
            const int fd =
                ::open((home + "/Disk/mounted/big.bin").c_str(), O_CREAT | O_WRONLY, 0600);
            const std::string data(1'000'000, 'b');
            const bool written =
                fd >= 0 && ::write(fd, data.data(), data.size()) == ssize_t(data.size());
            ::close(fd);
            return written;
        },
        [&] {
            const MapFolderMeasurer measurer{.home = home};
            const auto disk = measurer.measure("Disk");
            return outcome(disk) + (disk && disk->folders.contains("Disk/local") ? " local" : "") +
                   "\n" + outcome(measurer.measure("Disk/mounted")) + "\n" +
                   outcome(measurer.measure("Disk/mounted/inner"));
        });
    ASSERT_TRUE(results) << "a private mount namespace could not be made";
    EXPECT_EQ(*results, "folders=1 files=0 unreadable=0 local\nnotFound\nnotFound");
}

} // namespace
} // namespace korvane::map_folder_measurer_test
