#include "ScanTesting.h"
#include "recipes/RuleStore.h"
#include "scan/FileSystemScanner.h"
#include "support/CancellationError.h"
#include "testing/Patience.h"

#include <algorithm>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace korvane::file_system_scanner_run_test {
namespace {

using testing::makeRule;
using testing::ScanFixture;

// Collects the progress of a run.
struct ProgressLog {
    std::vector<ScanProgress> updates;
    std::function<void(const ScanProgress&)> callback()
    {
        return [this](const ScanProgress& progress) { updates.push_back(progress); };
    }
    std::vector<std::string> labels() const
    {
        std::vector<std::string> labels;
        for (const ScanProgress& progress : updates) {
            labels.push_back(progress.currentLabel);
        }
        return labels;
    }
};

// Holds every simulator-runtime probe inside the tool runner until the test
// releases it, first come first released, and counts how many are inside at
// once. Shared with the runner's handler, which may outlive the test's frame.
class ProbeSpy {
public:
    platform::FakeToolRunner::Result enter()
    {
        std::unique_lock lock(m_mutex);
        const int arrival = m_arrived++;
        ++m_active;
        m_maxActive = std::max(m_maxActive, m_active);
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_released > arrival; });
        --m_active;
        m_changed.notify_all();
        return platform::FakeToolRunner::exited(1);
    }

    // Waits until `arrived` probes have entered and `active` are inside.
    bool waitFor(int arrived, int active)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, korvane::testing::patience,
                                  [&] { return m_arrived == arrived && m_active == active; });
    }

    void release(int count = 1)
    {
        {
            std::lock_guard lock(m_mutex);
            m_released += count;
        }
        m_changed.notify_all();
    }

    int arrived() const
    {
        std::lock_guard lock(m_mutex);
        return m_arrived;
    }
    int maxActive() const
    {
        std::lock_guard lock(m_mutex);
        return m_maxActive;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_arrived = 0;   // guarded by m_mutex
    int m_active = 0;    // guarded by m_mutex
    int m_maxActive = 0; // guarded by m_mutex
    int m_released = 0;  // guarded by m_mutex
};

// A fixture whose simulator-runtime recipes all go through a ProbeSpy.
struct SpiedFixture : ScanFixture {
    std::shared_ptr<ProbeSpy> spy = std::make_shared<ProbeSpy>();

    SpiedFixture()
    {
        const auto simctl = dir.writeFile("Developer/usr/bin/simctl", "#!/bin/sh\n");
        ::chmod(simctl.c_str(), 0755);
        environment.developerDirectory = (dir / "Developer").string();
        // Without the tool's list the probe measures the runtimes on disk,
        // checking for cancellation before each.
        writeHomeFile("runtimes/one.simruntime", 100);
        tools->setHandler([spy = spy](const platform::ToolInvocation& invocation) {
            if (invocation.executable.ends_with("/simctl")) {
                return spy->enter();
            }
            return platform::FakeToolRunner::Result(
                std::unexpected(platform::FakeToolRunner::missing()));
        });
    }

    static ScanRequest request(int recipes)
    {
        ScanRequest request;
        request.kind = ScanKind::full;
        request.enabledTiers = {AccessTier::standard};
        for (int index = 1; index <= recipes; ++index) {
            request.rules.push_back(makeRule("runtime-" + std::to_string(index),
                                             ProbeKind::simulatorRuntimes,
                                             {"~/runtimes/*.simruntime"}));
        }
        return request;
    }
};

const RuleScanResult* resultOf(const ScanResult& result, std::string_view id)
{
    return result.result(id);
}

TEST(FileSystemScannerRunTest, anEmptyRequestStreamsOneProgressAndTheResult)
{
    ScanFixture fixture;
    fixture.volumes->volume = VolumeStats{"Disk", 1000, 400, 400, 400, "ext4"};
    ScanRequest request;
    request.kind = ScanKind::quick;

    Channel<ScanUpdate> stream = fixture.scanner().scan(request);
    std::vector<ScanUpdate> updates;
    while (auto update = stream.receive()) {
        updates.push_back(std::move(*update));
    }

    ASSERT_EQ(updates.size(), 2u);
    ASSERT_NE(updates[0].progressValue(), nullptr);
    EXPECT_EQ(*updates[0].progressValue(), (ScanProgress{0, 0, 0, "Reading disk capacity", 0}));
    ASSERT_TRUE(updates[1].isFinished());
    const ScanResult& result = *updates[1].result();
    EXPECT_TRUE(result.ruleResults.empty());
    EXPECT_FALSE(result.folders.has_value());
    EXPECT_FALSE(result.pendingFolders.has_value());
    EXPECT_FALSE(result.games.has_value());
    EXPECT_FALSE(result.wasCancelled);
}

// The progress names a recipe only once it measured something on this
// computer: the recipes of another system's folders, absent here, never show.
TEST(FileSystemScannerRunTest, theProgressNamesOnlyRecipesThatFoundSomething)
{
    ScanFixture fixture;
    fixture.volumes->volume = VolumeStats{"Disk", 1'000'000, 400'000, 400'000, 400'000, "ext4"};
    fixture.writeHomeFile(".cache/pip/http-v2/wheel", 4096);
    ScanRequest request;
    request.kind = ScanKind::quick;
    request.enabledTiers = {AccessTier::standard};
    request.rules = {makeRule("other-system", ProbeKind::directorySize, {"~/Library/Caches/pip"}),
                     makeRule("pip", ProbeKind::directorySize, {"~/.cache/pip"}),
                     makeRule("also-absent", ProbeKind::directorySize, {"~/Library/Logs"})};
    fixture.environment.maxConcurrentRules = 1;

    ProgressLog progress;
    const ScanResult result = fixture.scanner().run(request, progress.callback());
    ASSERT_NE(resultOf(result, "other-system"), nullptr);
    EXPECT_EQ(resultOf(result, "other-system")->status, MeasurementStatus::notPresent);
    EXPECT_EQ(resultOf(result, "pip")->status, MeasurementStatus::measured);
    std::vector<std::string> labels = progress.labels();
    labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{"Reading disk capacity", "Title of pip"}));
    EXPECT_EQ(progress.updates.back().completedRules, 3);
}

TEST(FileSystemScannerRunTest, recipesAreSortedIntoSkippedEstimatedSnapshotAndMeasured)
{
    ScanFixture fixture;
    fixture.volumes->volume = VolumeStats{"Disk", 1'000'000, 400'000, 400'000, 400'000, "ext4"};

    ScanRequest request;
    request.kind = ScanKind::quick;
    request.enabledTiers = {AccessTier::standard};
    auto add = [&](std::string id, ProbeKind probe, AccessTier access, ScanCost cost) {
        ClassificationRule rule = makeRule(std::move(id), probe);
        rule.access = access;
        rule.cost = cost;
        request.rules.push_back(rule);
    };
    add("needs-fda", ProbeKind::directorySize, AccessTier::fullDiskAccess, ScanCost::expensive);
    add("needs-app-data", ProbeKind::directorySize, AccessTier::appData, ScanCost::cheap);
    add("too-costly", ProbeKind::directorySize, AccessTier::standard, ScanCost::expensive);
    add("cheap", ProbeKind::directorySize, AccessTier::standard, ScanCost::cheap);
    add("moderate", ProbeKind::agedChildren, AccessTier::standard, ScanCost::moderate);
    add("purgeable", ProbeKind::purgeable, AccessTier::appData, ScanCost::expensive);
    add("purgeable-again", ProbeKind::purgeable, AccessTier::standard, ScanCost::cheap);
    add("remainder", ProbeKind::unclassifiedRemainder, AccessTier::fullDiskAccess, ScanCost::cheap);
    add("snapshots-first", ProbeKind::localSnapshots, AccessTier::standard, ScanCost::cheap);
    add("snapshots-last", ProbeKind::localSnapshots, AccessTier::standard, ScanCost::cheap);

    ProgressLog progress;
    const ScanResult result = fixture.scanner().run(request, progress.callback());

    // Two measured recipes and the last snapshot recipe: the skipped ones and
    // the estimates do not count.
    ASSERT_FALSE(progress.updates.empty());
    EXPECT_EQ(progress.updates.front().totalRules, 3);

    struct Expected {
        std::string id;
        MeasurementStatus status;
        std::optional<std::string> note;
    };
    const std::vector<Expected> expected{
        {"needs-fda", MeasurementStatus::skippedForAccess, "Needs Read permission."},
        {"needs-app-data", MeasurementStatus::skippedForAccess, "Needs Other apps' data."},
        {"too-costly", MeasurementStatus::skippedForCost,
         "Measured when you choose Scan Everything (Slower)."},
        {"cheap", MeasurementStatus::notPresent, std::nullopt},
        {"moderate", MeasurementStatus::measured, std::nullopt},
        {"purgeable", MeasurementStatus::measured,
         "Reported by the system. This is an estimate and changes as the system manages space."},
        {"remainder", MeasurementStatus::measured,
         "Estimate: used space minus everything Korvane measured."},
        // The snapshot listing tool is missing: this system keeps none.
        {"snapshots-last", MeasurementStatus::notPresent, std::nullopt},
    };
    ASSERT_EQ(result.ruleResults.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        SCOPED_TRACE(expected[index].id);
        const RuleScanResult& actual = result.ruleResults[index];
        EXPECT_EQ(actual.id(), expected[index].id);
        EXPECT_EQ(actual.status, expected[index].status);
        EXPECT_EQ(actual.note, expected[index].note);
    }
    EXPECT_EQ(fixture.tools->calls().size(), 1u) << "only the last snapshot recipe reads";
}

TEST(FileSystemScannerRunTest, expensiveRecipesAreMeasuredOnlyInThoroughScans)
{
    const std::vector<std::pair<ScanKind, MeasurementStatus>> cases{
        {ScanKind::baseline, MeasurementStatus::notPresent},
        {ScanKind::full, MeasurementStatus::notPresent},
        {ScanKind::demo, MeasurementStatus::notPresent},
        {ScanKind::quick, MeasurementStatus::skippedForCost},
        {ScanKind::scheduled, MeasurementStatus::skippedForCost},
        {ScanKind::verification, MeasurementStatus::skippedForCost},
    };
    ScanFixture fixture;
    for (const auto& [kind, status] : cases) {
        SCOPED_TRACE(rawValue(kind));
        ScanRequest request;
        request.kind = kind;
        request.enabledTiers = {AccessTier::standard};
        ClassificationRule rule = makeRule("expensive", ProbeKind::directorySize, {"~/missing"});
        rule.cost = ScanCost::expensive;
        request.rules = {rule};
        const ScanResult result = fixture.scanner().run(request, {});
        ASSERT_EQ(result.ruleResults.size(), 1u);
        EXPECT_EQ(result.ruleResults[0].status, status);
    }
}

TEST(FileSystemScannerRunTest, theWindowMeasuresThreeRecipesAtOnceStartingInRequestOrder)
{
    SpiedFixture fixture;
    std::shared_ptr<ProbeSpy> spy = fixture.spy;
    Channel<ScanUpdate> stream = fixture.scanner().scan(SpiedFixture::request(5));
    const auto first = stream.receive();
    ASSERT_TRUE(first && first->progressValue());
    EXPECT_EQ(first->progressValue()->currentLabel, "Reading disk capacity");

    // One recipe ends at a time; each that ends lets exactly the next one in.
    std::vector<std::string> ended;
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(spy->waitFor(std::min(5, 2 + round), std::min(3, 6 - round)));
        spy->release();
        const auto update = stream.receive();
        ASSERT_TRUE(update && update->progressValue());
        const ScanProgress& progress = *update->progressValue();
        EXPECT_EQ(progress.completedRules, round);
        EXPECT_EQ(progress.totalRules, 5);
        EXPECT_DOUBLE_EQ(progress.fractionCompleted, round / 5.0);
        ended.push_back(progress.currentLabel);
    }
    std::optional<ScanResult> result;
    while (auto update = stream.receive()) {
        ASSERT_TRUE(update->isFinished());
        result = std::move(*update->result());
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->ruleResults.size(), 5u);
    EXPECT_EQ(spy->maxActive(), 3);

    // The first three started together (in any order of arrival); the other
    // two followed in request order as places came free.
    std::sort(ended.begin(), ended.begin() + 3);
    EXPECT_EQ(ended, (std::vector<std::string>{"Title of runtime-1", "Title of runtime-2",
                                               "Title of runtime-3", "Title of runtime-4",
                                               "Title of runtime-5"}));
}

TEST(FileSystemScannerRunTest, aWindowBelowOneMeasuresOneRecipeAtATime)
{
    for (const std::int64_t window : {0, -4}) {
        SCOPED_TRACE(window);
        SpiedFixture fixture;
        fixture.environment.maxConcurrentRules = window;
        std::shared_ptr<ProbeSpy> spy = fixture.spy;
        Channel<ScanUpdate> stream = fixture.scanner().scan(SpiedFixture::request(3));
        for (int arrived = 1; arrived <= 3; ++arrived) {
            ASSERT_TRUE(spy->waitFor(arrived, 1));
            spy->release();
        }
        while (auto update = stream.receive()) {
        }
        EXPECT_EQ(spy->maxActive(), 1);
    }
}

TEST(FileSystemScannerRunTest, progressCountsTheSnapshotRecipeAndEndsWithTheFolderStep)
{
    ScanFixture fixture;
    fixture.writeHomeFile("Documents/a.txt", 100);
    ScanRequest request;
    request.kind = ScanKind::full;
    request.enabledTiers = {AccessTier::standard, AccessTier::fullDiskAccess};
    request.measuresFolders = true;
    request.rules = {makeRule("snapshots", ProbeKind::localSnapshots),
                     makeRule("one", ProbeKind::directorySize),
                     makeRule("two", ProbeKind::directorySize)};
    fixture.environment.folderWaitLimit = std::chrono::seconds(60);

    ProgressLog progress;
    const ScanResult result = fixture.scanner().run(request, progress.callback());

    ASSERT_EQ(progress.updates.size(), 4u);
    EXPECT_EQ(progress.updates[0], (ScanProgress{0, 0, 3, "Reading disk capacity", 0}));
    EXPECT_EQ(progress.updates[1].completedRules, 2);
    EXPECT_DOUBLE_EQ(progress.updates[1].fractionCompleted, 2.0 / 3);
    EXPECT_EQ(progress.updates[2].completedRules, 3);
    EXPECT_EQ(progress.updates[3], (ScanProgress{1.0, 3, 3, "Measuring your folders", 0}));
    // Measured in a minute's limit, so delivered with the result.
    ASSERT_TRUE(result.folders.has_value());
    EXPECT_TRUE(result.folders->bytes.contains("Documents"));
    EXPECT_FALSE(result.pendingFolders.has_value());
}

TEST(FileSystemScannerRunTest, aSlowFolderMeasurementIsHandedOverStillRunning)
{
    ScanFixture fixture;
    fixture.writeHomeFile("Documents/a.txt", 100);
    fixture.changeLog->holdPositions();
    fixture.environment.folderWaitLimit = std::chrono::seconds(0);
    ScanRequest request;
    request.kind = ScanKind::quick;
    request.enabledTiers = {AccessTier::standard, AccessTier::fullDiskAccess};
    request.measuresFolders = true;

    const ScanResult result = fixture.scanner().run(request, {});

    EXPECT_FALSE(result.folders.has_value());
    ASSERT_TRUE(result.pendingFolders.has_value());
    fixture.changeLog->release();
    const std::optional<FolderSizes> arrived = result.pendingFolders->get();
    ASSERT_TRUE(arrived.has_value());
    EXPECT_TRUE(arrived->bytes.contains("Documents"));
}

TEST(FileSystemScannerRunTest, theFolderWaitEndsWithTheTaskOrTheLimit)
{
    std::promise<std::optional<FolderSizes>> failed;
    failed.set_value(std::nullopt);
    const auto ended =
        FileSystemScanner::wait(failed.get_future().share(), std::chrono::seconds(0));
    EXPECT_EQ(ended, FileSystemScanner::FolderWait::finished(std::nullopt)) << "even with no time";

    std::promise<std::optional<FolderSizes>> never;
    const auto pending = never.get_future().share();
    EXPECT_EQ(FileSystemScanner::wait(pending, std::chrono::milliseconds(20)),
              FileSystemScanner::FolderWait::stillMeasuring());

    // A task that ends well within its limit is waited for, not cut short.
    std::promise<std::optional<FolderSizes>> later;
    const FolderSizes sizes{{{"Documents", 4096}}, {}};
    std::jthread finisher([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        later.set_value(sizes);
    });
    EXPECT_EQ(FileSystemScanner::wait(later.get_future().share(), std::chrono::seconds(60)),
              FileSystemScanner::FolderWait::finished(sizes));
}

TEST(FileSystemScannerRunTest, cancellingInTheWindowFailsTheRunAndStopsTheFolderMeasurement)
{
    SpiedFixture fixture;
    fixture.changeLog->holdPositions();
    fixture.environment.folderWaitLimit = std::chrono::seconds(0);
    ScanRequest request = SpiedFixture::request(5);
    request.measuresFolders = true;
    std::stop_source stop;
    ProgressLog progress;

    auto run = std::async(std::launch::async, [&] {
        return fixture.scanner().run(request, progress.callback(), stop.get_token());
    });
    ASSERT_TRUE(fixture.spy->waitFor(3, 3));
    ASSERT_TRUE(fixture.changeLog->waitUntilAsked());
    stop.request_stop();
    fixture.spy->release(5);

    EXPECT_THROW(run.get(), CancellationError);
    EXPECT_TRUE(fixture.changeLog->waitUntilStopped())
        << "the folder measurement was not cancelled";
    for (const ScanProgress& update : progress.updates) {
        EXPECT_NE(update.currentLabel, "Measuring your folders");
    }
    // The measurements that saw the stop failed the window: no recipe
    // started after it.
    EXPECT_EQ(fixture.tools->calls().size(), 3u);
}

TEST(FileSystemScannerRunTest, aConsumerThatStopsReadingOrDropsTheStreamStopsTheScan)
{
    for (const bool drops : {false, true}) {
        SCOPED_TRACE(drops ? "the stream dropped" : "a stop while receiving");
        auto fixture = std::make_unique<SpiedFixture>();
        fixture->changeLog->holdPositions();
        fixture->environment.folderWaitLimit = std::chrono::seconds(0);
        ScanRequest request = SpiedFixture::request(5);
        request.measuresFolders = true;
        std::shared_ptr<ProbeSpy> spy = fixture->spy;
        std::shared_ptr<testing::FakeChangeLog> changeLog = fixture->changeLog;
        std::weak_ptr<platform::FakeToolRunner> tools = fixture->tools;

        auto stream = std::make_optional(fixture->scanner().scan(request));
        const auto first = stream->receive();
        ASSERT_TRUE(first.has_value());
        EXPECT_FALSE(first->isFinished());
        ASSERT_TRUE(spy->waitFor(3, 3));

        if (drops) {
            stream.reset();
        } else {
            std::stop_source consumer;
            consumer.request_stop();
            // What was sent before the stop is still received, then the end.
            EXPECT_THROW(while (stream->receive(consumer.get_token())){}, CancellationError);
        }
        spy->release(5);
        fixture.reset();
        // The scan's thread ends (dropping the environment) once it has seen the stop.
        ASSERT_TRUE(testing::waitUntilReleased(tools));
        EXPECT_TRUE(changeLog->waitUntilStopped());
        EXPECT_EQ(spy->arrived(), 3) << "recipes went on being measured for no one";
        if (stream) {
            EXPECT_THROW(stream->receive(), CancellationError);
        }
    }
}

TEST(FileSystemScannerRunTest, spaceEstimatesFollowTheVolumeAndWhatWasExplained)
{
    ScanFixture fixture;
    fixture.writeHomeFile("measured/file", 10'000);
    const std::int64_t measuredBytes = testing::allocatedBytes(fixture.homePath("measured"));

    ScanRequest request;
    request.kind = ScanKind::quick;
    request.enabledTiers = {AccessTier::standard};
    ClassificationRule skipped = makeRule("skipped", ProbeKind::directorySize);
    skipped.access = AccessTier::fullDiskAccess;
    request.rules = {makeRule("measured", ProbeKind::directorySize, {"~/measured"}),
                     makeRule("absent", ProbeKind::directorySize, {"~/absent"}),
                     skipped,
                     makeRule("new", ProbeKind::directorySize, {"~/new"}),
                     makeRule("purgeable", ProbeKind::purgeable),
                     makeRule("remainder", ProbeKind::unclassifiedRemainder),
                     makeRule("remainder-again", ProbeKind::unclassifiedRemainder)};
    // Recipes without a size count with their previous figure, when they have one.
    request.previousAllocations = {{"measured", 999'999}, {"absent", 50'000}, {"skipped", 20'000}};

    struct Case {
        std::string name;
        VolumeStats volume;
        std::int64_t purgeable;
        std::int64_t remainder;
    };
    const std::vector<Case> cases{
        {"used space partly explained",
         {"Disk", 10'000'000, 4'000'000, 5'000'000, 4'000'000},
         1'000'000,
         6'000'000 - measuredBytes - 70'000},
        {"important below available",
         {"Disk", 10'000'000, 4'000'000, 3'000'000, 3'000'000},
         0,
         6'000'000 - measuredBytes - 70'000},
        {"more explained than used", {"Disk", 10'000'000, 9'950'000, 9'950'000, 9'950'000}, 0, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        fixture.volumes->volume = test.volume;
        const ScanResult result = fixture.scanner().run(request, {});
        const RuleScanResult* purgeable = resultOf(result, "purgeable");
        const RuleScanResult* remainder = resultOf(result, "remainder");
        ASSERT_NE(purgeable, nullptr);
        ASSERT_NE(remainder, nullptr);
        EXPECT_EQ(purgeable->measurement.allocatedBytes, test.purgeable);
        EXPECT_EQ(purgeable->measurement.logicalBytes, test.purgeable);
        EXPECT_EQ(remainder->measurement.allocatedBytes, test.remainder);
        EXPECT_EQ(resultOf(result, "remainder-again"), nullptr);
    }

    fixture.volumes->volume.reset();
    const ScanResult withoutVolume = fixture.scanner().run(request, {});
    EXPECT_FALSE(withoutVolume.volume.has_value());
    EXPECT_EQ(resultOf(withoutVolume, "purgeable"), nullptr);
    EXPECT_EQ(resultOf(withoutVolume, "remainder"), nullptr);
    EXPECT_EQ(withoutVolume.ruleResults.size(), 4u);
}

// The system's own facilities: a missing listing tool or a volume without
// purgeable space mean the system has no such thing, which is not a failure.
TEST(FileSystemScannerRunTest, facilitiesTheSystemLacksAreNotPresentNeverFailed)
{
    using platform::FakeToolRunner;
    using platform::ToolRunError;
    const platform::ToolInvocation listing{"/usr/bin/tmutil", {"listlocalsnapshots", "/"}, {}};
    struct Case {
        std::string name;
        FakeToolRunner::Result listed;
        MeasurementStatus status;
        std::optional<std::string> note;
    };
    const std::vector<Case> cases{
        {"no listing tool on this system", std::unexpected(FakeToolRunner::missing()),
         MeasurementStatus::notPresent, std::nullopt},
        {"a tool that may not be run",
         std::unexpected(ToolRunError{ToolRunError::Kind::couldNotStart, EACCES}),
         MeasurementStatus::failed, "Korvane couldn't list local snapshots."},
        {"a tool that fails", FakeToolRunner::exited(1), MeasurementStatus::failed,
         "Korvane couldn't list local snapshots."},
        {"a listing without snapshots", FakeToolRunner::exited(0, "Snapshots for disk /:\n"),
         MeasurementStatus::notPresent, std::nullopt},
        {"a listing with one",
         FakeToolRunner::exited(0, "com.apple.TimeMachine.2025-12-01-101500.local\n"),
         MeasurementStatus::notMeasurable,
         "1 backup snapshots. The file system doesn't report the size of each snapshot; their "
         "space is shown apart."},
    };
    ScanRequest request;
    request.kind = ScanKind::quick;
    request.enabledTiers = {AccessTier::standard};
    request.rules = {makeRule("snapshots", ProbeKind::localSnapshots),
                     makeRule("purgeable", ProbeKind::purgeable)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanFixture fixture;
        fixture.tools->setResult(listing, c.listed);
        // A volume that, read as a Mac's, would show 600 purgeable bytes.
        fixture.volumes->volume = VolumeStats{"Disk", 10'000, 4'000, 4'600, 4'600, "ext4"};
        fixture.volumes->purgeable = false;
        const ScanResult result = fixture.scanner().run(request, {});

        const RuleScanResult* snapshots = resultOf(result, "snapshots");
        ASSERT_NE(snapshots, nullptr);
        EXPECT_EQ(snapshots->status, c.status);
        EXPECT_EQ(snapshots->note, c.note);
        // Only a listing that was read is kept as one.
        ASSERT_TRUE(result.localSnapshots);
        EXPECT_EQ(result.localSnapshots->readSucceeded,
                  c.listed.has_value() && c.listed->exitCode == 0);

        const RuleScanResult* purgeable = resultOf(result, "purgeable");
        ASSERT_NE(purgeable, nullptr);
        EXPECT_EQ(purgeable->status, MeasurementStatus::notPresent);
        EXPECT_EQ(purgeable->measurement.allocatedBytes, 0);
        EXPECT_EQ(purgeable->note, std::nullopt);
    }
}

// The whole bundled recipe set with this machine's own tools, volume and
// system facts, read against an empty home: nothing the system lacks is
// reported as a failure, and no note names macOS as what reported a figure.
TEST(FileSystemScannerRunTest, onThisMachineNoRecipeFailsForAFacilityTheSystemLacks)
{
    const auto store = RuleStore::bundled();
    ASSERT_TRUE(store) << store.error().description();
    ScanFixture fixture;
    ScannerEnvironment environment = ScannerEnvironment::live();
    environment.context = PathContext{fixture.home, std::nullopt, "/"};
    environment.volumeURL = fixture.home;
    environment.trashLocations = fixture.environment.trashLocations;
    environment.games = fixture.games;
    ScanRequest request;
    request.kind = ScanKind::full;
    request.enabledTiers = {AccessTier::standard, AccessTier::downloads, AccessTier::appData,
                            AccessTier::fullDiskAccess};
    request.rules = store->rules();

    const ScanResult result = FileSystemScanner(environment, DirectorySizer{}).run(request, {});

    ASSERT_TRUE(result.volume);
    ASSERT_EQ(result.ruleResults.size(), request.rules.size());
    for (const RuleScanResult& rule : result.ruleResults) {
        SCOPED_TRACE(rule.id());
        EXPECT_NE(rule.status, MeasurementStatus::failed) << rule.note.value_or("");
        EXPECT_EQ(rule.note.value_or("").find("macOS"), std::string::npos) << *rule.note;
    }
    for (const char* id : {"system.local-snapshots", "system.reclaimable-space"}) {
        SCOPED_TRACE(id);
        ASSERT_NE(result.result(id), nullptr);
        EXPECT_EQ(result.result(id)->status, MeasurementStatus::notPresent);
    }
}

//   home/Library/Caches/Browser/Cache/f    recipe "browser-cache"
//   home/Library/Caches/Browser/other      only the general "caches" recipe
//   home/Library/Caches/Tool/f             named by both "caches" and "tool"
TEST(FileSystemScannerRunTest, nestedAndSharedPlacesAreCountedOnceInAWholeScan)
{
    ScanFixture fixture;
    fixture.writeHomeFile("Library/Caches/Browser/Cache/f", 30'000);
    fixture.writeHomeFile("Library/Caches/Browser/other", 10'000);
    fixture.writeHomeFile("Library/Caches/Tool/f", 5'000);
    ClassificationRule caches =
        makeRule("caches", ProbeKind::directorySize, {"~/Library/Caches/*"});
    caches.priority = -10;
    ScanRequest request;
    request.enabledTiers = {AccessTier::standard};
    request.rules = {
        caches,
        makeRule("browser-cache", ProbeKind::directorySize, {"~/Library/Caches/Browser/Cache"}),
        makeRule("tool", ProbeKind::directorySize, {"~/Library/Caches/Tool"})};

    ProgressLog progress;
    const ScanResult result = fixture.scanner().run(request, progress.callback());

    const auto size = [&](std::string_view relative) {
        return testing::allocatedBytes(fixture.homePath(relative));
    };
    const RuleScanResult* general = result.result("caches");
    ASSERT_NE(general, nullptr);
    ASSERT_EQ(general->items.size(), 1u) << "the shared place went to the more specific recipe";
    EXPECT_EQ(general->items[0].label, "Browser");
    EXPECT_EQ(general->items[0].allocatedBytes,
              size("Library/Caches/Browser") - size("Library/Caches/Browser/Cache"));
    EXPECT_FALSE(general->items[0].isEligible);
    EXPECT_EQ(result.result("browser-cache")->measurement.allocatedBytes,
              size("Library/Caches/Browser/Cache"));
    EXPECT_EQ(result.result("tool")->measurement.allocatedBytes, size("Library/Caches/Tool"));
    // The places are the folders in Library/Caches: its own blocks are no
    // recipe's.
    struct stat cachesFolder {};
    ASSERT_EQ(::lstat(fixture.homePath("Library/Caches").c_str(), &cachesFolder), 0);
    const std::int64_t inCaches = size("Library/Caches") - cachesFolder.st_blocks * 512;
    EXPECT_EQ(result.classifiedBytes(), inCaches);
    // Progress counts what each recipe measured before the subtraction.
    EXPECT_EQ(progress.updates.back().bytesMeasured,
              inCaches + size("Library/Caches/Browser/Cache"));
}

TEST(FileSystemScannerRunTest, aRecipeIdTwiceListsTheLaterStoredResultAtBothPlaces)
{
    ScanFixture fixture;
    fixture.environment.maxConcurrentRules = 1;
    ClassificationRule first = makeRule("same", ProbeKind::directorySize);
    ClassificationRule second = first;
    second.title = "Second";
    ScanRequest request;
    request.enabledTiers = {AccessTier::standard};
    request.rules = {first, makeRule("other", ProbeKind::directorySize), second};

    const ScanResult result = fixture.scanner().run(request, {});

    ASSERT_EQ(result.ruleResults.size(), 3u);
    EXPECT_EQ(result.ruleResults[0].rule.title, "Second");
    EXPECT_EQ(result.ruleResults[1].id(), "other");
    EXPECT_EQ(result.ruleResults[2].rule.title, "Second");
}

TEST(FileSystemScannerRunTest, theResultCarriesTheFactsReadBesideTheRecipes)
{
    ScanFixture fixture;
    fixture.volumes->volume = VolumeStats{"Disk", 1000, 400, 400, 400, "ext4"};
    fixture.games->facts.changeLogJournal = "journal";
    fixture.games->facts.changeLogEventID = 7;
    const Date started = fixture.clock->now();
    fixture.environment.now = [clock = fixture.clock] {
        const Date now = clock->now();
        clock->advance(5); // the finish is read after the start
        return now;
    };
    ScanRequest request;
    request.kind = ScanKind::scheduled;
    request.enabledTiers = {AccessTier::standard, AccessTier::appData};
    request.measuresFolders = true;
    fixture.environment.folderWaitLimit = std::chrono::seconds(60);

    const ScanResult result = fixture.scanner().run(request, {});

    EXPECT_EQ(result.kind, ScanKind::scheduled);
    EXPECT_EQ(result.startedAt, started);
    EXPECT_EQ(result.finishedAt, started.addingSeconds(5));
    EXPECT_EQ(result.volume, fixture.volumes->volume);
    EXPECT_EQ(result.system.osBuild, "23F79");
    EXPECT_EQ(result.enabledTiers, request.enabledTiers);
    EXPECT_FALSE(result.localSnapshots.has_value());
    EXPECT_FALSE(result.startupVolumes.has_value()) << "no startup device";
    EXPECT_FALSE(result.trashBytes.has_value()) << "no Full Disk Access";
    EXPECT_EQ(result.games, fixture.games->facts);

    ASSERT_EQ(fixture.games->requests.size(), 1u);
    const GameMeasuring::Request& games = fixture.games->requests[0];
    EXPECT_EQ(games.home, fixture.home);
    EXPECT_EQ(games.sharedFolder, fixture.root + "/Users/Shared");
    EXPECT_EQ(games.applicationFolders, (std::vector<std::string>{fixture.root + "/Applications",
                                                                  fixture.home + "/Applications"}));
    EXPECT_TRUE(games.includesAppData);
    EXPECT_EQ(games.volumes, fixture.root + "/Volumes");
    EXPECT_EQ(games.sizer.cancellationCheckInterval, 2048);

    request.measuresFolders = false;
    EXPECT_FALSE(fixture.scanner().run(request, {}).games.has_value());
}

} // namespace
} // namespace korvane::file_system_scanner_run_test
