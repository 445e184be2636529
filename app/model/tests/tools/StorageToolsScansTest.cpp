// The tool scans of the storage tools model: one at a time, a replaced or
// stopped scan's outcome ignored, pause and resume, the deferred loads, and
// what a failure shows.

#include "model/ModelTask.h"
#include "model/StorageToolsModel.h"
#include "support/CancellationError.h"
#include "testing/EventLoopWait.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace korvane::app::storage_tools_scans_test {
namespace {

using korvane::testing::processUntil;

// A scan closure that runs until released; it waits at the pause gate like
// the real scanners and reports progress once.
struct Held {
    std::atomic<bool> release = false;
    std::atomic<bool> fail = false;
    std::atomic<int> started = 0;

    void hold(ScanPauseGate* gate, std::stop_token stop) const
    {
        while (!release) {
            ScanPauseGate::waitIfPaused(gate, stop);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (fail) {
            throw std::system_error(std::make_error_code(std::errc::permission_denied));
        }
    }
};

LargestFilesResult largest(const std::string& path)
{
    LargestFilesResult result;
    result.roots = {"/home/u"};
    result.files = {{path, 10, 4096, std::nullopt, false}};
    return result;
}

TrashScanReport emptyTrash()
{
    TrashScanReport report;
    report.locations = {{"/home/u/.local/share/Trash", TrashLocationReport::Kind::home,
                         std::nullopt, TrashLocationReport::Readable{}}};
    return report;
}

struct Fixture {
    Held largestRun, duplicateRun, trashRun, applicationsRun;

    // Scans still held end before the closures they run go away.
    ~Fixture()
    {
        for (Held* run : {&largestRun, &duplicateRun, &trashRun, &applicationsRun}) {
            run->release = true;
        }
        EXPECT_TRUE(drainWorkerJobs());
    }

    std::atomic<int> largestCalls = 0;
    std::atomic<int> trashCalls = 0;
    std::mutex niceMutex;
    std::vector<int> applicationNice; // guarded by niceMutex

    StorageToolsServices services()
    {
        StorageToolsServices services;
        services.homeURL = "/home/u";
        services.scanLargestFiles =
            [this](const std::vector<std::string>& roots, ScanPauseGate* gate,
                   const StorageToolsServices::Progress& progress, std::stop_token stop) {
                const int call = ++largestCalls;
                progress({"Finding large files", call * 10, 0});
                largestRun.hold(gate, stop);
                return largest(roots.front() + "/file" + std::to_string(call));
            };
        services.scanDuplicates = [this](const std::vector<std::string>& roots, ScanPauseGate* gate,
                                         const StorageToolsServices::Progress&,
                                         std::stop_token stop) {
            duplicateRun.hold(gate, stop);
            DuplicateScanResult result;
            result.roots = roots;
            return result;
        };
        services.scanTrash = [this](std::stop_token stop) {
            ++trashCalls;
            trashRun.hold(nullptr, stop);
            return emptyTrash();
        };
        services.scanApplications = [this](const StorageToolsServices::Progress&,
                                           std::stop_token stop) {
            {
                // The nice value of the thread the measurement runs on.
                const std::scoped_lock lock(niceMutex);
                applicationNice.push_back(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())));
            }
            applicationsRun.hold(nullptr, stop);
            return ApplicationScanResult{};
        };
        return services;
    }
};

// A second start replaces the running scan: the first one's result, arriving
// later, changes nothing; the second one's is applied.
TEST(storageToolsScans, aReplacedScansOutcomeIsIgnored)
{
    Fixture fixture;
    StorageToolsModel tools(false, fixture.services());
    tools.findLargestFiles({"/first"});
    const Uuid first = tools.activeScan()->id;
    EXPECT_TRUE(tools.activeScan()->canPause());
    tools.findDuplicates({"/second"});
    ASSERT_TRUE(tools.activeScan());
    EXPECT_NE(tools.activeScan()->id, first);
    EXPECT_EQ(tools.activeScan()->tool, StorageToolSection::duplicates);
    // The first scan's worker ends and its outcome reaches the main thread:
    // its job is counted as ended only once the main thread took it back.
    const int heldJobs = workerJobsInFlight();
    ASSERT_EQ(heldJobs, 2) << "the replaced scan and its successor are both held";
    fixture.largestRun.release = true;
    ASSERT_TRUE(processUntil([&] { return workerJobsInFlight() == heldJobs - 1; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(tools.largestFiles()) << "the replaced scan's result is dropped";
    EXPECT_EQ(tools.activeScan()->tool, StorageToolSection::duplicates);
    fixture.duplicateRun.release = true;
    ASSERT_TRUE(processUntil([&] { return !tools.activeScan(); }));
    ASSERT_TRUE(tools.duplicates());
    EXPECT_EQ(tools.duplicates()->roots, std::vector<std::string>{"/second"});

    // An empty list of folders starts nothing and leaves nothing running.
    tools.findLargestFiles({});
    EXPECT_FALSE(tools.activeScan());
}

// A measurement nobody waits for runs at background priority until the
// person opens Explore: then it starts again at the user's priority, as quiet
// as it was. What the user asked for, or another tool's scan, is left alone.
TEST(storageToolsScans, aBackgroundMeasurementIsRaisedWhenExploreIsOpened)
{
    Fixture fixture;
    StorageToolsModel tools(false, fixture.services());
    tools.measureApplications(/*quiet=*/true, TaskPriority::background);
    ASSERT_TRUE(tools.activeScan());
    const StorageToolScanOperation background = *tools.activeScan();
    EXPECT_EQ(background.priority, TaskPriority::background);
    ASSERT_TRUE(processUntil([&] {
        const std::scoped_lock lock(fixture.niceMutex);
        return !fixture.applicationNice.empty();
    }));

    tools.selectTool(StorageToolSection::largestFiles);
    ASSERT_TRUE(tools.activeScan());
    EXPECT_NE(tools.activeScan()->id, background.id) << "a new operation";
    EXPECT_EQ(tools.activeScan()->tool, StorageToolSection::applications);
    EXPECT_EQ(tools.activeScan()->priority, TaskPriority::utility);
    EXPECT_TRUE(tools.activeScan()->isQuiet);
    ASSERT_TRUE(processUntil([&] {
        const std::scoped_lock lock(fixture.niceMutex);
        return fixture.applicationNice.size() == 2;
    }));
    {
        const std::scoped_lock lock(fixture.niceMutex);
        EXPECT_EQ(fixture.applicationNice[0], 10) << "background work yields";
        EXPECT_EQ(fixture.applicationNice[1], getpriority(PRIO_PROCESS, 0))
            << "the raised measurement runs as the program does";
    }

    // Raised once: selecting again changes nothing, nor does a user's scan.
    const Uuid raised = tools.activeScan()->id;
    tools.selectTool(StorageToolSection::trash);
    EXPECT_EQ(tools.activeScan()->id, raised);
    tools.stopScan();
    tools.measureApplications(/*quiet=*/false);
    const Uuid users = tools.activeScan()->id;
    tools.selectTool(StorageToolSection::map);
    EXPECT_EQ(tools.activeScan()->id, users);
    std::vector<std::string> announced;
    tools.announce = [&](const std::string& text) { announced.push_back(text); };
    fixture.largestRun.release = false;
    tools.findLargestFiles({"/home/u"});
    const Uuid largestScan = tools.activeScan()->id;
    tools.selectTool(StorageToolSection::applications);
    EXPECT_EQ(tools.activeScan()->id, largestScan);
    tools.stopScan();
}

// Progress moves only the scan status: the pages that follow a scan's start
// and end hear nothing of it.
TEST(storageToolsScans, progressIsItsOwnSignal)
{
    Fixture fixture;
    StorageToolsModel tools(false, fixture.services());
    tools.findLargestFiles({"/home/u"});
    QSignalSpy started(&tools, &StorageToolsModel::activeScanChanged);
    QSignalSpy progressed(&tools, &StorageToolsModel::scanProgressChanged);
    ASSERT_TRUE(processUntil([&] { return tools.activeScan()->progress.filesScanned == 10; }));
    EXPECT_EQ(progressed.count(), 1);
    EXPECT_EQ(started.count(), 0);
    tools.stopScan();
    EXPECT_EQ(started.count(), 1);
}

// Pause holds the scanner at its gate and drops progress; resume lets it
// finish. Stop ends a paused scan: the notice says nothing changed and the
// previous result stays.
TEST(storageToolsScans, pauseResumeAndStop)
{
    Fixture fixture;
    StorageToolsModel tools(false, fixture.services());
    fixture.largestRun.release = true;
    tools.findLargestFiles({"/home/u"});
    ASSERT_TRUE(processUntil([&] { return tools.largestFiles().has_value(); }));
    const LargestFilesResult before = *tools.largestFiles();

    std::vector<std::string> announced;
    tools.announce = [&](const std::string& text) { announced.push_back(text); };
    fixture.largestRun.release = false;
    tools.findLargestFiles({"/home/u"});
    ASSERT_TRUE(processUntil([&] { return tools.activeScan()->progress.filesScanned == 20; }))
        << "progress reaches the operation";
    tools.pauseScan();
    tools.pauseScan();
    EXPECT_TRUE(tools.activeScan()->isPaused);
    EXPECT_EQ(announced, std::vector<std::string>{"Largest files scan paused"})
        << "pausing twice announces once";
    tools.resumeScan();
    EXPECT_FALSE(tools.activeScan()->isPaused);
    EXPECT_EQ(announced.back(), "Largest Files scan resumed");

    tools.pauseScan();
    tools.stopScan();
    EXPECT_FALSE(tools.activeScan());
    EXPECT_EQ(tools.notice(), "Scan stopped. No files were changed.");
    EXPECT_EQ(tools.noticeTool(), StorageToolSection::largestFiles);
    EXPECT_TRUE(drainWorkerJobs());
    QCoreApplication::processEvents();
    EXPECT_EQ(*tools.largestFiles(), before);
    EXPECT_EQ(tools.notice(), "Scan stopped. No files were changed.");

    // Neither the Trash nor the applications scan pauses.
    tools.measureTrash();
    tools.pauseScan();
    EXPECT_FALSE(tools.activeScan()->isPaused);
    tools.stopScan();
}

// Selecting a tool that needs its load while another scan runs defers the
// load to that scan's end; it runs only while the tool is still selected.
TEST(storageToolsScans, automaticLoadsWaitForTheRunningScan)
{
    for (const bool switchAway : {false, true}) {
        SCOPED_TRACE(switchAway);
        Fixture fixture;
        StorageToolsModel tools(false, fixture.services());
        EXPECT_FALSE(tools.needsAutomaticLoad(StorageToolSection::largestFiles));
        tools.findDuplicates({"/home/u"});
        tools.selectTool(StorageToolSection::trash);
        EXPECT_EQ(tools.deferredAutomaticLoad(), StorageToolSection::trash);
        EXPECT_EQ(tools.activeScan()->tool, StorageToolSection::duplicates);
        if (switchAway) {
            tools.selectTool(StorageToolSection::map);
            EXPECT_FALSE(tools.deferredAutomaticLoad());
        }
        fixture.duplicateRun.release = true;
        ASSERT_TRUE(processUntil([&] { return tools.duplicates().has_value(); }));
        if (switchAway) {
            EXPECT_FALSE(tools.activeScan());
            EXPECT_EQ(fixture.trashCalls, 0);
        } else {
            ASSERT_TRUE(tools.activeScan()) << "the Trash is measured in the same turn";
            EXPECT_EQ(tools.activeScan()->tool, StorageToolSection::trash);
            fixture.trashRun.release = true;
            ASSERT_TRUE(processUntil([&] { return tools.trashReport().has_value(); }));
        }
    }
}

// A refresh of the Trash waits for the running scan; a stop starts it.
TEST(storageToolsScans, aTrashRefreshWaitsForTheRunningScan)
{
    Fixture fixture;
    fixture.trashRun.release = true;
    StorageToolsModel tools(false, fixture.services());
    tools.refreshTrash();
    EXPECT_FALSE(tools.activeScan()) << "never measured and not shown: nothing to refresh";
    tools.setSelection(StorageToolSection::trash);
    tools.findLargestFiles({"/home/u"});
    tools.refreshTrash();
    EXPECT_TRUE(tools.pendingTrashRefresh());
    EXPECT_EQ(tools.activeScan()->tool, StorageToolSection::largestFiles);
    EXPECT_EQ(tools.scanButtonHelp(),
              "Largest Files is scanning. Stop that scan before starting another.");
    tools.stopScan();
    ASSERT_TRUE(tools.activeScan());
    EXPECT_EQ(tools.activeScan()->tool, StorageToolSection::trash);
    EXPECT_FALSE(tools.pendingTrashRefresh());
    ASSERT_TRUE(processUntil([&] { return !tools.activeScan(); }));
    EXPECT_EQ(tools.trashPageState().kind, TrashPageState::Kind::confirmedEmpty);
    EXPECT_EQ(tools.scanButtonHelp(), "Start a storage scan.");
    fixture.largestRun.release = true;
    EXPECT_TRUE(drainWorkerJobs());
}

// What each tool's failure shows, and that a failure keeps the last result.
TEST(storageToolsScans, failuresShowWhereTheirToolSays)
{
    Fixture fixture;
    StorageToolsModel tools(false, fixture.services());
    fixture.largestRun.release = true;
    tools.findLargestFiles({"/home/u"});
    ASSERT_TRUE(processUntil([&] { return tools.largestFiles().has_value(); }));
    const LargestFilesResult kept = *tools.largestFiles();

    fixture.largestRun.fail = true;
    tools.findLargestFiles({"/home/u"});
    ASSERT_TRUE(processUntil([&] { return !tools.activeScan(); }));
    ASSERT_TRUE(tools.scanFailure());
    EXPECT_EQ(tools.scanFailure()->tool, StorageToolSection::largestFiles);
    EXPECT_EQ(tools.scanFailure()->message,
              "Korvane couldn't finish this scan. Some files in this folder may be protected by "
              "the system. Try a smaller folder, or check Privacy & Access.")
        << "in the Linux wording";
    const std::string description = std::make_error_code(std::errc::permission_denied).message();
    EXPECT_EQ(tools.scanFailure()->details,
              description + " (generic " + std::to_string(EACCES) + ")");
    EXPECT_EQ(*tools.largestFiles(), kept);

    // Another tool's scan leaves the banner; the same tool's next start clears it.
    fixture.duplicateRun.release = true;
    tools.findDuplicates({"/home/u"});
    ASSERT_TRUE(processUntil([&] { return !tools.activeScan(); }));
    EXPECT_TRUE(tools.scanFailure());
    fixture.largestRun.fail = false;
    tools.findLargestFiles({"/home/u"});
    EXPECT_FALSE(tools.scanFailure());
    ASSERT_TRUE(processUntil([&] { return !tools.activeScan(); }));

    fixture.trashRun.release = true;
    fixture.trashRun.fail = true;
    tools.measureTrash();
    ASSERT_TRUE(processUntil([&] { return !tools.activeScan(); }));
    EXPECT_EQ(tools.trashError(), "Korvane couldn't measure the Trash: " + description);
    EXPECT_EQ(tools.trashPageState(),
              (TrashPageState{TrashPageState::Kind::failed, *tools.trashError()}));

    fixture.applicationsRun.release = true;
    fixture.applicationsRun.fail = true;
    tools.measureApplications(true);
    ASSERT_TRUE(processUntil([&] { return !tools.activeScan(); }));
    EXPECT_FALSE(tools.errorMessage()) << "a quiet measurement's failure is only logged";
    tools.measureApplications(false);
    ASSERT_TRUE(processUntil([&] { return !tools.activeScan(); }));
    EXPECT_EQ(tools.errorMessage(), "The scan could not finish: " + description +
                                        " Review the selected folder and Privacy & Access, "
                                        "then try again.");
}

// The Trash page state from the report, the error and the running scan.
TEST(storageToolsScans, trashPageStates)
{
    using Kind = TrashPageState::Kind;
    TrashScanReport denied;
    OperationFailure failure;
    failure.domain = "NSCocoaErrorDomain";
    failure.code = 257;
    failure.localizedDescription = "No permission";
    denied.locations = {{"/t", TrashLocationReport::Kind::home, std::nullopt,
                         TrashLocationReport::AccessDenied{failure}}};
    TrashScanReport failed;
    failed.locations = {{"/t", TrashLocationReport::Kind::home, std::nullopt,
                         TrashLocationReport::Failed{failure}}};
    TrashScanReport partial = emptyTrash();
    partial.locations.push_back(denied.locations.front());
    partial.locations.front().state = TrashLocationReport::Readable{3, 10, 10, true};
    const struct {
        std::optional<TrashScanReport> report;
        std::optional<std::string> error;
        bool running;
        TrashPageState expected;
    } cases[] = {
        {std::nullopt, std::nullopt, false, {Kind::notScanned, {}}},
        {std::nullopt, std::nullopt, true, {Kind::loading, {}}},
        {std::nullopt, "broke", true, {Kind::failed, "broke"}},
        {emptyTrash(), "ignored while a report shows", false, {Kind::confirmedEmpty, {}}},
        {partial, std::nullopt, false, {Kind::partiallyAvailable, {}}},
        {denied, std::nullopt, false, {Kind::accessDenied, {}}},
        {failed,
         std::nullopt,
         false,
         {Kind::failed, "No permission (" + failure.technicalDetail() + ")"}},
        {TrashScanReport{},
         std::nullopt,
         false,
         {Kind::failed, "Korvane couldn't read the Trash."}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(trashPageStateOf(test.report, test.error, test.running), test.expected)
            << test.expected.name() << " " << test.expected.message;
    }
}

} // namespace
} // namespace korvane::app::storage_tools_scans_test
