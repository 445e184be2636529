/*
 * Checks what an AppModel derives from a cleanup plan: which items stay shown, how many bytes are
 * selected, which targets remain after a choice and when a cleanup flow opens. The fixture gives
 * every test the same three-item plan, and the tests then feed in scans, receipts, selections and
 * target choices through the setters. Receipts are matched to items by rule ID, while selections
 * and choices use the action ID, which is the rule ID behind an "action:" prefix. The flow is
 * followed only as far as its review stage.
 */
#include "common/ModelTestSupport.h"
#include "model/StorageToolsModel.h"
#include "testing/HistoryBuilders.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace korvane::app::app_model_plan_test {
namespace {

using testing::TestDefaults;

// Both sizes get the same value, so a byte total checked below does not depend on which of the two
// is summed.
FindingItem target(std::string path, std::int64_t bytes)
{
    FindingItem item;
    item.url = std::move(path);
    item.allocatedBytes = bytes;
    item.logicalBytes = bytes;
    item.isEligible = true;
    return item;
}

// A Trash item of recipe `ruleID`; `choosing` lets the user pick its targets.
PlanItem trashItem(std::string ruleID, bool choosing, std::vector<FindingItem> targets)
{
    PlanItem item;
    item.finding.id = ruleID;
    item.finding.rule.id = ruleID;
    item.action.id = "action:" + ruleID;
    item.action.findingID = ruleID;
    item.action.rule.id = ruleID;
    item.action.rule.cleanup.choosesItems = choosing;
    item.action.mechanism = CleanupMechanism::trash;
    // The same full list serves as current targets, offered targets and finding items, so an item
    // starts out un-narrowed.
    item.action.targets = targets;
    item.action.offeredTargets = targets;
    item.finding.items = targets;
    // The estimate follows from the targets: "downloads" gets 200,000,000 + 300,000,000 =
    // 500,000,000, and "logs" with its empty list gets 0.
    std::int64_t bytes = 0;
    for (const FindingItem& t : targets) {
        bytes += t.allocatedBytes;
    }
    item.action.estimatedBytes = bytes;
    return item;
}

CleanupReceipt receipt(std::string ruleID, double seconds, bool moved,
                       CleanupReceipt::Status status)
{
    CleanupReceipt value;
    value.id = Uuid::random();
    value.ruleID = std::move(ruleID);
    value.date = Date::fromSecondsSince1970(seconds);
    value.movedToTrash = moved;
    value.status = status;
    return value;
}

class appModelPlan : public ::testing::Test {
protected:
    appModelPlan()
    {
        CleanupPlan plan = CleanupPlan::empty();
        // The order matters, because tests reach "downloads" as items[1] and "logs" as items[2].
        // The three cover a fixed item, one with a free choice and one with nothing to clean.
        plan.items = {trashItem("caches", false, {target("/h/c1", 100'000'000)}),
                      trashItem("downloads", true,
                                {target("/h/d1", 200'000'000), target("/h/d2", 300'000'000)}),
                      trashItem("logs", false, {})};
        model.setPlan(plan);
    }

    // Declared before the model, whose initializer calls overrides() on it; members are built in
    // declaration order.
    TestDefaults defaults;
    AppModel model{testing::liveServices("/home/fixture"), defaults.overrides()};
};

TEST_F(appModelPlan, recentlyCleanedRecipesAreHiddenUntilTheNextScan)
{
    ScanResult latest;
    latest.finishedAt = Date::fromSecondsSince1970(1000);
    model.setLatestScan(latest);
    // Only "caches" meets all the conditions. The first "downloads" receipt failed, "logs" moved
    // nothing to the Trash, and the last receipt's time of 500 lies before the scan's end at 1000.
    model.setReceipts({receipt("caches", 2000, true, CleanupReceipt::Status::verified),
                       receipt("downloads", 2000, true, CleanupReceipt::Status::failed),
                       receipt("logs", 2000, false, CleanupReceipt::Status::verified),
                       receipt("downloads", 500, true, CleanupReceipt::Status::verified)});
    EXPECT_EQ(model.recentlyCleanedRuleIDs(), std::set<std::string>{"caches"});
    ASSERT_EQ(model.shownPlanItems().size(), 2u);
    EXPECT_EQ(model.shownPlanItems().front().finding.rule.id, "downloads");

    // Without a scan of this run every such receipt counts.
    model.setLatestScan(std::nullopt);
    // The "downloads" receipt from 500 now counts because no scan end excludes it. "logs" stays
    // out, since the missing move to the Trash still rules it out.
    EXPECT_EQ(model.recentlyCleanedRuleIDs(), (std::set<std::string>{"caches", "downloads"}));

    // A selected hidden item adds nothing to the selection's size.
    model.setPlanSelection({"action:caches"});
    EXPECT_EQ(model.selectedPlanBytes(), 0);
}

TEST_F(appModelPlan, targetChoicesNarrowTheItem)
{
    const PlanItem& downloads = model.plan().items[1];
    // Unselected: no chosen target, nothing to clean.
    EXPECT_TRUE(model.applyingTargetChoice(downloads).action.targets.empty());
    EXPECT_EQ(model.applyingTargetChoice(downloads).action.estimatedBytes, 0);

    // Selected without a choice: the plan's own targets.
    model.setPlanSelection({"action:downloads"});
    EXPECT_EQ(model.applyingTargetChoice(downloads).action.targets.size(), 2u);
    EXPECT_EQ(model.selectedPlanBytes(), 500'000'000);

    // Dropping both deselects and leaves an empty choice.
    model.setTarget("/h/d1", false, "action:downloads");
    model.setTarget("/h/d2", false, "action:downloads");
    EXPECT_FALSE(model.planSelection().contains("action:downloads"));
    // An empty set is stored, which differs from having no entry: without one, a selected item
    // keeps all the plan's targets, as above. at() would throw if the entry had been erased.
    EXPECT_EQ(model.planTargetChoices().at("action:downloads"), std::set<std::string>{});

    // Choosing one again selects the item with only that target.
    model.setTarget("/h/d2", true, "action:downloads");
    EXPECT_TRUE(model.planSelection().contains("action:downloads"));
    EXPECT_EQ(model.chosenTargets(downloads), std::set<std::string>{"/h/d2"});
    // Only /h/d2 counts, 300,000,000 of the offered 500,000,000; the dropped /h/d1 does not return
    // with the selection.
    EXPECT_EQ(model.selectedPlanBytes(), 300'000'000);
    ASSERT_TRUE(model.planItem("downloads"));
    EXPECT_EQ(model.planItem("downloads")->action.targets.size(), 1u);
}

TEST_F(appModelPlan, choicesOutsideTheOfferOrOfFixedItemsChangeNothing)
{
    // The spy has to exist before the calls, as it counts only signals emitted after its creation.
    // Each call fails for its own reason: a path not offered, an item without free choice, an
    // unknown action ID.
    QSignalSpy choices(&model, &AppModel::planTargetChoicesChanged);
    model.setTarget("/elsewhere", true, "action:downloads");
    model.setTarget("/h/c1", false, "action:caches"); // not a choose-items action
    model.setTarget("/h/d1", true, "action:missing");
    EXPECT_EQ(choices.count(), 0);
    EXPECT_TRUE(model.planSelection().empty());
}

TEST_F(appModelPlan, aReviewStartsOnlyWithSomethingToClean)
{
    model.startCleanupFlow(std::vector<PlanItem>{model.plan().items[2]}); // no targets
    EXPECT_FALSE(model.cleanupFlow());

    // Both items are selected, but "logs" has no targets and is left out, so the flow holds one
    // item instead of two.
    model.setPlanSelection({"action:caches", "action:logs"});
    model.startCleanupFlow();
    ASSERT_TRUE(model.cleanupFlow());
    ASSERT_EQ(model.cleanupFlow()->items.size(), 1u);
    EXPECT_EQ(model.cleanupFlow()->items.front().action.id, "action:caches");
    EXPECT_EQ(model.cleanupFlow()->stage, CleanupFlow::Stage::review());
}

TEST_F(appModelPlan, theCleanUpCommandRespectsScansAndModals)
{
    // Opens a sub-page first, so that the empty path checked further down shows the command has
    // cleared it.
    model.setPath({AppRoute::games()});
    model.cleanUpCommand(); // no scan yet
    EXPECT_EQ(model.selection(), SidebarItem::today);

    // With a snapshot present the scan condition is met, which leaves the alert as the only thing
    // holding the command back.
    model.setSnapshots({korvane::testing::snapshot(1'700'000'000)});
    model.setErrorMessage("an alert");
    model.cleanUpCommand();
    EXPECT_EQ(model.selection(), SidebarItem::today);

    model.setErrorMessage(std::nullopt);
    model.cleanUpCommand(); // nothing selected: the Clean Up page
    EXPECT_EQ(model.selection(), SidebarItem::plan);
    EXPECT_TRUE(model.path().empty());
    EXPECT_FALSE(model.cleanupFlow());

    // With something selected, the same command opens the cleanup flow, where it only showed the
    // page before.
    model.setPlanSelection({"action:caches"});
    model.cleanUpCommand();
    ASSERT_TRUE(model.cleanupFlow());
}

} // namespace
} // namespace korvane::app::app_model_plan_test
