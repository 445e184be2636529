#include "ModelTestSupport.h"
#include "model/DrivesModel.h"
#include "model/SheetEvents.h"
#include "model/StorageToolsModel.h"
#include "records/OperationRecordTexts.h"
#include "testing/HistoryBuilders.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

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
                  "listed in Activity until Korvane quits; note the item locations shown there.");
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

TEST(appModelModal, anyFlowSheetOrAlertIsModal)
{
    TestDefaults defaults;
    AppModel model(testing::liveServices("/home/fixture"), defaults.overrides());
    EXPECT_FALSE(model.isShowingModal());
    model.storageTools().setErrorMessage("tools failed");
    EXPECT_TRUE(model.isShowingModal());
    model.storageTools().setErrorMessage(std::nullopt);
    model.storageTools().setDuplicateRemovalFlow(DuplicateRemovalFlow{Uuid::random(), {}, {}});
    EXPECT_TRUE(model.isShowingModal());
    model.storageTools().setDuplicateRemovalFlow(std::nullopt);
    model.setShowingAIDetails(true);
    EXPECT_TRUE(model.isShowingModal());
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
