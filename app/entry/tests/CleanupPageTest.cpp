// The Clean Up page and the finding page in the program's window over Demo
// Mode's services: select-all, the device backup choices, the "New" tags and
// their stored set, the selection bar, the return alert switch and a finding
// that is gone.

#include "ProgramTesting.h"
#include "cleanup/CleanupPlanView.h"
#include "cleanup/PlanPresentation.h"
#include "cleanup/PlanRow.h"
#include "entry/AppDelegate.h"
#include "entry/KorvaneApp.h"
#include "history/EventListRules.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "services/UserDefaults.h"
#include "testing/TempDir.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace korvane::app::cleanup_page_test {
namespace {

using entry_testing::DemoProgram;
using entry_testing::pump;
using entry_testing::settle;

class CleanupPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_program = new DemoProgram; }
    static void TearDownTestSuite()
    {
        delete s_program;
        s_program = nullptr;
        EXPECT_TRUE(drainWorkerJobs());
        entry_testing::letTheModelsTasksEnd();
    }

    void SetUp() override { m_window = s_program->window; }

    // The demo model once its history and first scan are in (none when it
    // does not get there; a loaded machine can take a while).
    AppModel* startedModel()
    {
        AppModel* model = s_program->scenes->controller().model();
        if (!model || !settle(
                          [&] {
                              return model->isLoaded() && !model->scanState().isScanning() &&
                                     !model->plan().items.empty();
                          },
                          180))
            return nullptr;
        model->setShowingPermissionSetup(false);
        return model;
    }

    // A new Clean Up page (its open rows and tags start empty).
    CleanupPlanView* openPlan(AppModel& model)
    {
        model.setPath({});
        model.select(SidebarEntry::today);
        pump();
        model.select(SidebarEntry::plan);
        pump();
        return m_window->findChild<CleanupPlanView*>("plan");
    }

    PlanRow* row(const std::string& id)
    {
        for (PlanRow* row : m_window->findChildren<PlanRow*>("plan.row"))
            if (row->row().id() == id && !row->isHidden())
                return row;
        return nullptr;
    }

    static DemoProgram* s_program;
    MainWindow* m_window = nullptr;
};

DemoProgram* CleanupPageTest::s_program = nullptr;

TEST_F(CleanupPageTest, selectAllTicksTheReadyRowsOnly)
{
    AppModel* started = startedModel();
    ASSERT_NE(started, nullptr) << "the demo model did not start";
    AppModel& model = *started;
    CleanupPlanView* shownPage = openPlan(model);
    ASSERT_NE(shownPage, nullptr);
    CleanupPlanView& page = *shownPage;
    const PlanPresentation& shown = page.presentation();
    ASSERT_FALSE(shown.ready.empty());
    // One ready row unticked, one row elsewhere ticked.
    std::string elsewhere;
    for (const auto& group : shown.moreOptions)
        for (const auto& r : group.rows)
            if (PlanRow::canBeTicked(r.item) && !PlanPresentation::choosesItems(r.item))
                elsewhere = r.id();
    ASSERT_FALSE(elsewhere.empty());
    std::set<std::string> selection = {elsewhere};
    model.setPlanSelection(selection);
    pump();

    auto* link = m_window->findChild<QPushButton*>("plan.selectAll.Recommended");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), "Select All");
    link->click();
    pump();
    for (const auto& r : page.presentation().ready)
        selection.insert(r.id());
    EXPECT_EQ(model.planSelection(), selection);

    link = m_window->findChild<QPushButton*>("plan.selectAll.Recommended");
    EXPECT_EQ(link->text(), "Select None");
    link->click();
    pump();
    EXPECT_EQ(model.planSelection(), std::set<std::string>{elsewhere});

    // Nothing selected: the bar says so and Review is off.
    model.setPlanSelection({});
    pump();
    auto* review = m_window->findChild<QPushButton*>("plan.review");
    ASSERT_NE(review, nullptr);
    EXPECT_FALSE(review->isEnabled());
    EXPECT_EQ(page.presentation().selectedCount, 0);
}

TEST_F(CleanupPageTest, aBackupItemWithNothingChosenOpensItsChoicesInsteadOfTicking)
{
    AppModel* started = startedModel();
    ASSERT_NE(started, nullptr) << "the demo model did not start";
    AppModel& model = *started;
    openPlan(model);
    const std::vector<PlanItem> shownItems = model.shownPlanItems();
    auto backups = std::ranges::find_if(
        shownItems, [](const PlanItem& item) { return PlanPresentation::choosesItems(item); });
    ASSERT_NE(backups, shownItems.end());
    const PlanItem item = *backups;
    const std::string id = item.action.id;
    model.setPlanSelection({});
    model.setPlanTargetChoices({{id, {}}});
    if (auto* more = m_window->findChild<QAbstractButton*>("plan.advanced"))
        more->click();
    pump();
    PlanRow* backupRow = row(id);
    ASSERT_NE(backupRow, nullptr);
    EXPECT_EQ(backupRow->findChild<QWidget*>("plan.backups"), nullptr);
    auto* box = backupRow->findChild<QCheckBox*>("plan.checkbox");
    ASSERT_NE(box, nullptr);
    box->click();
    pump();
    EXPECT_FALSE(model.planSelection().contains(id));
    backupRow = row(id);
    ASSERT_NE(backupRow, nullptr);
    QWidget* choices = backupRow->findChild<QWidget*>("plan.backups");
    ASSERT_NE(choices, nullptr);
    EXPECT_FALSE(backupRow->findChild<QCheckBox*>("plan.checkbox")->isChecked());

    // Ticking one backup selects the item; unticking it deselects it again.
    auto boxes = choices->findChildren<QCheckBox*>("plan.backup");
    ASSERT_FALSE(boxes.empty());
    const std::string key = boxes.front()->property("targetID").toString().toStdString();
    boxes.front()->click();
    pump();
    EXPECT_TRUE(model.planSelection().contains(id));
    EXPECT_EQ(model.planTargetChoices().at(id), std::set<std::string>{key});
    backupRow = row(id);
    ASSERT_NE(backupRow, nullptr);
    auto* ticked = backupRow->findChild<QCheckBox*>("plan.backup");
    ASSERT_NE(ticked, nullptr);
    EXPECT_TRUE(ticked->isChecked());
    ticked->click();
    pump();
    EXPECT_FALSE(model.planSelection().contains(id));
}

TEST_F(CleanupPageTest, recommendationsShownLaterAreTaggedNewWhileReadyAndTicked)
{
    AppModel* started = startedModel();
    ASSERT_NE(started, nullptr) << "the demo model did not start";
    AppModel& model = *started;
    const auto& defaults = model.preferenceDefaults();
    const std::string key(CleanupPlanView::shownRecommendationsKey);
    ASSERT_TRUE(defaults->remove(key));
    // First showing: nothing is new and the shown set is stored.
    CleanupPlanView* firstPage = openPlan(model);
    ASSERT_NE(firstPage, nullptr);
    CleanupPlanView& first = *firstPage;
    EXPECT_TRUE(first.newItemIDs().empty());
    EXPECT_TRUE(m_window->findChildren<QWidget*>("plan.new").isEmpty());
    const auto stored = PlanPresentation::decodeShown(defaults->stringValue(key));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, first.presentation().recommendedIDs());

    // A window that had seen all but one ready item tags that one.
    const std::string fresh = first.presentation().ready.front().id();
    std::set<std::string> seen = *stored;
    seen.erase(fresh);
    ASSERT_TRUE(defaults->set(key, *PlanPresentation::encodeShown(seen)));
    model.setPlanSelection({fresh});
    CleanupPlanView* secondPage = openPlan(model);
    ASSERT_NE(secondPage, nullptr);
    CleanupPlanView& second = *secondPage;
    EXPECT_EQ(second.newItemIDs(), std::set<std::string>{fresh});
    PlanRow* freshRow = row(fresh);
    ASSERT_NE(freshRow, nullptr);
    EXPECT_NE(freshRow->findChild<QWidget*>("plan.new"), nullptr);
    // Unticked, it is still new but not tagged.
    model.setPlanSelection({});
    pump();
    freshRow = row(fresh);
    ASSERT_NE(freshRow, nullptr);
    EXPECT_EQ(freshRow->findChild<QWidget*>("plan.new"), nullptr);

    // A stored value that does not decode counts as nothing stored.
    ASSERT_TRUE(defaults->set(key, std::string("not json")));
    CleanupPlanView* third = openPlan(model);
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(third->newItemIDs().empty());
    EXPECT_TRUE(PlanPresentation::decodeShown(defaults->stringValue(key)));
}

TEST_F(CleanupPageTest, theReturnSwitchCreatesAndDeletesExactlyOneAlert)
{
    AppModel* started = startedModel();
    ASSERT_NE(started, nullptr) << "the demo model did not start";
    AppModel& model = *started;
    const auto item = std::ranges::find_if(model.plan().items, [](const PlanItem& i) {
        return i.finding.rule.prevention.monitorable;
    });
    ASSERT_NE(item, model.plan().items.end());
    const std::string ruleID = item->finding.rule.id;
    const auto watching = [&] {
        return std::ranges::count_if(model.budgets(), [&](const BudgetRule& alert) {
            const auto* rule = std::get_if<BudgetRule::Target::Rule>(&alert.target.value);
            return rule && rule->id == ruleID &&
                   std::holds_alternative<BudgetRule::Kind::ReturnsAfterCleanup>(alert.kind.value);
        });
    };
    const auto before = model.budgets().size();
    ASSERT_EQ(watching(), 0);
    model.setPath({AppRoute::finding(item->finding.id)});
    pump();
    auto* toggle = m_window->findChild<QCheckBox*>("finding.notifyReturn");
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isChecked());
    toggle->click();
    ASSERT_TRUE(settle([&] { return watching() == 1; }));
    EXPECT_EQ(model.budgets().size(), before + 1);
    pump();
    toggle = m_window->findChild<QCheckBox*>("finding.notifyReturn");
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isChecked());
    toggle->click();
    ASSERT_TRUE(settle([&] { return watching() == 0; }));
    EXPECT_EQ(model.budgets().size(), before);
}

TEST_F(CleanupPageTest, aFindingThatIsGoneShowsOnlyItsEmptyState)
{
    AppModel* started = startedModel();
    ASSERT_NE(started, nullptr) << "the demo model did not start";
    AppModel& model = *started;
    model.setPath({AppRoute::finding("no-such-finding")});
    pump();
    EXPECT_NE(m_window->findChild<QWidget*>("finding.gone"), nullptr);
    EXPECT_EQ(m_window->findChild<QWidget*>("finding.page"), nullptr);
    EXPECT_EQ(m_window->findChild<QWidget*>("finding.primaryActions"), nullptr);
}

// The foot of the page counts the clean-ups of the last 30 days and leads to
// their history, under the list and under the empty state alike.
TEST_F(CleanupPageTest, theFootOfThePageCountsRecentCleanupsAndOpensTheirHistory)
{
    AppModel* started = startedModel();
    ASSERT_NE(started, nullptr) << "the demo model did not start";
    AppModel& model = *started;
    ASSERT_FALSE(model.receipts().empty()) << "the demo history holds clean-ups";
    const auto expected = cleanupCountText(cleanupDates(model.receipts(), model.operations()), true,
                                           model.services().now());
    ASSERT_TRUE(expected);

    const auto countShown = [&](QWidget* page) -> std::string {
        auto* line = page->findChild<QWidget*>("activity.cleanupLine");
        auto* count = page->findChild<QLabel*>("activity.cleanupCount");
        if (!line || !count || !line->isVisible())
            return {};
        return count->text().toStdString();
    };
    CleanupPlanView* page = openPlan(model);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->findChild<QWidget*>("plan.list"), nullptr);
    EXPECT_EQ(countShown(page), *expected);

    // With nothing to clean up, the line stands under the empty state.
    const CleanupPlan plan = model.plan();
    model.setPlan({});
    pump();
    ASSERT_NE(page->findChild<QWidget*>("plan.empty"), nullptr);
    EXPECT_EQ(countShown(page), *expected);

    auto* link = page->findChild<QPushButton*>("activity.viewAllActions");
    ASSERT_NE(link, nullptr);
    link->click();
    pump();
    EXPECT_EQ(model.selection(), SidebarItem::timeline);
    EXPECT_EQ(model.activityTab(), ActivityTab::cleanups);
    model.setPlan(plan);
    pump();
}

} // namespace
} // namespace korvane::app::cleanup_page_test
