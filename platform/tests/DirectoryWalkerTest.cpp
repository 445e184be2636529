#include "platform/DirectoryWalker.h"

#include "support/CancellationError.h"
#include "testing/ChildProcess.h"
#include "testing/LayeredOverlay.h"
#include "testing/Patience.h"
#include "testing/TempDir.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvane::platform::directory_walker_test {
namespace {

std::size_t countOf(const char* folder)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++count;
    }
    return count;
}

std::size_t openDescriptorCount()
{
    return countOf("/proc/self/fd");
}

std::set<std::string> threadIDs()
{
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        ids.insert(entry.path().filename().string());
    }
    return ids;
}

// The threads of this process that were not there in `before`, once those
// already joined are gone: the kernel wakes a joiner while the ending thread
// is still being released, so /proc/self/task may list it a moment after
// join() returned. A thread left running stays until the wait ends. Threads
// of `before` that ended meanwhile (an earlier test's) count for nothing.
std::vector<std::string> threadsAddedTo(const std::set<std::string>& before)
{
    const auto deadline = std::chrono::steady_clock::now() + korvane::testing::patience;
    for (;;) {
        std::vector<std::string> added;
        std::ranges::set_difference(threadIDs(), before, std::back_inserter(added));
        if (added.empty() || std::chrono::steady_clock::now() >= deadline) {
            return added;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Every test runs on one thread, two and eight (the thread count is the
// parameter). Visitors that split let the walk share its work; the tests use
// short check intervals so that it starts sharing at once.
class DirectoryWalkerTest : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Threads, DirectoryWalkerTest, ::testing::Values(1, 2, 8),
                         ::testing::PrintToStringParamName());

// Records every entry by path, with the checkpoints it was told of.
class Recorder final : public WalkVisitor {
public:
    void visit(const WalkEntry& entry) override
    {
        EXPECT_TRUE(kinds.emplace(entry.path(), entry.status().kind).second) << entry.path();
        EXPECT_EQ(entry.path().substr(entry.path().size() - entry.name().size()), entry.name());
        if (entry.isOnAnotherMount()) {
            otherMounts.insert(entry.path());
        }
    }
    void checkpoint(std::int64_t entryCount) override { checkpoints.push_back(entryCount); }
    std::unique_ptr<WalkVisitor> split() override
    {
        auto part = std::make_unique<Recorder>();
        part->links = links;
        return part;
    }
    bool wantsLinks() const override { return links; }
    void merge(WalkVisitor& part) override
    {
        auto& recorder = static_cast<Recorder&>(part);
        for (const auto& [path, kind] : recorder.kinds) {
            EXPECT_TRUE(kinds.emplace(path, kind).second) << path;
        }
        otherMounts.merge(recorder.otherMounts);
        checkpoints.insert(checkpoints.end(), recorder.checkpoints.begin(),
                           recorder.checkpoints.end());
    }

    std::map<std::string, FileKind> kinds;
    std::set<std::string> otherMounts; // met as part of another mount
    std::vector<std::int64_t> checkpoints;
    bool links = true;
};

// Lists every path in the order met, each after its top folder and "|".
class Sequence final : public WalkVisitor {
public:
    void visit(const WalkEntry& entry) override
    {
        paths.push_back(std::string(entry.topFolder()) + "|" + entry.path());
    }
    std::unique_ptr<WalkVisitor> split() override { return std::make_unique<Sequence>(); }
    void merge(WalkVisitor& part) override
    {
        auto& other = static_cast<Sequence&>(part).paths;
        paths.insert(paths.end(), other.begin(), other.end());
    }
    std::vector<std::string> paths;
};

TEST_P(DirectoryWalkerTest, reportsEveryEntryOnceWithItsPathAndNeverFollowsLinks)
{
    testing::TempDir dir;
    dir.writeFile("tree/a.txt", "a");
    dir.writeFile("tree/sub/b.txt", "bb");
    dir.makeFolder("outside/hidden");
    std::filesystem::create_symlink(dir / "outside", dir / "tree/sub/to-outside");
    ASSERT_EQ(::mkfifo((dir / "tree/pipe").c_str(), 0600), 0);

    Recorder recorder;
    const std::string root = (dir / "tree").string() + "//";
    const auto summary = DirectoryWalker(2, GetParam()).walk(root, recorder);
    ASSERT_TRUE(summary.has_value());
    const std::string tree = (dir / "tree").string();
    const std::map<std::string, FileKind> expected{
        {tree + "/a.txt", FileKind::regularFile},
        {tree + "/sub", FileKind::directory},
        {tree + "/sub/b.txt", FileKind::regularFile},
        {tree + "/sub/to-outside", FileKind::symbolicLink},
        {tree + "/pipe", FileKind::other},
    };
    EXPECT_EQ(recorder.kinds, expected);
    EXPECT_EQ(*summary, (WalkSummary{5, 0}));
    if (GetParam() == 1) {
        EXPECT_EQ(recorder.checkpoints, (std::vector<std::int64_t>{2, 4}));
    } else {
        // Threads add up their entries in turns: two checkpoints still, each
        // once the total passed a multiple of the interval.
        ASSERT_EQ(recorder.checkpoints.size(), 2u);
        std::ranges::sort(recorder.checkpoints);
        EXPECT_GE(recorder.checkpoints[0], 2);
        EXPECT_GE(recorder.checkpoints[1], 4);
    }
}

// A visitor that declines links is never shown one, on any thread, though
// each still counts as met; everything else is visited as before.
TEST_P(DirectoryWalkerTest, aVisitorThatDeclinesLinksMeetsEverythingElse)
{
    testing::TempDir dir;
    std::map<std::string, FileKind> expected;
    for (int folder = 0; folder < 6; ++folder) {
        const std::string sub = "tree/" + std::to_string(folder);
        for (int file = 0; file < 6; ++file) {
            const std::string name = sub + "/f" + std::to_string(file);
            dir.writeFile(name, "x");
            expected.emplace((dir / name).string(), FileKind::regularFile);
            std::filesystem::create_symlink("f" + std::to_string(file),
                                            dir / (sub + "/l" + std::to_string(file)));
        }
        expected.emplace((dir / sub).string(), FileKind::directory);
    }

    Recorder recorder;
    recorder.links = false;
    const auto summary = DirectoryWalker(2, GetParam()).walk((dir / "tree").string(), recorder);
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(recorder.kinds, expected);
    EXPECT_EQ(*summary, (WalkSummary{6 + 6 * 12, 0}));
}

// The status a walk reads of each entry is the one lstat reads of its path,
// field for field: device, inode, links, sizes, blocks and modification.
TEST_P(DirectoryWalkerTest, eachEntrysStatusIsTheOneLstatReads)
{
    testing::TempDir dir;
    dir.writeFile("tree/text.txt", "some text");
    dir.writeFile("tree/sub/empty", "");
    const int sparse = ::open((dir / "tree/sub/sparse").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(sparse, 0);
    ASSERT_EQ(::ftruncate(sparse, 1 << 20), 0);
    ASSERT_EQ(::pwrite(sparse, "x", 1, 1 << 19), 1);
    ::close(sparse);
    std::filesystem::create_hard_link(dir / "tree/text.txt", dir / "tree/sub/link.txt");
    std::filesystem::create_symlink("text.txt", dir / "tree/symlink");
    ASSERT_EQ(::mkfifo((dir / "tree/pipe").c_str(), 0600), 0);
    const timespec times[2] = {{1'600'000'000, 123'456'789}, {1'500'000'000, 987'654'321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "tree/text.txt").c_str(), times, 0), 0);

    class Statuses final : public WalkVisitor {
    public:
        void visit(const WalkEntry& entry) override { byPath.emplace(entry.path(), entry.status()); }
        std::unique_ptr<WalkVisitor> split() override { return std::make_unique<Statuses>(); }
        void merge(WalkVisitor& part) override
        {
            byPath.merge(static_cast<Statuses&>(part).byPath);
        }
        std::map<std::string, FileStatus> byPath;
    } statuses;
    ASSERT_TRUE(DirectoryWalker(1, GetParam()).walk(dir / "tree", statuses).has_value());
    ASSERT_EQ(statuses.byPath.size(), 7u);
    for (const auto& [path, status] : statuses.byPath) {
        struct stat byPath {};
        ASSERT_EQ(::lstat(path.c_str(), &byPath), 0) << path;
        EXPECT_EQ(status, fileStatusOf(byPath)) << path;
    }
    const FileStatus& text = statuses.byPath.at((dir / "tree/text.txt").string());
    EXPECT_EQ(text.linkCount, 2u);
    EXPECT_EQ(text.modification, Date::fromSecondsSince1970(1'500'000'000.987654321));
}

TEST_P(DirectoryWalkerTest, everyFolderIsHandedOverOnceOpenBeforeItIsListed)
{
    testing::TempDir dir;
    std::set<std::string> expected{(dir / "tree").string()};
    for (int i = 0; i < 12; ++i) {
        for (const std::string& relative :
             {"tree/" + std::to_string(i) + "/x/y", "tree/" + std::to_string(i) + "/z"}) {
            dir.writeFile(relative + "/file", "f");
            for (auto path = dir / relative; path != dir / "tree"; path = path.parent_path()) {
                expected.insert(path.string());
            }
        }
    }
    dir.makeFolder("outside");
    std::filesystem::create_symlink(dir / "outside", dir / "tree/0/link");

    struct Handed {
        std::mutex mutex;
        std::multiset<std::string> paths;
        int wrongFolder = 0;
        int listedBefore = 0;
        std::set<std::string> listed; // folders whose entries were met
    };
    class Folders final : public WalkVisitor {
    public:
        explicit Folders(std::shared_ptr<Handed> handed)
            : m_handed(std::move(handed))
        {
        }
        void visit(const WalkEntry& entry) override
        {
            const std::string path = entry.path();
            const std::lock_guard lock(m_handed->mutex);
            m_handed->listed.insert(path.substr(0, path.rfind('/')));
        }
        bool wantsFolders() const override { return true; }
        void listingFolder(int fd, const std::string& path) override
        {
            struct stat byFd {};
            struct stat byPath {};
            const bool same = ::fstat(fd, &byFd) == 0 && ::lstat(path.c_str(), &byPath) == 0 &&
                              byFd.st_ino == byPath.st_ino && S_ISDIR(byFd.st_mode);
            const std::lock_guard lock(m_handed->mutex);
            m_handed->wrongFolder += same ? 0 : 1;
            m_handed->listedBefore += m_handed->listed.contains(path) ? 1 : 0;
            m_handed->paths.insert(path);
        }
        std::unique_ptr<WalkVisitor> split() override
        {
            return std::make_unique<Folders>(m_handed);
        }

    private:
        std::shared_ptr<Handed> m_handed;
    };

    auto handed = std::make_shared<Handed>();
    Folders folders(handed);
    ASSERT_TRUE(DirectoryWalker(2048, GetParam()).walk(dir / "tree", folders).has_value());
    EXPECT_EQ(handed->paths, std::multiset<std::string>(expected.begin(), expected.end()));
    EXPECT_EQ(handed->wrongFolder, 0);
    EXPECT_EQ(handed->listedBefore, 0);
}

TEST_P(DirectoryWalkerTest, theStartMustBeAFolderThatIsNotALink)
{
    testing::TempDir dir;
    const auto file = dir.writeFile("file", "x");
    dir.writeFile("folder/inside", "y");
    std::filesystem::create_symlink(dir / "folder", dir / "link");
    Recorder recorder;
    const DirectoryWalker walker(2048, GetParam());
    EXPECT_EQ(walker.walk(file, recorder).error(), WalkError::notAFolder);
    EXPECT_EQ(walker.walk(dir / "link", recorder).error(), WalkError::notAFolder);
    EXPECT_EQ(walker.walk(dir / "missing", recorder).error(), WalkError::notFound);
    const int fileFd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(walker.walkAt(fileFd, "file", recorder).error(), WalkError::notAFolder);
    ::close(fileFd);
    EXPECT_TRUE(recorder.kinds.empty());

    // From a descriptor, even one only good as a place (O_PATH), which the
    // caller keeps.
    const int folderFd = ::open((dir / "folder").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const std::size_t descriptors = openDescriptorCount();
    const auto summary = walker.walkAt(folderFd, "shown/as", recorder);
    EXPECT_EQ(openDescriptorCount(), descriptors);
    EXPECT_EQ(::fcntl(folderFd, F_GETFD), FD_CLOEXEC);
    ::close(folderFd);
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(*summary, (WalkSummary{1, 0}));
    EXPECT_EQ(recorder.kinds,
              (std::map<std::string, FileKind>{{"shown/as/inside", FileKind::regularFile}}));
}

// A tree of uneven folders: what a visitor gathers, in order, is the same on
// any number of threads as on one.
TEST_P(DirectoryWalkerTest, visitorsGatherTheSameEntriesInTheSameOrderAsOnOneThread)
{
    testing::TempDir dir;
    for (int a = 0; a < 6; ++a) {
        for (int b = 0; b < a * 2; ++b) {
            for (int c = 0; c < (a + b) % 4; ++c) {
                const std::string folder = "tree/a" + std::to_string(a) + "/b" + std::to_string(b) +
                                           "/c" + std::to_string(c);
                for (int f = 0; f < 3; ++f) {
                    dir.writeFile(folder + "/f" + std::to_string(f), "x");
                }
            }
            dir.writeFile("tree/a" + std::to_string(a) + "/b" + std::to_string(b) + "/g", "y");
        }
        dir.makeFolder("tree/a" + std::to_string(a) + "/empty");
    }
    Sequence alone;
    const auto expected = DirectoryWalker(1, 1).walk(dir / "tree", alone);
    ASSERT_TRUE(expected.has_value());
    ASSERT_GT(alone.paths.size(), 150u);
    const std::string root = (dir / "tree").string() + "/";
    for (const std::string& line : alone.paths) {
        const std::string relative = line.substr(line.find('|') + 1 + root.size());
        const std::size_t slash = relative.find('/');
        EXPECT_EQ(line.substr(0, line.find('|')),
                  slash == std::string::npos ? "" : relative.substr(0, slash))
            << line;
    }
    for (int run = 0; run < 20; ++run) {
        Sequence sequence;
        const auto summary = DirectoryWalker(1, GetParam()).walk(dir / "tree", sequence);
        ASSERT_TRUE(summary.has_value());
        EXPECT_EQ(*summary, *expected);
        ASSERT_EQ(sequence.paths, alone.paths) << "run " << run;
    }
}

// A comb: level i holds leaf folders "b<i>" (with one file) and "d<i>", and
// the next level "a<i>". Whenever "a<i>" is not listed last, the level stays open
// while the walk goes down, so with many such levels the walker must close
// folders and reopen them later. The names differ per level so that listing
// orders vary (many file systems list by a hash of the name). A plain chain
// below must not keep its levels open at all.
//
//   tree/a0/a1/a2/.../chain/c/c/.../c/end
//        b0/ b1/ b2/
//        f   f   f
//        d0/ d1/ d2/
TEST_P(DirectoryWalkerTest, deepTreesNeitherRecurseNorRunOutOfDescriptors)
{
    testing::TempDir dir;
    constexpr int combDepth = 150;
    constexpr int chainDepth = 50;
    std::int64_t expectedEntries = 0;
    // Built from descriptors: resolving ever longer paths would make the
    // fixture quadratic.
    dir.makeFolder("tree");
    int fd = ::open((dir / "tree").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    const auto descend = [&fd](const char* name) {
        EXPECT_EQ(::mkdirat(fd, name, 0700), 0);
        const int next = ::openat(fd, name, O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        return fd >= 0;
    };
    for (int level = 0; level < combDepth; ++level) {
        const std::string leaf = "b" + std::to_string(level);
        ASSERT_EQ(::mkdirat(fd, leaf.c_str(), 0700), 0);
        ::close(::openat(fd, (leaf + "/f").c_str(), O_CREAT | O_WRONLY, 0600));
        ASSERT_EQ(::mkdirat(fd, ("d" + std::to_string(level)).c_str(), 0700), 0);
        ASSERT_TRUE(descend(("a" + std::to_string(level)).c_str()));
        expectedEntries += 4; // a, b, b/f, d
    }
    for (int level = 0; level < chainDepth; ++level) {
        ASSERT_TRUE(descend(level == 0 ? "chain" : "c"));
        ++expectedEntries;
    }
    ::close(::openat(fd, "end", O_CREAT | O_WRONLY, 0600));
    ::close(fd);
    ++expectedEntries;

    class Counter final : public WalkVisitor {
    public:
        explicit Counter(std::atomic<std::size_t>& mostDescriptors)
            : mostDescriptors(mostDescriptors)
        {
        }
        void visit(const WalkEntry& entry) override
        {
            ++entries;
            if (entry.name() == "end") {
                endPath = entry.path();
            }
            const std::size_t now = openDescriptorCount();
            std::size_t most = mostDescriptors.load();
            while (most < now && !mostDescriptors.compare_exchange_weak(most, now)) {
            }
        }
        std::unique_ptr<WalkVisitor> split() override
        {
            return std::make_unique<Counter>(mostDescriptors);
        }
        void merge(WalkVisitor& part) override
        {
            auto& counter = static_cast<Counter&>(part);
            entries += counter.entries;
            if (!counter.endPath.empty()) {
                endPath = counter.endPath;
            }
        }
        std::int64_t entries = 0;
        std::string endPath;
        std::atomic<std::size_t>& mostDescriptors;
    };
    std::atomic<std::size_t> mostDescriptors{0};
    Counter counter(mostDescriptors);
    const std::size_t descriptorsBefore = openDescriptorCount();
    const auto summary = DirectoryWalker(16, GetParam()).walk(dir / "tree", counter);
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
    // The walk's own bound, shared out among its threads, plus for each
    // thread the listing of /proc/self/fd and a folder being reopened.
    EXPECT_LE(mostDescriptors.load(), descriptorsBefore + 64 + 3 * GetParam());
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(*summary, (WalkSummary{expectedEntries, 0}));
    EXPECT_EQ(counter.entries, expectedEntries);
    std::string expectedEnd = (dir / "tree").string();
    for (int level = 0; level < combDepth; ++level) {
        expectedEnd += "/a" + std::to_string(level);
    }
    expectedEnd += "/chain";
    for (int level = 1; level < chainDepth; ++level) {
        expectedEnd += "/c";
    }
    EXPECT_EQ(counter.endPath, expectedEnd + "/end");
}

TEST_P(DirectoryWalkerTest, cancellationIsCheckedOnlyAtTheIntervalAndThrows)
{
    testing::TempDir dir;
    for (int i = 0; i < 4; ++i) {
        dir.writeFile("tree/d" + std::to_string(i % 2) + "/f" + std::to_string(i), "x");
    }
    std::stop_source stop;
    stop.request_stop();
    // Six entries never reach a check at every seventh.
    Recorder whole;
    EXPECT_EQ(
        DirectoryWalker(7, GetParam()).walk(dir / "tree", whole, stop.get_token())->entryCount, 6);
    Recorder cancelled;
    EXPECT_THROW(
        (void)DirectoryWalker(6, GetParam()).walk(dir / "tree", cancelled, stop.get_token()),
        CancellationError);
}

// Twelve folders of 150 files. A stop requested, or an exception thrown by
// the visitor, part way ends the walk soon after on every thread: the walk
// throws, its threads have ended and its descriptors are closed.
TEST_P(DirectoryWalkerTest, aWalkEndedPartWayLeavesNoThreadOrDescriptorBehind)
{
    testing::TempDir dir;
    for (int folder = 0; folder < 12; ++folder) {
        for (int file = 0; file < 150; ++file) {
            dir.writeFile("tree/d" + std::to_string(folder) + "/f" + std::to_string(file), "x");
        }
    }
    // Ends the walk at its 300th entry, by stopping or by throwing.
    class Ender final : public WalkVisitor {
    public:
        Ender(std::atomic<int>& visits, std::stop_source stop, bool throws)
            : m_visits(visits)
            , m_stop(std::move(stop))
            , m_throws(throws)
        {
        }
        void visit(const WalkEntry&) override
        {
            if (++m_visits == 300) {
                if (m_throws) {
                    throw std::runtime_error("visitor failed");
                }
                m_stop.request_stop();
            }
        }
        std::unique_ptr<WalkVisitor> split() override
        {
            return std::make_unique<Ender>(m_visits, m_stop, m_throws);
        }

    private:
        std::atomic<int>& m_visits;
        std::stop_source m_stop;
        bool m_throws;
    };
    // ThreadSanitizer starts a thread of its own with the first thread made.
    std::thread([] {}).join();
    const std::size_t descriptorsBefore = openDescriptorCount();
    const std::set<std::string> threadsBefore = threadIDs();
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "visitor throws" : "stop requested");
        std::stop_source stop;
        std::atomic<int> visits{0};
        Ender ender(visits, stop, throws);
        const DirectoryWalker walker(1, GetParam());
        if (throws) {
            EXPECT_THROW((void)walker.walk(dir / "tree", ender, stop.get_token()),
                         std::runtime_error);
        } else {
            EXPECT_THROW((void)walker.walk(dir / "tree", ender, stop.get_token()),
                         CancellationError);
        }
        // A stop is seen by every thread at its next entry, far from the 1,812
        // entries of the whole tree. A visitor's exception is seen only once
        // it has left the visitor, and a loaded machine may hold that thread
        // back while the others walk on, so there only the ending is checked.
        if (!throws) {
            EXPECT_LT(visits.load(), 600);
        }
        EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
        EXPECT_EQ(threadsAddedTo(threadsBefore), std::vector<std::string>{});
    }
}

// A tree holding bind mounts of its own folders and files, made in a private
// mount namespace so the machine's own mounts are untouched:
//   root/
//     a/photo
//     b/   a bind mount of root/a: the same device, so only the mount tells
//     c/   a bind mount of root itself
//     d    a bind mount of root/a/photo, a file
// Each file is met once, in its own place; b, c and d are met, but as part of
// another mount.
TEST_P(DirectoryWalkerTest, aFolderOrFileBoundInsideTheTreeIsAnotherMount)
{
    const testing::TempDir dir;
    const std::string root = (dir / "root").string();
    dir.writeFile("root/a/photo", "x");
    dir.makeFolder("root/b");
    dir.makeFolder("root/c");
    dir.writeFile("root/d");
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            return ::mount((root + "/a").c_str(), (root + "/b").c_str(), nullptr, MS_BIND,
                           nullptr) == 0 &&
                   ::mount(root.c_str(), (root + "/c").c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                   ::mount((root + "/a/photo").c_str(), (root + "/d").c_str(), nullptr, MS_BIND,
                           nullptr) == 0;
        },
        [&] {
            Recorder recorder;
            const auto summary = DirectoryWalker(1, GetParam()).walk(root, recorder);
            std::string text = summary ? "" : "walk failed;";
            for (const auto& [path, kind] : recorder.kinds) {
                text += path.substr(root.size()) +
                        (recorder.otherMounts.contains(path) ? " (another mount);" : ";");
            }
            return text;
        });
    ASSERT_TRUE(seen) << "a private mount namespace could not be made";
    EXPECT_EQ(*seen, "/a;/a/photo;/b (another mount);/c (another mount);/d (another mount);");
}

// An overlay whose layers lie on two file systems (testing/LayeredOverlay.h),
// made in a private mount namespace:
//   merged/           the overlay: its folders report the overlay's device
//     photo           from the lower layer: reports that layer's device
//     notes/plan      from the lower layer
//     new             written through the overlay: reports the upper layer's
//     disk/inside     a tmpfs mounted on the overlay's folder disk
// Only the tmpfs is another mount: the files' devices decide nothing.
TEST_P(DirectoryWalkerTest, anOverlaysFilesFromEitherLayerAreItsOwnAndOnlyAMountInsideIsAnother)
{
    const testing::TempDir dir;
    const std::string merged = dir.makeFolder("merged").string();
    const std::string layers = dir.makeFolder("layers").string();
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            return testing::mountLayeredOverlay(
                       layers, merged,
                       [](const std::string& lower) {
                           std::ofstream(lower + "/photo") << "lower";
                           std::filesystem::create_directories(lower + "/notes");
                           std::ofstream(lower + "/notes/plan") << "lower";
                           std::filesystem::create_directories(lower + "/disk");
                       }) &&
                   ::mount("korvane-test", (merged + "/disk").c_str(), "tmpfs", 0, "size=1m") == 0;
        },
        [&] {
            std::ofstream(merged + "/new") << "upper";
            std::ofstream(merged + "/disk/inside") << "tmpfs";
            struct stat folder {};
            struct stat photo {};
            ::stat(merged.c_str(), &folder);
            ::stat((merged + "/photo").c_str(), &photo);
            std::string text = folder.st_dev == photo.st_dev ? "one device;" : "";
            Recorder recorder;
            const auto summary = DirectoryWalker(1, GetParam()).walk(merged, recorder);
            text += summary ? "" : "walk failed;";
            for (const auto& [path, kind] : recorder.kinds) {
                text += path.substr(merged.size()) +
                        (recorder.otherMounts.contains(path) ? " (another mount);" : ";");
            }
            return text;
        });
    ASSERT_TRUE(seen) << "a private mount namespace could not be made";
    EXPECT_EQ(*seen, "/disk (another mount);/new;/notes;/notes/plan;/photo;");
}

} // namespace
} // namespace korvane::platform::directory_walker_test
