#include "system/FileEventsChangeLog.h"

#include "platform/InotifyFileEvents.h"
#include "testing/TempDir.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace korvane::file_events_change_log_test {
namespace {

namespace fs = std::filesystem;
using platform::InotifyFileEvents;

// A change log over a journal of its own, read only when asked, so the tests
// decide when events are taken in.
FileEventsChangeLog onDemandLog()
{
    return FileEventsChangeLog(std::make_shared<InotifyFileEvents>(
        InotifyFileEvents::Options{.reading = InotifyFileEvents::Reading::onDemand}));
}

// root/ with Documents/Projects/ and Music/.
struct Home {
    testing::TempDir dir;
    std::string root = (dir / "home").string();

    Home()
    {
        dir.makeFolder("home/Documents/Projects");
        dir.makeFolder("home/Music");
    }
};

TEST(FileEventsChangeLogTest, noChangeIsAnEmptyListAndAChangeNamesItsFolder)
{
    const Home home;
    const auto log = onDemandLog();
    const auto position = log.position(home.root);
    ASSERT_TRUE(position);
    EXPECT_FALSE(position->journal.empty());

    EXPECT_EQ(log.changes(home.root, *position), std::vector<ChangedFolder>{});

    std::ofstream(home.root + "/Documents/Projects/notes.txt") << "x";
    EXPECT_EQ(log.changes(home.root, *position),
              (std::vector<ChangedFolder>{{home.root + "/Documents/Projects", false}}));
    // Asked from a later position, the earlier change is not repeated.
    const auto later = log.position(home.root);
    ASSERT_TRUE(later);
    EXPECT_EQ(log.changes(home.root, *later), std::vector<ChangedFolder>{});
}

TEST(FileEventsChangeLogTest, aPositionFromAnotherRunGetsNoAnswer)
{
    const Home home;
    const auto earlierRun = onDemandLog();
    const auto stored = earlierRun.position(home.root);
    ASSERT_TRUE(stored);

    const auto thisRun = onDemandLog();
    ASSERT_TRUE(thisRun.position(home.root));
    EXPECT_EQ(thisRun.changes(home.root, *stored), std::nullopt);
    // Nor does a position without a journal, or a journal that never was.
    EXPECT_EQ(thisRun.changes(home.root, {stored->eventID, ""}), std::nullopt);
    EXPECT_EQ(thisRun.changes(home.root, {0, "00000000-0000-0000-0000-000000000000"}),
              std::nullopt);
}

TEST(FileEventsChangeLogTest, aFolderThatCannotBeFollowedHasNoPosition)
{
    const Home home;
    const auto log = onDemandLog();
    EXPECT_EQ(log.position(home.root + "/missing"), std::nullopt);
    EXPECT_EQ(log.position(""), std::nullopt);
    std::ofstream(home.root + "/file") << "x";
    EXPECT_EQ(log.position(home.root + "/file"), std::nullopt);
}

TEST(FileEventsChangeLogTest, queueOverflowIsARecursiveChangeOfTheRoot)
{
    std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
    long limit = 0;
    if (!(limitFile >> limit) || limit <= 0 || limit > 200'000) {
        GTEST_SKIP() << "the event queue limit is " << limit << ", too large to fill in a test";
    }
    const Home home;
    const auto log = onDemandLog();
    const auto position = log.position(home.root);
    ASSERT_TRUE(position);

    // Nobody reads while the files are made: two events each overflow the
    // kernel's queue.
    for (long i = 0; i < limit / 2 + 100; ++i) {
        const std::string file = home.root + "/Music/" + std::to_string(i);
        const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    EXPECT_EQ(log.changes(home.root, *position), (std::vector<ChangedFolder>{{home.root, true}}));
}

} // namespace
} // namespace korvane::file_events_change_log_test
