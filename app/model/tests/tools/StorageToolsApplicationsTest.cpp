/*
 * Drives a storage tools model with a fake application scan through two measurements, one that
 * ends normally and one stopped midway. The fake runs off the test thread and is steered by a
 * shared atomic flag and the stop token. The test pumps the event loop until a run ends, then
 * checks the stored result, the change signal and the callback.
 */
#include "model/ModelTask.h"
#include "model/StorageToolsModel.h"
#include "support/CancellationError.h"
#include "testing/EventLoopWait.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace korvane::app::storage_tools_applications_test {
namespace {

using korvane::testing::processUntil;

ApplicationScanResult twoApplications()
{
    ApplicationScanResult result;
    result.applications.resize(2);
    result.applications[0].name = "Editor";
    result.applications[0].path = "/Applications/Editor.app";
    result.applications[1].name = "Player";
    result.applications[1].path = "/Applications/Player.app";
    result.unreadableCount = 1;
    return result;
}

// The menu-bar search reads the last measurement from the tools: it is kept
// once a measurement ends, and a stopped one leaves the previous in place.
TEST(StorageToolsApplicationsTest, aFinishedMeasurementIsKeptAndAStoppedOneChangesNothing)
{
    std::atomic<bool> hold = false;
    StorageToolsServices services;
    services.scanApplications = [&hold](const StorageToolsServices::Progress&,
                                        std::stop_token stop) {
        // With hold false the first run passes straight through; with it true the scan stays in
        // progress until stopped or let go.
        while (hold && !stop.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (stop.stop_requested())
            throw CancellationError();
        return twoApplications();
    };
    StorageToolsModel tools(false, services);
    int handed = 0;
    tools.onApplicationsMeasured = [&handed](const ApplicationScanResult&) { ++handed; };
    QSignalSpy changed(&tools, &StorageToolsModel::applicationsChanged);
    EXPECT_FALSE(tools.applications().has_value());

    tools.measureApplications(true);
    ASSERT_TRUE(tools.activeScan().has_value());
    EXPECT_EQ(tools.activeScan()->tool, StorageToolSection::applications);
    ASSERT_TRUE(processUntil([&] { return !tools.activeScan().has_value(); }));
    ASSERT_TRUE(tools.applications().has_value());
    EXPECT_EQ(*tools.applications(), twoApplications());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(handed, 1);

    hold = true;
    tools.measureApplications(true);
    ASSERT_TRUE(tools.activeScan().has_value());
    tools.stopScan();
    // Cleared only after the stop: the other way round, the scan could leave its loop unstopped
    // and return a result.
    hold = false;
    // Wait for the worker before processing events, or the checks below could pass merely because
    // nothing had arrived yet.
    EXPECT_TRUE(drainWorkerJobs());
    QCoreApplication::processEvents();
    EXPECT_EQ(*tools.applications(), twoApplications());
    // Both runs would yield equal data, so the unchanged counts are what show that the stopped one
    // published nothing.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(handed, 1);
}

} // namespace
} // namespace korvane::app::storage_tools_applications_test
