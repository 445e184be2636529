#include "tools/LargestFilesScanner.h"

#include "platform/DirectoryWalker.h"
#include "support/CancellationError.h"
#include "testing/ChildProcess.h"
#include "testing/ReflinkedCopies.h"
#include "testing/TempDir.h"
#include "tools/ScanPauseGate.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include "testing/Patience.h"

#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace korvane::largest_files_scanner_test {
namespace {

namespace fs = std::filesystem;

// A file of `size` bytes of real data, so that all of it is allocated (once
// written back: at once when `sync`).
void writeDense(const fs::path& path, std::size_t size, bool sync = true)
{
    fs::create_directories(path.parent_path());
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::string data(size, 'x');
    ASSERT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    if (sync) {
        ::fsync(fd); // so that delayed allocation has given the blocks
    }
    ::close(fd);
}

// Writes back every file of the file system of `folder`.
void syncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::syncfs(fd);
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

// Every test runs on one thread, two and eight (the thread count is the
// parameter). Short check intervals make the walk share its work at once.
class LargestFilesScannerTest : public ::testing::TestWithParam<int> {
protected:
    LargestFilesScanner scanner(std::int64_t limit, std::int64_t minimum,
                                std::int64_t interval = 2) const
    {
        return LargestFilesScanner(limit, minimum, interval, GetParam());
    }
};

INSTANTIATE_TEST_SUITE_P(Threads, LargestFilesScannerTest, ::testing::Values(1, 2, 8),
                         ::testing::PrintToStringParamName());

TEST_P(LargestFilesScannerTest, keepsTheLargestByAllocationLargestFirst)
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

    const LargestFilesResult result = scanner(4, 2 * 64 * 1024).scan({dir.path().string()});
    EXPECT_EQ(namesOf(result), (std::vector<std::string>{"f9", "f8", "f6", "f5"}));
    EXPECT_EQ(result.files[0].allocatedBytes, allocatedOf(dir / ".hidden/f9"));
    EXPECT_EQ(result.files[0].logicalBytes, 9 * 64 * 1024);
    EXPECT_TRUE(result.files[0].modified);
    // The files checked: the 9 files, neither the 5 folders nor the link.
    EXPECT_EQ(result.filesScanned, 9);
    EXPECT_EQ(result.unreadableCount, 0);

    // The minimum is inclusive: exactly its size is kept, one byte less not.
    const std::int64_t f5 = allocatedOf(dir / "d1/f5");
    EXPECT_EQ(namesOf(scanner(10, f5).scan({(dir / "d1").string()})),
              (std::vector<std::string>{"f5"}));
    EXPECT_TRUE(scanner(10, f5 + 1).scan({(dir / "d1").string()}).files.empty());
}

TEST_P(LargestFilesScannerTest, tiesKeepTheFilesMetFirstAndSortByPath)
{
    testing::TempDir dir;
    writeDense(dir / "a/big", 3 * 64 * 1024);
    writeDense(dir / "a/small", 64 * 1024);
    writeDense(dir / "bbb/equal", 64 * 1024);
    // Roots are walked shortest first: a's files are met before bbb's, so
    // once the list of two is full, bbb/equal is only as large as a/small
    // and does not displace it.
    const LargestFilesResult two =
        scanner(2, 0).scan({(dir / "bbb").string(), (dir / "a").string()});
    EXPECT_EQ(namesOf(two), (std::vector<std::string>{"big", "small"}));

    // With room for both, equal sizes come by path.
    const LargestFilesResult three =
        scanner(3, 0).scan({(dir / "bbb").string(), (dir / "a").string()});
    EXPECT_EQ(namesOf(three), (std::vector<std::string>{"big", "small", "equal"}));

    // A larger file met later makes the last met of the smallest give way,
    // whatever their places in the list: single-file roots are met in path
    // order, so p and q fill the list, r replaces q, s replaces r.
    writeDense(dir / "p", 64 * 1024);
    writeDense(dir / "q", 64 * 1024);
    writeDense(dir / "r", 2 * 64 * 1024);
    writeDense(dir / "s", 3 * 64 * 1024);
    const auto in = [&](const char* name) { return (dir / name).string(); };
    EXPECT_EQ(namesOf(scanner(2, 0).scan({in("r"), in("q"), in("p")})),
              (std::vector<std::string>{"r", "p"}));
    EXPECT_EQ(namesOf(scanner(2, 0).scan({in("s"), in("r"), in("q"), in("p")})),
              (std::vector<std::string>{"s", "r"}));
    EXPECT_EQ(namesOf(scanner(3, 0).scan({in("s"), in("r"), in("q"), in("p")})),
              (std::vector<std::string>{"s", "r", "p"}));
}

TEST_P(LargestFilesScannerTest, hardLinksAreListedOnceAndSingleFileRootsCount)
{
    testing::TempDir dir;
    writeDense(dir / "one", 128 * 1024);
    fs::create_hard_link(dir / "one", dir / "two");
    const LargestFilesResult result = scanner(10, 0).scan({dir.path().string()});
    EXPECT_EQ(result.files.size(), 1U);
    EXPECT_EQ(result.hardLinksSkipped, 1);

    const LargestFilesResult single = scanner(10, 0).scan({(dir / "one").string()});
    ASSERT_EQ(single.files.size(), 1U);
    EXPECT_EQ(single.files[0].url, (dir / "one").string());
    EXPECT_EQ(single.filesScanned, 1);
}

TEST_P(LargestFilesScannerTest, unreadableFolderIsCountedAndTheRestReturned)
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
        const LargestFilesResult result = scanner(10, 0).scan({root});
        return std::to_string(result.unreadableCount) + " " + std::to_string(result.files.size());
    });
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, "1 1");
}

TEST_P(LargestFilesScannerTest, progressNamesTheWalkedFolder)
{
    testing::TempDir dir;
    for (int i = 0; i < 10; ++i) {
        dir.writeFile("Music/f" + std::to_string(i), "x");
    }
    std::vector<StorageToolProgress> reports;
    const LargestFilesResult music = scanner(10, 0, 4).scan(
        {(dir / "Music").string()}, [&](const StorageToolProgress& p) { reports.push_back(p); });
    EXPECT_EQ(music.filesScanned, 10);
    // Every 4 entries, with the files checked by then.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].label, "Music");
    EXPECT_EQ(reports[1].label, "Music");
    EXPECT_GE(reports[0].filesScanned, 3);
    EXPECT_LE(reports[0].filesScanned, 4);
    EXPECT_EQ(reports[1].filesScanned, reports[0].filesScanned + 4);

    // Two roots with subfolders, walked on several threads: every report
    // names the root being walked and counts the files checked, the roots
    // before it's too; folders are no files.
    for (int folder = 0; folder < 8; ++folder) {
        for (int i = 0; i < 9; ++i) {
            dir.writeFile("Films/f" + std::to_string(folder) + "/g" + std::to_string(i), "x");
            dir.writeFile("Photos/p" + std::to_string(folder) + "/h" + std::to_string(i), "x");
        }
    }
    std::mutex mutex;
    reports.clear();
    const LargestFilesResult result = scanner(10, 0, 4).scan(
        {(dir / "Photos").string(), (dir / "Films").string()}, [&](const StorageToolProgress& p) {
            const std::lock_guard lock(mutex);
            reports.push_back(p);
        });
    const std::int64_t entriesPerRoot = 8 + 8 * 9;
    const std::int64_t perRoot = 8 * 9;
    ASSERT_EQ(result.filesScanned, 2 * perRoot);
    std::map<std::string, std::vector<std::int64_t>> counts;
    for (const StorageToolProgress& report : reports) {
        EXPECT_EQ(report.bytesExamined, 0);
        counts[report.label].push_back(report.filesScanned);
    }
    ASSERT_EQ(counts.size(), 2U);
    EXPECT_EQ(counts["Films"].size() + counts["Photos"].size(),
              static_cast<std::size_t>(2 * entriesPerRoot / 4));
    for (const std::int64_t count : counts["Films"]) {
        EXPECT_TRUE(count >= 0 && count <= perRoot) << count;
    }
    for (const std::int64_t count : counts["Photos"]) {
        EXPECT_TRUE(count >= perRoot && count <= 2 * perRoot) << count;
    }
}

TEST_P(LargestFilesScannerTest, cancellationThroughTheGateOrTheTask)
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
    for (int i = 0; i < 50; ++i) {
        dir.writeFile("more/d" + std::to_string(i % 7) + "/f" + std::to_string(i), "x");
    }
    std::stop_source task;
    EXPECT_THROW(scanner(10, 0, 8).scan(
                     {dir.path().string()},
                     [&](const StorageToolProgress&) { task.request_stop(); }, nullptr,
                     task.get_token()),
                 CancellationError);
    ScanPauseGate running;
    EXPECT_THROW(
        scanner(10, 0, 8).scan(
            {dir.path().string()}, [&](const StorageToolProgress&) { running.cancel(); }, &running),
        CancellationError);
}

// The same top files as ranking every file's allocated blocks (what
// `find -type f -printf '%b %p' | sort -rn | head` lists), on a random tree
// with distinct sizes.
TEST_P(LargestFilesScannerTest, agreesWithRankingEveryFile)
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
                   static_cast<std::size_t>(blocks[i]) * 4096, false);
    }
    syncFolder(dir.path());
    std::vector<std::pair<std::int64_t, std::string>> all;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        if (entry.is_regular_file()) {
            all.emplace_back(allocatedOf(entry.path()), entry.path().string());
        }
    }
    std::ranges::sort(all, std::greater());
    const LargestFilesResult result = scanner(50, 0).scan({dir.path().string()});
    ASSERT_EQ(result.files.size(), 50U);
    for (std::size_t i = 0; i < 50; ++i) {
        EXPECT_EQ(result.files[i].url, all[i].second);
        EXPECT_EQ(result.files[i].allocatedBytes, all[i].first);
    }
}

// A tree where the walk on several threads has every chance to go wrong:
// three sizes only, so ties cut through every limit, spread over many
// folders, with files linked from other folders under names that sort before
// and after the original's, and empty files below the minimum.
class TiedTree {
public:
    TiedTree()
    {
        std::mt19937 random(21);
        std::vector<fs::path> files;
        for (int a = 0; a < 12; ++a) {
            for (int b = 0; b < 3; ++b) {
                for (int f = 0; f < 8; ++f) {
                    const std::string name = "t" + std::to_string(a) + "/u" + std::to_string(b) +
                                             "/f" + std::to_string(f);
                    const std::size_t blocks = random() % 3;
                    files.push_back(m_dir.writeFile(name, std::string(blocks * 4096 + 1, 'x')));
                }
                m_dir.writeFile("t" + std::to_string(a) + "/u" + std::to_string(b) + "/empty");
            }
        }
        for (std::size_t i = 0; i < files.size(); i += 5) {
            const fs::path& target = files[(i * 7 + 3) % files.size()];
            const std::string folder = "t" + std::to_string(i % 12) + "/u" + std::to_string(i % 3);
            fs::create_hard_link(target, m_dir / (folder + "/a-link" + std::to_string(i)));
            fs::create_hard_link(target, m_dir / (folder + "/z-link" + std::to_string(i)));
        }
        fs::create_hard_link(m_dir / "t0/u0/empty", m_dir / "t5/u1/empty-link");
        syncFolder(m_dir.path()); // so that every file has its blocks
    }

    std::string root() const { return m_dir.path().string(); }

    // The `limit` largest files of at least `minimum` allocated bytes as a
    // walk on one thread meets them: a linked file under its first name met,
    // ties to the first met, then ordered as the scanner returns them.
    std::vector<std::pair<std::int64_t, std::string>> expected(std::size_t limit,
                                                               std::int64_t minimum) const
    {
        struct InOrder final : platform::WalkVisitor {
            void visit(const platform::WalkEntry& entry) override
            {
                if (entry.status().kind == platform::FileKind::regularFile) {
                    files.emplace_back(entry.status(), entry.path());
                }
            }
            std::vector<std::pair<platform::FileStatus, std::string>> files;
        } inOrder;
        EXPECT_TRUE(platform::DirectoryWalker(512, 1).walk(root(), inOrder));
        std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
        std::vector<std::pair<std::int64_t, std::string>> met;
        for (const auto& [status, path] : inOrder.files) {
            if (status.allocatedBytes >= minimum &&
                seen.emplace(status.device, status.inode).second) {
                met.emplace_back(status.allocatedBytes, path);
            }
        }
        std::ranges::stable_sort(met, std::greater(), &std::pair<std::int64_t, std::string>::first);
        met.resize(std::min(met.size(), limit));
        std::ranges::sort(met, [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        return met;
    }

private:
    testing::TempDir m_dir;
};

std::vector<std::pair<std::int64_t, std::string>> ranked(const LargestFilesResult& result)
{
    std::vector<std::pair<std::int64_t, std::string>> files;
    for (const LargestFileItem& file : result.files) {
        files.emplace_back(file.allocatedBytes, file.url);
    }
    return files;
}

// Eight threads find exactly what one finds, run after run, whatever the
// limit cuts through; both match the files ranked in the order one walk met
// them.
TEST(LargestFilesScannerThreadsTest, eightThreadsFindWhatOneFinds)
{
    const TiedTree tree;
    std::mutex mutex;
    std::set<std::thread::id> reportingThreads;
    for (const std::size_t limit : {1U, 17U, 60U, 150U, 1000U}) {
        const std::int64_t minimum = 1;
        const LargestFilesResult alone =
            LargestFilesScanner(static_cast<std::int64_t>(limit), minimum, 1, 1)
                .scan({tree.root()});
        EXPECT_EQ(ranked(alone), tree.expected(limit, minimum)) << "limit " << limit;
        EXPECT_GT(alone.hardLinksSkipped, 0);
        for (int run = 0; run < 8; ++run) {
            const LargestFilesResult parallel =
                LargestFilesScanner(static_cast<std::int64_t>(limit), minimum, 1, 8)
                    .scan({tree.root()}, [&](const StorageToolProgress&) {
                        const std::lock_guard lock(mutex);
                        reportingThreads.insert(std::this_thread::get_id());
                    });
            ASSERT_EQ(parallel, alone) << "limit " << limit << ", run " << run;
        }
    }
    // Reports come from the threads that meet the entries: the walk was shared.
    EXPECT_GT(reportingThreads.size(), 1U);
}

// The gate holds every thread of the walk: once paused, at most one more
// report per thread arrives; resumed, the scan finishes with its full result;
// cancelled while paused, it ends at once with no result.
TEST(LargestFilesScannerThreadsTest, pauseHoldsEveryThreadAndCancelEndsIt)
{
    const TiedTree tree;
    const LargestFilesScanner scanner(50, 1, 1, 8);
    const LargestFilesResult unpaused = scanner.scan({tree.root()});

    for (const bool cancel : {false, true}) {
        ScanPauseGate gate;
        std::atomic<int> reports = 0;
        auto scan = std::async(std::launch::async, [&] {
            return scanner.scan(
                {tree.root()},
                [&](const StorageToolProgress&) {
                    if (reports++ == 20) {
                        gate.pause();
                    }
                },
                &gate);
        });
        while (reports.load() <= 20) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const int held = reports.load();
        EXPECT_LE(held, 21 + 8);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(reports.load(), held);
        ASSERT_EQ(scan.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
        if (cancel) {
            gate.cancel();
            ASSERT_EQ(scan.wait_for(korvane::testing::patience), std::future_status::ready);
            EXPECT_THROW(scan.get(), CancellationError);
        } else {
            gate.resume();
            EXPECT_EQ(scan.get(), unpaused);
        }
    }
}

// On btrfs (testing/ReflinkedCopies.h) a file more than a tenth of whose
// space lies in extents shared with a copy is marked, whether found in a
// folder or searched as a file of its own; one sharing nothing is not.
TEST(LargestFilesScannerShareTest, filesSharingTheirSpaceWithCopiesAreMarked)
{
    const testing::TempDir dir;
    const std::string home = (dir / "home").string();
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            return testing::makeHomeWithReflinkedCopy((dir / "home.img").string(), home).empty();
        },
        [&] {
            std::string found;
            const auto result = LargestFilesScanner(10, 1, 64, 2).scan(
                {home + "/Videos-copy", home + "/Own", home + "/Videos/trip.mov"});
            std::vector<LargestFileItem> files = result.files;
            std::ranges::sort(files, {}, &LargestFileItem::url);
            for (const LargestFileItem& file : files) {
                found += file.url.substr(home.size() + 1) +
                         (file.mayShareFileContent ? " shares" : " apart") + "; ";
            }
            return found;
        });
    ASSERT_TRUE(seen) << "no private mount namespace or loop device here";
    EXPECT_EQ(*seen, "Own/film.mov apart; Videos-copy/clip.mov shares; Videos-copy/note.txt apart; "
                     "Videos-copy/trip.mov shares; Videos/trip.mov shares; ");
}

} // namespace
} // namespace korvane::largest_files_scanner_test
