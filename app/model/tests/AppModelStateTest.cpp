#include "common/ModelTestSupport.h"
#include "model/DrivesModel.h"
#include "model/StorageToolsModel.h"
#include "testing/HistoryBuilders.h"
#include "timeline/SystemDataHistory.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace korvane::app::app_model_state_test {
namespace {

using testing::TestDefaults;

class appModelState : public ::testing::Test {
protected:
    TestDefaults defaults;
    AppModel model{testing::liveServices("/home/fixture"), defaults.overrides()};
};

TEST_F(appModelState, equalValuesSignalNothingExceptForTheAlwaysNotifyingOnes)
{
    QSignalSpy search(&model, &AppModel::searchTextChanged);
    model.setSearchText("photos");
    model.setSearchText("photos");
    EXPECT_EQ(search.count(), 1);

    QSignalSpy hero(&model, &AppModel::heroChanged);
    model.setHero(HeroSummary::empty());
    EXPECT_EQ(hero.count(), 0);

    QSignalSpy flow(&model, &AppModel::cleanupFlowChanged);
    const CleanupFlow review = CleanupFlow::review({});
    model.setCleanupFlow(review);
    model.setCleanupFlow(review);
    EXPECT_EQ(flow.count(), 2);

    QSignalSpy latest(&model, &AppModel::latestScanChanged);
    model.setLatestScan(std::nullopt);
    EXPECT_EQ(latest.count(), 1);
}

TEST_F(appModelState, sideEffectsHappenOnEveryAssignment)
{
    model.setSelectedDriveID("drive-1");
    QSignalSpy selection(&model, &AppModel::selectionChanged);
    QSignalSpy drive(&model, &AppModel::selectedDriveIDChanged);
    model.setSelection(SidebarItem::today); // its current value
    EXPECT_EQ(selection.count(), 0);
    EXPECT_EQ(drive.count(), 1);
    EXPECT_FALSE(model.selectedDriveID());

    model.systemDataCache()[Date{}] = SystemDataBreakdown{};
    QSignalSpy snapshots(&model, &AppModel::snapshotsChanged);
    model.setSnapshots({});
    EXPECT_EQ(snapshots.count(), 0);
    EXPECT_TRUE(model.systemDataCache().empty());

    // The key is rewritten with the same list.
    ASSERT_TRUE(defaults.standard->remove("KorvanePinnedFolders"));
    model.setPinnedFolders({});
    EXPECT_EQ(defaults.standard->value("KorvanePinnedFolders"), nlohmann::json::array());
    model.setWarnsAboutFreeSpaceDrops(false);
    EXPECT_EQ(defaults.standard->value("KorvaneWarnsAboutFreeSpaceDrops"), nlohmann::json(false));
}

// A reader woken by a change signal sees the new value and nothing worked
// out from the old one: the System Data of the new list (also of a newest
// snapshot that kept its date), the selection without the old drive, the
// preference already written.
TEST_F(appModelState, readersWokenByAChangeSeeOnlyTheNewState)
{
    using korvane::testing::day;
    using korvane::testing::GB;
    using korvane::testing::measurement;
    using korvane::testing::snapshot;
    using korvane::testing::start;
    const auto list = [](std::int64_t logs) {
        return std::vector<StorageSnapshot>{
            snapshot(start, 500 * GB, {measurement("logs", StorageCategory::logs, 1 * GB)}),
            snapshot(start + day, 500 * GB, {measurement("logs", StorageCategory::logs, logs)})};
    };
    model.setSnapshots(list(2 * GB));
    // Both kept derived values are made from the first list.
    (void)model.systemDataBreakdown(model.snapshots().back());
    (void)model.systemDataHistory().changes(korvane::testing::at(start));

    const std::vector<StorageSnapshot> next = list(9 * GB);
    const TimelineEngine engine = model.makeTimelineEngine();
    const SystemDataBreakdown expected = SystemDataBreakdown::make(next.back(), next, engine);
    const SystemDataChanges expectedChanges =
        SystemDataChanges::make(next, korvane::testing::at(start), engine);
    ASSERT_NE(expected, SystemDataBreakdown::make(list(2 * GB).back(), list(2 * GB), engine));
    int woken = 0;
    const auto connection = QObject::connect(&model, &AppModel::snapshotsChanged, [&] {
        ++woken;
        EXPECT_EQ(model.systemDataBreakdown(model.snapshots().back()), expected);
        SystemDataHistory& history = model.systemDataHistory();
        ASSERT_EQ(history.sorted().size(), 2u);
        EXPECT_EQ(history.sorted().back().measurements.at("logs").allocatedBytes, 9 * GB);
        EXPECT_EQ(history.changes(korvane::testing::at(start)), expectedChanges);
    });
    model.setSnapshots(next);
    QObject::disconnect(connection);
    EXPECT_EQ(woken, 1);

    model.setSelectedDriveID("drive-1");
    std::vector<std::optional<std::string>> driveWhenSelected;
    QObject::connect(&model, &AppModel::selectionChanged,
                     [&] { driveWhenSelected.push_back(model.selectedDriveID()); });
    model.setSelection(SidebarItem::plan);
    EXPECT_EQ(driveWhenSelected, std::vector<std::optional<std::string>>{std::nullopt});

    std::vector<nlohmann::json> storedWhenSignalled;
    QObject::connect(&model, &AppModel::pinnedFoldersChanged, [&] {
        storedWhenSignalled.push_back(
            defaults.standard->value("KorvanePinnedFolders").value_or(nlohmann::json()));
    });
    model.setPinnedFolders({"Projects"});
    EXPECT_EQ(storedWhenSignalled,
              std::vector<nlohmann::json>{nlohmann::json::array({"Projects"})});
}

TEST_F(appModelState, hasAnyScanCountsAStoredSnapshot)
{
    EXPECT_FALSE(model.hasAnyScan());
    model.setSnapshots({korvane::testing::snapshot(korvane::testing::start)});
    EXPECT_TRUE(model.hasAnyScan());
}

TEST_F(appModelState, sidebarEntriesFollowPageTabAndTool)
{
    struct Case {
        std::optional<SidebarItem> selection;
        ActivityTab tab;
        StorageToolSection tool;
        std::optional<SidebarEntry> entry;
    };
    const Case cases[] = {
        {SidebarItem::today, ActivityTab::history, StorageToolSection::map, SidebarEntry::today},
        {SidebarItem::explore, ActivityTab::history, StorageToolSection::duplicates,
         SidebarEntry::duplicates},
        {SidebarItem::explore, ActivityTab::history, StorageToolSection::trash,
         SidebarEntry::explore},
        {SidebarItem::timeline, ActivityTab::history, StorageToolSection::map,
         SidebarEntry::timeline},
        {SidebarItem::timeline, ActivityTab::trends, StorageToolSection::map, SidebarEntry::trends},
        {SidebarItem::timeline, ActivityTab::cleanups, StorageToolSection::map, SidebarEntry::plan},
        {SidebarItem::plan, ActivityTab::history, StorageToolSection::map, SidebarEntry::plan},
        {SidebarItem::receipts, ActivityTab::history, StorageToolSection::map, std::nullopt},
        {std::nullopt, ActivityTab::history, StorageToolSection::map, std::nullopt},
    };
    for (const Case& c : cases) {
        model.setSelection(c.selection);
        model.setActivityTab(c.tab);
        model.storageTools().selectTool(c.tool);
        EXPECT_EQ(model.sidebarEntry(), c.entry);
    }
    model.storageTools().selectTool(StorageToolSection::duplicates);
    EXPECT_EQ(model.sidebarTitle(SidebarItem::explore), "Duplicates");
    model.storageTools().selectTool(StorageToolSection::map);
    EXPECT_EQ(model.sidebarTitle(SidebarItem::explore), "Explore Storage");
    model.setActivityTab(ActivityTab::trends);
    EXPECT_EQ(model.sidebarTitle(SidebarItem::timeline), "Storage Trends");
    EXPECT_EQ(model.sidebarTitle(SidebarItem::trust), "Privacy & Access");
}

TEST_F(appModelState, selectingEntriesKeepsPageToolAndPathConsistent)
{
    model.setPath({AppRoute::finding("x")});
    model.storageTools().selectTool(StorageToolSection::duplicates);
    model.select(SidebarEntry::explore);
    EXPECT_EQ(model.storageTools().selection(), StorageToolSection::map);
    EXPECT_EQ(model.selection(), SidebarItem::explore);
    EXPECT_TRUE(model.path().empty());

    model.storageTools().selectTool(StorageToolSection::largestFiles);
    model.select(SidebarEntry::explore);
    EXPECT_EQ(model.storageTools().selection(), StorageToolSection::largestFiles);

    model.select(SidebarEntry::duplicates);
    EXPECT_EQ(model.selection(), SidebarItem::explore);
    EXPECT_EQ(model.sidebarEntry(), SidebarEntry::duplicates);

    model.setSearchText("old");
    model.showActivity(ActivityTab::history);
    model.setSearchText("again");
    model.showActivity(ActivityTab::history); // same tab: still cleared
    EXPECT_EQ(model.searchText(), "");
    EXPECT_EQ(model.selection(), SidebarItem::timeline);

    model.openExplore(std::nullopt); // duplicates fall back to the map
    EXPECT_EQ(model.storageTools().selection(), StorageToolSection::map);
    model.openExplore(StorageToolSection::trash);
    EXPECT_EQ(model.storageTools().selection(), StorageToolSection::trash);
}

TEST_F(appModelState, theFirstScanGoalLeadsWhereItSays)
{
    model.setFirstScanGoal(FirstScanGoal::freeUpSpace);
    model.finishFirstScanGoal(false);
    EXPECT_FALSE(model.firstScanGoal());
    EXPECT_EQ(model.selection(), SidebarItem::today);

    const std::pair<FirstScanGoal, SidebarItem> goals[] = {
        {FirstScanGoal::freeUpSpace, SidebarItem::plan},
        {FirstScanGoal::findWhatsUsingSpace, SidebarItem::explore},
        {FirstScanGoal::trackGrowth, SidebarItem::timeline},
    };
    for (const auto& [goal, page] : goals) {
        model.storageTools().selectTool(StorageToolSection::duplicates);
        model.setFirstScanGoal(goal);
        model.finishFirstScanGoal(true);
        EXPECT_EQ(model.selection(), page);
        EXPECT_FALSE(model.firstScanGoal());
    }
    EXPECT_EQ(model.activityTab(), ActivityTab::history);
}

// A plan item of `mechanism` with `bytes`, automatic unless guided.
PlanItem item(std::string id, CleanupMechanism mechanism, std::int64_t bytes)
{
    PlanItem value;
    value.action.id = "action:" + id;
    value.action.mechanism = mechanism;
    value.action.estimatedBytes = bytes;
    value.kind =
        mechanism == CleanupMechanism::guided ? PlanItem::Kind::guided : PlanItem::Kind::automatic;
    return value;
}

TEST(cleanupFlow, theConfirmButtonNamesWhatHappens)
{
    CleanupFlow mixed = CleanupFlow::review({item("a", CleanupMechanism::trash, 1),
                                             item("b", CleanupMechanism::trash, 2),
                                             item("c", CleanupMechanism::simctlRuntimeDelete, 3),
                                             item("d", CleanupMechanism::guided, 500)});
    EXPECT_TRUE(mixed.hasPermanentItems());
    EXPECT_EQ(mixed.confirmButtonTitle(), "Move 2 Items to Trash and Remove Simulators");
    EXPECT_EQ(mixed.guidedBytes(), 500);
    EXPECT_EQ(mixed.automaticItems().size(), 3u);

    CleanupFlow simulators =
        CleanupFlow::review({item("c", CleanupMechanism::simctlDeleteUnavailable, 1'500'000'000),
                             item("e", CleanupMechanism::simctlRuntimeDelete, 1'000'000'000)});
    EXPECT_EQ(simulators.confirmButtonTitle(), "Remove 2.5 GB");

    CleanupFlow trash = CleanupFlow::review({item("a", CleanupMechanism::trash, 1)});
    EXPECT_FALSE(trash.hasPermanentItems());
    EXPECT_EQ(trash.confirmButtonTitle(), "Move 1 Item to Trash");
}

TEST(aiCleanupFlow, onlyMeasuredRemovableEntriesCount)
{
    AICleanupFlow flow;
    EXPECT_TRUE(flow.measuredEntries().empty());
    EXPECT_EQ(flow.totalBytes(), 0);
    AIStorageBreakdown breakdown;
    breakdown.entries = {{"a", "", "", AIStorageKind::removable, 100},
                         {"b", "", "", AIStorageKind::removable, std::nullopt},
                         {"c", "", "", AIStorageKind::systemManaged, 50},
                         {"d", "", "", AIStorageKind::removable, 20}};
    flow.breakdown = breakdown;
    ASSERT_EQ(flow.measuredEntries().size(), 2u);
    EXPECT_EQ(flow.totalBytes(), 120);
}

TEST(appRoute, listsCompareByEveryCaseAndIdentifierInOrder)
{
    const std::vector<AppRoute> path{AppRoute::finding("a"), AppRoute::games()};
    EXPECT_EQ(path, (std::vector<AppRoute>{AppRoute::finding("a"), AppRoute::games()}));
    EXPECT_NE(path, (std::vector<AppRoute>{AppRoute::finding("b"), AppRoute::games()}));
    EXPECT_NE(path, (std::vector<AppRoute>{AppRoute::games(), AppRoute::finding("a")}));
    EXPECT_NE(AppRoute::owner("a"), AppRoute::finding("a"));
    EXPECT_EQ(std::hash<AppRoute>{}(AppRoute::guide("x")),
              std::hash<AppRoute>{}(AppRoute::guide("x")));
}

} // namespace
} // namespace korvane::app::app_model_state_test
