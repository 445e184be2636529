/*
 * Follows a Trash folder in a temporary home through real file operations and counts the changed
 * signals of the monitor. waitFor processes events until an expected signal has come, and settle
 * then gives an unwanted extra one time to show up. The cases cover the event-driven mode, the
 * polling used while the folders are incomplete, the switch between the two, and the handle that
 * owns a monitor. The last test only looks at the Trash of the user who runs it.
 */
#include "system/TrashChangeMonitor.h"

#include "platform/XdgTrash.h"
#include "testing/EventLoopWait.h"
#include "testing/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace korvane::app::trash_change_monitor_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Processes events for the whole time even when a signal arrives, unlike waitFor, which returns as
// soon as its count is reached. Use it before asserting that a count did not grow.
void settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// Waits until `count` reaches `at least` or the patient deadline passes.
bool waitFor(const int& count, int atLeast)
{
    return korvane::testing::processUntil([&] { return count >= atLeast; });
}

// The order of the members matters: trash is built from home, and monitor comes last so that it is
// destroyed first, before the counter its signal writes to and the folder it watches.
class TrashChangeMonitorTest : public ::testing::Test {
protected:
    korvane::testing::TempDir home;
    fs::path trash = home / ".local/share/Trash";
    int changes = 0;
    std::unique_ptr<TrashChangeMonitor> monitor;

    void makeTrash()
    {
        fs::create_directories(trash / "files");
        fs::create_directories(trash / "info");
    }
    // The signal is connected before start, so nothing emitted from then on is missed.
    void watch(std::chrono::milliseconds interval = 200ms)
    {
        monitor = std::make_unique<TrashChangeMonitor>(trash.string(), interval);
        QObject::connect(monitor.get(), &TrashChangeMonitor::changed, [this] { ++changes; });
        monitor->start();
    }
};

TEST_F(TrashChangeMonitorTest, trashingPuttingBackAndEmptyingEachSignalABurstOnce)
{
    makeTrash();
    // Far longer than the settles below, so the signals checked here do not rest on the short
    // interval the other tests use.
    watch(5s);
    ASSERT_TRUE(monitor->usesEvents());

    // Trashing ten items at once: one signal.
    for (int i = 0; i < 10; ++i) {
        // Each item makes a file in both folders, twenty new files in all, which must still give
        // one signal.
        std::ofstream(trash / "info" / ("item" + std::to_string(i) + ".trashinfo")) << "x";
        std::ofstream(trash / "files" / ("item" + std::to_string(i))) << "x";
    }
    ASSERT_TRUE(waitFor(changes, 1));
    settle(300);
    EXPECT_EQ(changes, 1);

    fs::rename(trash / "files/item3", home / "item3"); // put back
    ASSERT_TRUE(waitFor(changes, 2));
    for (const auto& entry : fs::directory_iterator(trash / "files")) { // emptied
        fs::remove_all(entry.path());
    }
    ASSERT_TRUE(waitFor(changes, 3));
    // Changes deeper down are not the Trash's own.
    settle(300);
    // Taken after settling, since emptying may end in more than one signal; the checks below count
    // from here.
    const int before = changes;
    fs::create_directory(trash / "files/folder");
    ASSERT_TRUE(waitFor(changes, before + 1));
    settle(300);
    // Written inside a subfolder of files. The count must stay at the one signal that creating the
    // subfolder gave.
    std::ofstream(trash / "files/folder/inner") << "x";
    settle(400);
    EXPECT_EQ(changes, before + 1);
}

TEST_F(TrashChangeMonitorTest, theWatchSurvivesTheTrashBeingRemovedAndMadeAgain)
{
    makeTrash();
    watch();
    ASSERT_TRUE(monitor->usesEvents());
    fs::remove_all(trash);
    ASSERT_TRUE(waitFor(changes, 1));
    // No watch is kept on the removed folders: polling until they are back.
    EXPECT_FALSE(monitor->usesEvents());
    EXPECT_EQ(monitor->eventDescriptor(), -1);

    makeTrash();
    ASSERT_TRUE(waitFor(changes, 2));
    EXPECT_TRUE(monitor->usesEvents());
    settle(300);
    // Making the two folders again may signal more than once, so the later steps compare with a
    // fresh baseline instead of a fixed number.
    const int before = changes;
    std::ofstream(trash / "files/new") << "x";
    ASSERT_TRUE(waitFor(changes, before + 1));

    // Renamed away: the old folder is no longer followed.
    fs::rename(trash, home / "Trash.old");
    ASSERT_TRUE(waitFor(changes, before + 2));
    makeTrash();
    ASSERT_TRUE(waitFor(changes, before + 3));
    settle(500);
    const int settled = changes;
    // The folder still exists under its new name. A watch that stayed with the moved directory
    // instead of the path would count this write.
    std::ofstream(home / "Trash.old/files/ignored") << "x";
    settle(500);
    EXPECT_EQ(changes, settled);
}

TEST_F(TrashChangeMonitorTest, pollingUntilTheTrashExists)
{
    watch();
    EXPECT_FALSE(monitor->usesEvents());
    // At 200 ms an interval, 700 ms covers about three ticks.
    settle(700); // several ticks, nothing there, nothing changes
    EXPECT_EQ(changes, 0);
    fs::create_directories(trash / "files"); // half there: still polling, but changed
    ASSERT_TRUE(waitFor(changes, 1));
    EXPECT_FALSE(monitor->usesEvents());
    settle(500);
    // The half-made state is reported once, not again at each tick.
    EXPECT_EQ(changes, 1);
    fs::create_directories(trash / "info");
    ASSERT_TRUE(waitFor(changes, 2));
    EXPECT_TRUE(monitor->usesEvents());
    settle(400);
    EXPECT_EQ(changes, 2);
}

TEST_F(TrashChangeMonitorTest, stoppingAndReplacingEndTheWatch)
{
    makeTrash();
    TrashWatchHandle handle;
    int first = 0;
    int second = 0;
    auto one = std::make_unique<TrashChangeMonitor>(trash.string(), 200ms);
    QObject::connect(one.get(), &TrashChangeMonitor::changed, [&] { ++first; });
    handle.start(std::move(one));
    auto two = std::make_unique<TrashChangeMonitor>(trash.string(), 200ms);
    QObject::connect(two.get(), &TrashChangeMonitor::changed, [&] { ++second; });
    // Starting the second monitor must end the first, whose counter is expected to stay at 0 for
    // the write below.
    handle.start(std::move(two));
    std::ofstream(trash / "files/a") << "x";
    ASSERT_TRUE(waitFor(second, 1));
    EXPECT_EQ(first, 0);
    handle.cancel();
    // Cancelling twice is deliberate: the second call finds nothing to stop and must do no harm.
    handle.cancel();
    EXPECT_EQ(handle.monitor(), nullptr);
    std::ofstream(trash / "files/b") << "x";
    // Twice the interval, so a monitor that was still polling would have had time to notice the
    // new file.
    settle(400);
    EXPECT_EQ(second, 1);
}

} // namespace
} // namespace korvane::app::trash_change_monitor_test

namespace korvane::app::trash_change_monitor_test {
namespace {

TEST(TrashChangeMonitorLiveTest, thisUsersTrashIsFollowedOrPolled)
{
    // Only watched, never written.
    const auto trash = platform::XdgTrash(platform::XdgTrash::liveEnvironment()).homeTrash();
    TrashChangeMonitor monitor(trash.path);
    monitor.start();
    const bool complete = fs::is_directory(trash.filesPath()) && fs::is_directory(trash.infoPath());
    // The expected mode depends on the machine: events exactly when both folders exist, polling
    // otherwise.
    EXPECT_EQ(monitor.usesEvents(), complete) << "the machine's Trash at " << trash.path;
    monitor.stop();
    EXPECT_EQ(monitor.eventDescriptor(), -1);
}

} // namespace
} // namespace korvane::app::trash_change_monitor_test
