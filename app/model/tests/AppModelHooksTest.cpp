#include "common/ModelTestSupport.h"
#include "model/DrivesModel.h"
#include "model/ScanCompletion.h"
#include "model/SheetEvents.h"
#include "model/StorageToolsModel.h"
#include "records/OperationRecordTexts.h"
#include "services/UserDefaultsPreferences.h"
#include "testing/EventLoopWait.h"
#include "testing/HistoryBuilders.h"
#include "testing/TempDir.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace korvane::app::app_model_hooks_test {
namespace {

using testing::FailingStore;
using testing::TestDefaults;

OperationRecord record(std::string subject)
{
    OperationRecord value;
    value.id = Uuid::random();
    value.status = OperationRecord::Status::succeeded;
    value.subjectName = std::move(subject);
    return value;
}

TEST(appModelHooks, aFinishedOperationTheStoreHoldsIsShownOnce)
{
    TestDefaults defaults;
    AppServices services = testing::liveServices("/home/fixture");
    const OperationRecord stored = record("Xcode");
    ASSERT_TRUE(services.store->saveOperation(stored));
    AppModel model(services, defaults.overrides());
    testing::wait(model.saveOperation(stored, std::nullopt));
    ASSERT_EQ(model.operations().size(), 1u);
    EXPECT_EQ(model.operations().front().id, stored.id);
    EXPECT_FALSE(model.errorMessage());
}

TEST(appModelHooks, anUnsavedOperationIsShownFirstWithItsFailureText)
{
    TestDefaults defaults;
    AppServices services = testing::liveServices("/home/fixture");
    const OperationRecord older = record("Older");
    ASSERT_TRUE(services.store->saveOperation(older));
    AppModel model(services, defaults.overrides());
    OperationFailure failure;
    failure.domain = "SQLite";
    failure.code = 13;
    const OperationRecord unsaved = record("Photos");
    testing::wait(model.saveOperation(unsaved, failure));
    ASSERT_EQ(model.operations().size(), 2u);
    EXPECT_EQ(model.operations().front().id, unsaved.id);
    ASSERT_TRUE(model.errorMessage());
    EXPECT_EQ(*model.errorMessage(),
              korvane::title(unsaved) +
                  ". Korvane couldn't save this to its history (SQLite \u00B7 code 13). It is "
                  "listed in Cleanup History until Korvane quits; note the item locations shown there.");
}

TEST(appModelHooks, aFailedReloadKeepsTheListAndAddsNoDuplicate)
{
    TestDefaults defaults;
    AppServices services = testing::liveServices("/home/fixture");
    auto failing = std::make_shared<FailingStore>(services.store, "operations");
    AppModel model(services, defaults.overrides(HistoryStores::of(failing)));
    const OperationRecord known = record("Known");
    model.setOperations({known});
    testing::wait(model.saveOperation(known, std::nullopt));
    ASSERT_EQ(model.operations().size(), 1u);
    EXPECT_EQ(failing->calls("operations"), 1);
}

TEST(appModelHooks, anApplicationsMeasurementWithoutAScanRecordsNoTotal)
{
    TestDefaults defaults;
    AppModel model(testing::demoServices(), defaults.overrides());
    model.setMeasuringAppsAfterScan(true);
    model.applicationsMeasured(ApplicationScanResult{});
    EXPECT_FALSE(model.measuringAppsAfterScan());
}

template <class Predicate> bool eventually(Predicate done)
{
    return korvane::testing::processUntil(std::move(done));
}

InstalledApplication application(std::string name, std::int64_t bytes, bool system)
{
    InstalledApplication value;
    value.name = name;
    value.bundleIdentifier = "org.example." + name;
    value.path = "/Applications/" + name + ".app";
    value.applicationBytes = bytes;
    value.isSystemApplication = system;
    return value;
}

// After a scan, the applications' total reaches the newest snapshot and the
// history; the next scan then has no reason to measure it again.
TEST(appModelHooks, theApplicationsTotalAfterAScanIsRecordedInTheNewestSnapshot)
{
    TestDefaults defaults;
    AppServices services = testing::liveServices("/home/fixture");
    auto older = services.store->saveSnapshot(korvane::testing::snapshot(1'789'000'000));
    auto newest = services.store->saveSnapshot(korvane::testing::snapshot(1'789'900'000));
    ASSERT_TRUE(older && newest);
    AppModel model(services, defaults.overrides());
    model.setShowsAppSizesInSpotlight(false);
    model.setSnapshots({*older, *newest});

    ApplicationScanResult result;
    result.applications = {application("Editor", 3'000, false), application("Mail", 9'000, true),
                           application("Viewer", 4'000, false)};
    model.setMeasuringAppsAfterScan(true);
    model.applicationsMeasured(result);
    ASSERT_TRUE(eventually([&] {
        return model.snapshots().back().system && model.snapshots().back().system->appsBytes;
    }));
    EXPECT_EQ(model.snapshots().back().system->appsBytes, 7'000);
    EXPECT_FALSE(model.snapshots().front().system && model.snapshots().front().system->appsBytes);
    const auto stored = services.store->latestSnapshot();
    ASSERT_TRUE(stored && stored->value && stored->value->system);
    EXPECT_EQ(stored->value->system->appsBytes, 7'000);

    // The after-scan decision no longer tries to measure the total.
    model.decideAppsCheck(false, true);
    EXPECT_FALSE(model.preferenceDefaults()->value(ScanCompletion::lastAppsTotalTryKey));
    EXPECT_FALSE(model.isCheckingApps());

    // A failed save leaves the snapshot as it was.
    auto failing = std::make_shared<FailingStore>(services.store, "saveSystemFacts");
    AppModel other(services, defaults.overrides(HistoryStores::of(failing)));
    other.setSnapshots({*newest});
    testing::wait(other.recordApplicationsTotal(5));
    EXPECT_EQ(failing->calls("saveSystemFacts"), 1);
    EXPECT_FALSE(other.snapshots().back().system && other.snapshots().back().system->appsBytes);
}

// A change log whose change query waits until the test lets it answer
// "nothing changed".
class HeldChangeLog final : public FolderChangeLog {
public:
    std::optional<FolderChangeLogPosition> position(const std::string&,
                                                    std::stop_token) const override
    {
        return FolderChangeLogPosition{99, "journal"};
    }
    std::optional<std::vector<ChangedFolder>> changes(const std::string&,
                                                      const FolderChangeLogPosition&) const override
    {
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [this] { return m_open; });
        return std::vector<ChangedFolder>{};
    }
    void release()
    {
        std::scoped_lock lock(m_mutex);
        m_open = true;
        m_released.notify_all();
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_released;
    bool m_open = false; // guarded by m_mutex
};

// A newer applications check replaces an older one: the older one's answer,
// arriving last, must not overwrite the mark of the newer measurement.
TEST(appModelHooks, aReplacedApplicationsCheckAppliesNothing)
{
    korvane::testing::TempDir home;
    TestDefaults defaults;
    const Date now = Date::fromSecondsSince1970(1'790'000'000);
    auto log = std::make_shared<HeldChangeLog>();
    // A failed check still lets the held query answer, or its worker would
    // wait forever and every later test's wait for the workers with it.
    struct ReleaseAtEnd {
        HeldChangeLog& log;
        ~ReleaseAtEnd() { log.release(); }
    } releaseAtEnd{*log};
    AppModel::Overrides overrides = defaults.overrides();
    overrides.appsChangeLog = log;
    AppModel model(testing::liveServices(home.path().string(), now), overrides);
    model.setShowsAppSizesInSpotlight(false);
    UserDefaultsPreferences preferences(model.preferenceDefaults());
    AppsChangeCheck::Mark stored;
    stored.eventID = 7;
    stored.journal = "journal";
    stored.osBuild = model.system().osBuild;
    stored.measuredAt = Date::fromSecondsSince1970(now.secondsSince1970 - 1'000);
    AppsChangeCheck::Mark::save(stored, preferences);

    model.checkAppsAfterScan(false, false); // waits in the change log
    model.checkAppsAfterScan(false, true);  // forced: measures at once
    // The measurement may start and end within one turn of the event loop:
    // what shows it ran is the mark it stores.
    std::optional<AppsChangeCheck::Mark> measured;
    ASSERT_TRUE(eventually([&] {
        measured = AppsChangeCheck::Mark::load(preferences);
        return measured && measured->measuredAt == now && !model.measuringAppsAfterScan();
    }));

    log->release();
    EXPECT_TRUE(drainWorkerJobs());
    QCoreApplication::processEvents();
    EXPECT_EQ(AppsChangeCheck::Mark::load(preferences), measured);
    EXPECT_FALSE(model.isCheckingApps());
    model.shutDown();
    EXPECT_TRUE(drainWorkerJobs());
}

// The applications check after an automatic scan measures at background
// priority, after one the person started at theirs; opening Explore raises
// the background one.
TEST(appModelHooks, theMeasurementAfterAnAutomaticCheckRunsInTheBackground)
{
    korvane::testing::TempDir home;
    TestDefaults defaults;
    std::atomic<bool> release = false;
    AppModel::Overrides overrides = defaults.overrides();
    overrides.adjustStorageTools = [&release](StorageToolsServices& tools) {
        tools.scanApplications = [&release](const StorageToolsServices::Progress&,
                                            std::stop_token stop) {
            while (!release && !stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return ApplicationScanResult{};
        };
    };
    AppModel model(testing::liveServices(home.path().string()), overrides);
    model.setShowsAppSizesInSpotlight(false);
    StorageToolsModel& tools = model.storageTools();
    for (const bool automatic : {true, false}) {
        SCOPED_TRACE(automatic ? "automatic" : "asked for");
        model.checkAppsAfterScan(automatic, /*force=*/true);
        ASSERT_TRUE(eventually([&] { return tools.activeScan().has_value(); }));
        EXPECT_TRUE(tools.activeScan()->isQuiet);
        EXPECT_EQ(tools.activeScan()->priority,
                  automatic ? TaskPriority::background : TaskPriority::utility);
        tools.stopScan();
    }
    model.checkAppsAfterScan(true, true);
    ASSERT_TRUE(eventually([&] { return tools.activeScan().has_value(); }));
    tools.selectTool(StorageToolSection::trash);
    ASSERT_TRUE(tools.activeScan());
    EXPECT_EQ(tools.activeScan()->tool, StorageToolSection::applications);
    EXPECT_EQ(tools.activeScan()->priority, TaskPriority::utility);
    release = true;
    ASSERT_TRUE(eventually([&] { return !model.measuringAppsAfterScan(); }));
    model.shutDown();
    EXPECT_TRUE(drainWorkerJobs());
}

TEST(appModelHooks, driveEventsMergeNewestFirst)
{
    TestDefaults defaults;
    ASSERT_TRUE(defaults.standard->set("KorvaneIncludedDrives", nlohmann::json::array({"d1"})));
    AppModel model(testing::liveServices("/home/fixture"), defaults.overrides());
    StorageEvent older, middle, newer;
    older.date = Date::fromSecondsSince1970(100);
    middle.date = Date::fromSecondsSince1970(200);
    newer.date = Date::fromSecondsSince1970(300);
    // Without drive events the list keeps its order, whatever it is.
    EXPECT_EQ(model.mergingDriveEvents({older, newer}), (std::vector<StorageEvent>{older, newer}));
    model.drives().setIncludedDriveEvents({middle});
    EXPECT_EQ(model.mergingDriveEvents({newer, older}),
              (std::vector<StorageEvent>{newer, middle, older}));
}

// Every input of the modal state makes it true, and its one change signal
// follows each of them both ways (the menus follow nothing else).
TEST(appModelModal, anyFlowSheetOrAlertIsModalAndEachSaysSoOnce)
{
    TestDefaults defaults;
    AppModel model(testing::liveServices("/home/fixture"), defaults.overrides());
    SheetEvents events;
    bool sheetShown = false;
    events.anyWindowShowsSheet = [&sheetShown] { return sheetShown; };
    model.startObservingSheets(events);
    StorageToolsModel& tools = model.storageTools();
    struct Input {
        const char* name;
        std::function<void()> show;
        std::function<void()> clear;
    };
    const Input inputs[] = {
        {"a window's sheet",
         [&] {
             sheetShown = true;
             emit events.sheetWillBegin();
         },
         [&] {
             sheetShown = false;
             emit events.sheetDidEnd();
             QCoreApplication::processEvents(); // the flag clears a turn later
         }},
        {"the clean-up", [&] { model.setCleanupFlow(CleanupFlow::review({})); },
         [&] { model.setCleanupFlow(std::nullopt); }},
        {"the AI clean-up",
         [&] { model.setAiCleanup(AICleanupFlow{Uuid::random(), {}, std::nullopt, false}); },
         [&] { model.setAiCleanup(std::nullopt); }},
        {"the privacy set-up", [&] { model.setShowingPermissionSetup(true); },
         [&] { model.setShowingPermissionSetup(false); }},
        {"the AI details", [&] { model.setShowingAIDetails(true); },
         [&] { model.setShowingAIDetails(false); }},
        {"an alert", [&] { model.setErrorMessage(std::string("failed")); },
         [&] { model.setErrorMessage(std::nullopt); }},
        {"a tools alert", [&] { tools.setErrorMessage("tools failed"); },
         [&] { tools.setErrorMessage(std::nullopt); }},
        {"an uninstall", [&] { tools.setUninstallFlow(AppUninstallFlow{}); },
         [&] { tools.setUninstallFlow(std::nullopt); }},
        {"a largest-file removal",
         [&] { tools.setLargestFileRemovalFlow(LargestFileRemovalFlow{Uuid::random(), {}, {}}); },
         [&] { tools.setLargestFileRemovalFlow(std::nullopt); }},
        {"a duplicate removal",
         [&] { tools.setDuplicateRemovalFlow(DuplicateRemovalFlow{Uuid::random(), {}, {}}); },
         [&] { tools.setDuplicateRemovalFlow(std::nullopt); }},
    };
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        ASSERT_FALSE(model.isShowingModal());
        QSignalSpy changed(&model, &AppModel::isShowingModalChanged);
        input.show();
        EXPECT_TRUE(model.isShowingModal());
        EXPECT_EQ(changed.count(), 1);
        input.clear();
        EXPECT_FALSE(model.isShowingModal());
        EXPECT_EQ(changed.count(), 2);
    }
}

TEST(appModelModal, sheetsAreFollowedOnceAndEndingOneKeepsAnotherShown)
{
    TestDefaults defaults;
    AppModel model(testing::liveServices("/home/fixture"), defaults.overrides());
    SheetEvents events;
    bool anotherShown = true;
    events.anyWindowShowsSheet = [&anotherShown] { return anotherShown; };
    model.startObservingSheets(events);
    model.startObservingSheets(events); // registers once
    QSignalSpy changed(&model, &AppModel::windowShowsSheetChanged);

    emit events.sheetWillBegin();
    EXPECT_TRUE(model.windowShowsSheet());
    EXPECT_TRUE(model.isShowingModal());
    emit events.sheetDidEnd();
    QCoreApplication::processEvents();
    EXPECT_TRUE(model.windowShowsSheet()); // another window still shows one
    anotherShown = false;
    emit events.sheetDidEnd();
    QCoreApplication::processEvents();
    EXPECT_FALSE(model.windowShowsSheet());
    EXPECT_EQ(changed.count(), 2);

    emit events.sheetWillBegin();
    model.stopObservingSheets();
    EXPECT_FALSE(model.windowShowsSheet());
    emit events.sheetWillBegin();
    EXPECT_FALSE(model.windowShowsSheet());
}

TEST(appModelModal, settingsAndApplicationRequests)
{
    TestDefaults defaults;
    AppModel model(testing::liveServices("/home/fixture"), defaults.overrides());
    QSignalSpy tab(&model, &AppModel::settingsTabChanged);
    QSignalSpy requested(&model, &AppModel::settingsWindowRequested);
    model.openAlertSettings();
    model.openAlertSettings();
    EXPECT_EQ(model.settingsOpenRequests(), 2);
    EXPECT_EQ(tab.count(), 1);
    EXPECT_EQ(requested.count(), 2);
    EXPECT_TRUE(model.settingsOpenPending());
    EXPECT_EQ(model.settingsTab(), SettingsTab::alerts);

    model.setSelectedDriveID("d1");
    model.storageTools().setApplicationSearch("xc");
    model.showApplication(std::nullopt);
    EXPECT_EQ(model.selection(), SidebarItem::explore);
    EXPECT_FALSE(model.selectedDriveID());
    EXPECT_EQ(model.storageTools().selection(), StorageToolSection::applications);
    EXPECT_EQ(model.storageTools().applicationSearch(), "");
    EXPECT_FALSE(model.storageTools().focusedApplicationID());
    model.showApplication("com.example.App");
    EXPECT_EQ(model.storageTools().focusedApplicationID(), "com.example.App");
}

TEST(appModelPersistence, eachFailureIsItsOwnIssueAndOnlyShownOnesAlert)
{
    TestDefaults defaults;
    AppModel model(testing::liveServices("/home/fixture"), defaults.overrides());
    const ModelError error{"D", 5, "x"};
    EXPECT_EQ(error.diagnostic(), "D \u00B7 code 5 \u00B7 x");
    model.recordPersistenceIssue("local data statistics", "quiet", error, false);
    EXPECT_FALSE(model.errorMessage());
    model.recordPersistenceIssue("your history", "first", error, true);
    model.recordPersistenceIssue("your history", "second", error, true);
    ASSERT_EQ(model.persistenceIssues().size(), 3u);
    EXPECT_NE(model.persistenceIssues()[1].id, model.persistenceIssues()[2].id);
    EXPECT_EQ(model.persistenceIssues()[2].date, model.services().now());
    EXPECT_EQ(model.errorMessage(), "second\n\nD \u00B7 code 5 \u00B7 x");
}

TEST(appModelMeasurement, answersFromTheReadingTheScanThenTheSnapshot)
{
    TestDefaults defaults;
    AppModel model(testing::liveServices("/home/fixture"), defaults.overrides());
    const VolumeStats reading{.name = "fresh", .totalBytes = 9};
    model.setVolumeReading(AppModel::VolumeReading{reading, Date{}});
    // A reading alone is not enough.
    EXPECT_FALSE(model.currentVolume());
    EXPECT_FALSE(model.latestCoverage());
    EXPECT_FALSE(model.latestMeasurementDate());
    EXPECT_TRUE(model.accessBlockedResults().empty());

    StorageSnapshot stored = korvane::testing::snapshot(1'700'000'000);
    stored.coverage.skippedForAccess = {"r"};
    model.setSnapshots({stored});
    EXPECT_EQ(model.currentVolume(), reading);
    model.setVolumeReading(std::nullopt);
    EXPECT_EQ(model.currentVolume(), stored.volume);
    EXPECT_EQ(model.latestMeasurementDate(), stored.date);
    EXPECT_TRUE(model.accessBlockedResults().empty());

    ScanResult scan; // without a volume: the snapshot's stays
    scan.finishedAt = Date::fromSecondsSince1970(1'800'000'000);
    for (MeasurementStatus status :
         {MeasurementStatus::accessDenied, MeasurementStatus::failed,
          MeasurementStatus::skippedForAccess, MeasurementStatus::skippedForCost}) {
        RuleScanResult result;
        result.status = status;
        scan.ruleResults.push_back(result);
    }
    model.setLatestScan(scan);
    EXPECT_EQ(model.currentVolume(), stored.volume);
    EXPECT_EQ(model.latestMeasurementDate(), scan.finishedAt);
    EXPECT_EQ(model.latestCoverage(), scan.coverage());
    ASSERT_EQ(model.accessBlockedResults().size(), 2u);
    EXPECT_EQ(model.accessBlockedResults()[1].status, MeasurementStatus::skippedForAccess);
}

} // namespace
} // namespace korvane::app::app_model_hooks_test
