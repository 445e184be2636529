// Following writes on a drive: one report per batch of events, nothing from
// before the watcher started, top-level folders made later followed too,
// nothing after stop(), and the fallback for a folder that cannot be watched.

#include "model/DriveChangeWatcher.h"

#include "testing/EventLoopWait.h"
#include "testing/TempDir.h"

#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

namespace korvane::app::drive_change_watcher_test {
namespace {

using namespace std::chrono_literals;

bool settle(const std::function<bool()>& done)
{
    return korvane::testing::processUntil(done);
}

TEST(driveChangeWatcher, aBurstOfWritesIsReportedOnceAfterTheLatency)
{
    korvane::testing::TempDir drive;
    drive.writeFile("Footage/old.mov", "before");
    drive.writeFile(".hidden/x", "x");
    int reports = 0;
    DriveChangeWatcher watcher(
        drive.path().string(), [&reports] { ++reports; }, 200ms);
    EXPECT_EQ(watcher.mode(), DriveChangeWatcher::Mode::fileEvents);
    EXPECT_EQ(watcher.watchCount(), 2u) << "the mount folder and Footage, not hidden folders";
    QTest::qWait(300);
    EXPECT_EQ(reports, 0) << "what happened before the watcher started is never reported";

    drive.writeFile("Footage/a.mov", "a");
    drive.writeFile("b.txt", "b");
    drive.writeFile("Footage/c.mov", "c");
    QTest::qWait(50);
    EXPECT_EQ(reports, 0) << "still gathering";
    ASSERT_TRUE(settle([&] { return reports == 1; }));
    QTest::qWait(300);
    EXPECT_EQ(reports, 1) << "one report for the whole burst";
}

TEST(driveChangeWatcher, newTopFoldersAreFollowedAndDeeperOnesAreNot)
{
    korvane::testing::TempDir drive;
    drive.writeFile("Footage/Day 1/old.mov", "before");
    int reports = 0;
    DriveChangeWatcher watcher(
        drive.path().string(), [&reports] { ++reports; }, 50ms);

    std::filesystem::create_directory(drive.path() / "New");
    ASSERT_TRUE(settle([&] { return reports == 1; }));
    EXPECT_EQ(watcher.watchCount(), 3u);
    drive.writeFile("New/x", "x");
    ASSERT_TRUE(settle([&] { return reports == 2; })) << "a write in a new top folder counts";

    // A write two levels down is beyond the watches (the model compares
    // the used space for such changes).
    drive.writeFile("Footage/Day 1/deep.mov", "deep");
    QTest::qWait(250);
    EXPECT_EQ(reports, 2);

    watcher.stop();
    drive.writeFile("Footage/after.mov", "after");
    QTest::qWait(200);
    EXPECT_EQ(reports, 2) << "nothing after stop()";
    watcher.stop(); // a second stop does nothing
}

TEST(driveChangeWatcher, aFolderThatCannotBeWatchedFallsBackToTheUsedSpace)
{
    korvane::testing::TempDir drive;
    drive.writeFile("file", "x");
    for (const std::string& path :
         {(drive.path() / "missing").string(), (drive.path() / "file").string()}) {
        const DriveChangeWatcher watcher(
            path, [] {}, 50ms);
        EXPECT_EQ(watcher.mode(), DriveChangeWatcher::Mode::usedSpace) << path;
        EXPECT_EQ(watcher.fallback(), DriveChangeWatcher::Fallback::unavailable) << path;
        EXPECT_EQ(watcher.watchCount(), 0u);
    }
}

} // namespace
} // namespace korvane::app::drive_change_watcher_test
