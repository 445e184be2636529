#include "tools/LargestFilesScanner.h"

#include "support/CancellationError.h"
#include "testing/ChildProcess.h"
#include "testing/TempDir.h"
#include "tools/ScanPauseGate.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {
namespace {

namespace fs = std::filesystem;

// A file of `size` bytes of real data, so that all of it is allocated.
void writeDense(const fs::path& path, std::size_t size)
{
    fs::create_directories(path.parent_path());
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::string data(size, 'x');
    ASSERT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    ::fsync(fd); // so that delayed allocation has given the blocks
    ::close(fd);
}

std::int64_t allocatedOf(const fs::path& path)
{
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return static_cast<std::int64_t>(status.st_blocks) * 512;
}

std::vector<std::string> namesOf(const LargestFilesResult& result)
{
    std::vector<std::string> names;
    for (const auto& file : result.files) {
        names.push_back(fs::path(file.url).filename().string());
    }
    return names;
}

TEST(LargestFilesScannerTest, keepsTheLargestByAllocationLargestFirst)
{
    testing::TempDir dir;
    for (int i = 1; i <= 6; ++i) {
        writeDense(dir / ("d" + std::to_string(i % 2)) / ("f" + std::to_string(i)), i * 64 * 1024);
    }
    writeDense(dir / ".hidden/f9", 9 * 64 * 1024);
    writeDense(dir / "Tool.app/Contents/f8", 8 * 64 * 1024);
    fs::create_symlink(dir / ".hidden/f9", dir / "link");
    // A sparse file of 100 MiB with one block of data ranks by that block.
    {
        const int fd = ::open((dir / "sparse").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_EQ(::ftruncate(fd, 100 << 20), 0);
        ASSERT_EQ(::pwrite(fd, "x", 1, 0), 1);
        ::close(fd);
    }

    const LargestFilesScanner scanner(4, 2 * 64 * 1024, 512);
    const LargestFilesResult result = scanner.scan({dir.path().string()});
    EXPECT_EQ(namesOf(result), (std::vector<std::string>{"f9", "f8", "f6", "f5"}));
    EXPECT_EQ(result.files[0].allocatedBytes, allocatedOf(dir / ".hidden/f9"));
    EXPECT_EQ(result.files[0].logicalBytes, 9 * 64 * 1024);
    EXPECT_TRUE(result.files[0].modified);
    // Every entry: 5 folders, 9 files and the link.
    EXPECT_EQ(result.filesScanned, 15);
    EXPECT_EQ(result.unreadableCount, 0);

    // The minimum is inclusive: exactly its size is kept, one byte less not.
    const std::int64_t f5 = allocatedOf(dir / "d1/f5");
    EXPECT_EQ(namesOf(LargestFilesScanner(10, f5, 512).scan({(dir / "d1").string()})),
              (std::vector<std::string>{"f5"}));
    EXPECT_TRUE(LargestFilesScanner(10, f5 + 1, 512).scan({(dir / "d1").string()}).files.empty());
}

TEST(LargestFilesScannerTest, tiesKeepTheFileMetFirstAndSortByPath)
{
    testing::TempDir dir;
    writeDense(dir / "a/big", 3 * 64 * 1024);
    writeDense(dir / "a/small", 64 * 1024);
    writeDense(dir / "bbb/equal", 64 * 1024);
    // Roots are walked shortest first: a's files are met before bbb's, so
    // once the list of two is full, bbb/equal is only as large as a/small
    // and does not displace it.
    const LargestFilesResult two =
        LargestFilesScanner(2, 0, 512).scan({(dir / "bbb").string(), (dir / "a").string()});
    EXPECT_EQ(namesOf(two), (std::vector<std::string>{"big", "small"}));

    // With room for both, equal sizes come by path.
    const LargestFilesResult three =
        LargestFilesScanner(3, 0, 512).scan({(dir / "bbb").string(), (dir / "a").string()});
    EXPECT_EQ(namesOf(three), (std::vector<std::string>{"big", "small", "equal"}));
}

TEST(LargestFilesScannerTest, hardLinksAreListedOnceAndSingleFileRootsCount)
{
    testing::TempDir dir;
    writeDense(dir / "one", 128 * 1024);
    fs::create_hard_link(dir / "one", dir / "two");
    const LargestFilesResult result = LargestFilesScanner(10, 0, 512).scan({dir.path().string()});
    EXPECT_EQ(result.files.size(), 1U);
    EXPECT_EQ(result.hardLinksSkipped, 1);

    const LargestFilesResult single =
        LargestFilesScanner(10, 0, 512).scan({(dir / "one").string()});
    ASSERT_EQ(single.files.size(), 1U);
    EXPECT_EQ(single.files[0].url, (dir / "one").string());
    EXPECT_EQ(single.filesScanned, 1);
}

TEST(LargestFilesScannerTest, unreadableFolderIsCountedAndTheRestReturned)
{
    testing::TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    writeDense(dir / "open/file", 64 * 1024);
    writeDense(dir / "closed/file", 64 * 1024);
    ::chmod((dir / "open").c_str(), 0755);
    ::chmod((dir / "open/file").c_str(), 0644);
    ::chmod((dir / "closed").c_str(), 0);
    const std::string root = dir.path().string();
    const auto found = testing::runWithoutPrivileges([&] {
        const LargestFilesResult result = LargestFilesScanner(10, 0, 512).scan({root});
        return std::to_string(result.unreadableCount) + " " + std::to_string(result.files.size());
    });
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, "1 1");
}

TEST(LargestFilesScannerTest, progressNamesTheWalkedFolder)
{
    testing::TempDir dir;
    for (int i = 0; i < 10; ++i) {
        dir.writeFile("Music/f" + std::to_string(i), "x");
    }
    std::vector<StorageToolProgress> reports;
    LargestFilesScanner(10, 0, 4).scan({(dir / "Music").string()},
                                       [&](const StorageToolProgress& p) { reports.push_back(p); });
    EXPECT_EQ(reports, (std::vector<StorageToolProgress>{{"Music", 4, 0}, {"Music", 8, 0}}));
}

TEST(LargestFilesScannerTest, cancellationThroughTheGateOrTheTask)
{
    testing::TempDir dir;
    dir.writeFile("a/b", "x");
    ScanPauseGate gate;
    gate.cancel();
    EXPECT_THROW(LargestFilesScanner().scan({dir.path().string()}, {}, &gate), CancellationError);

    // Stopped part way through the walk, from the progress callback.
    for (int i = 0; i < 50; ++i) {
        dir.writeFile("many/f" + std::to_string(i), "x");
    }
    std::stop_source task;
    EXPECT_THROW(LargestFilesScanner(10, 0, 8).scan(
                     {dir.path().string()},
                     [&](const StorageToolProgress&) { task.request_stop(); }, nullptr,
                     task.get_token()),
                 CancellationError);
    ScanPauseGate running;
    EXPECT_THROW(
        LargestFilesScanner(10, 0, 8).scan(
            {dir.path().string()}, [&](const StorageToolProgress&) { running.cancel(); }, &running),
        CancellationError);
}

// The same top files as ranking every file's allocated blocks (what
// `find -type f -printf '%b %p' | sort -rn | head` lists), on a random tree
// with distinct sizes.
TEST(LargestFilesScannerTest, agreesWithRankingEveryFile)
{
    testing::TempDir dir;
    std::mt19937 random(9);
    std::vector<int> blocks(300);
    for (int i = 0; i < 300; ++i) {
        blocks[i] = i + 1;
    }
    std::shuffle(blocks.begin(), blocks.end(), random);
    for (int i = 0; i < 300; ++i) {
        writeDense(dir / ("d" + std::to_string(i % 13)) / ("f" + std::to_string(i)),
                   static_cast<std::size_t>(blocks[i]) * 4096);
    }
    std::vector<std::pair<std::int64_t, std::string>> all;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        if (entry.is_regular_file()) {
            all.emplace_back(allocatedOf(entry.path()), entry.path().string());
        }
    }
    std::ranges::sort(all, std::greater());
    const LargestFilesResult result = LargestFilesScanner(50, 0, 512).scan({dir.path().string()});
    ASSERT_EQ(result.files.size(), 50U);
    for (std::size_t i = 0; i < 50; ++i) {
        EXPECT_EQ(result.files[i].url, all[i].second);
        EXPECT_EQ(result.files[i].allocatedBytes, all[i].first);
    }
}

} // namespace
} // namespace korvane
