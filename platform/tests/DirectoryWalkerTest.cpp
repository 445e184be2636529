#include "platform/DirectoryWalker.h"

#include "support/CancellationError.h"
#include "testing/TempDir.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {
namespace {

std::size_t openDescriptorCount()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// Records every entry by path.
class Recorder final : public WalkVisitor {
public:
    void visit(const WalkEntry& entry) override
    {
        kinds[entry.path()] = entry.status().kind;
        EXPECT_EQ(entry.path().substr(entry.path().size() - entry.name().size()), entry.name());
    }
    void checkpoint(std::int64_t entryCount) override { checkpoints.push_back(entryCount); }

    std::map<std::string, FileKind> kinds;
    std::vector<std::int64_t> checkpoints;
};

TEST(DirectoryWalkerTest, reportsEveryEntryOnceWithItsPathAndNeverFollowsLinks)
{
    testing::TempDir dir;
    dir.writeFile("tree/a.txt", "a");
    dir.writeFile("tree/sub/b.txt", "bb");
    dir.makeFolder("outside/hidden");
    std::filesystem::create_symlink(dir / "outside", dir / "tree/sub/to-outside");
    ASSERT_EQ(::mkfifo((dir / "tree/pipe").c_str(), 0600), 0);

    Recorder recorder;
    const std::string root = (dir / "tree").string() + "//";
    const auto summary = DirectoryWalker(2).walk(root, recorder);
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
    EXPECT_EQ(recorder.checkpoints, (std::vector<std::int64_t>{2, 4}));
}

TEST(DirectoryWalkerTest, theStartMustBeAFolderThatIsNotALink)
{
    testing::TempDir dir;
    const auto file = dir.writeFile("file", "x");
    dir.makeFolder("folder");
    std::filesystem::create_symlink(dir / "folder", dir / "link");
    Recorder recorder;
    const DirectoryWalker walker(2048);
    EXPECT_EQ(walker.walk(file, recorder).error(), WalkError::notAFolder);
    EXPECT_EQ(walker.walk(dir / "link", recorder).error(), WalkError::notAFolder);
    EXPECT_EQ(walker.walk(dir / "missing", recorder).error(), WalkError::notFound);
    EXPECT_TRUE(recorder.kinds.empty());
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
TEST(DirectoryWalkerTest, deepTreesNeitherRecurseNorRunOutOfDescriptors)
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
        void visit(const WalkEntry& entry) override
        {
            ++entries;
            if (entry.name() == "end") {
                endPath = entry.path();
            }
            mostDescriptors = std::max(mostDescriptors, openDescriptorCount());
        }
        std::int64_t entries = 0;
        std::string endPath;
        std::size_t mostDescriptors = 0;
    } counter;
    const std::size_t descriptorsBefore = openDescriptorCount();
    const auto summary = DirectoryWalker(2048).walk(dir / "tree", counter);
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
    // The walk's own bound, plus the listing of /proc/self/fd itself.
    EXPECT_LE(counter.mostDescriptors, descriptorsBefore + 64 + 2);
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

TEST(DirectoryWalkerTest, cancellationIsCheckedOnlyAtTheIntervalAndThrows)
{
    testing::TempDir dir;
    for (int i = 0; i < 4; ++i) {
        dir.writeFile("tree/f" + std::to_string(i), "x");
    }
    std::stop_source stop;
    stop.request_stop();
    Recorder recorder;
    // Four entries never reach a check at every fifth.
    EXPECT_EQ(DirectoryWalker(5).walk(dir / "tree", recorder, stop.get_token())->entryCount, 4);
    EXPECT_THROW((void)DirectoryWalker(4).walk(dir / "tree", recorder, stop.get_token()),
                 CancellationError);
}

} // namespace
} // namespace korvane::platform
