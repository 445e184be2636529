// The Clean Up page and the finding page in the program's window over Demo
// Mode's services: select-all, the device backup choices, the "New" tags and
// their stored set, the selection bar, the return alert switch and a finding
// that is gone.

#include "ProgramTesting.h"
#include "cleanup/CleanupPlanView.h"
#include "cleanup/FindingPresentation.h"
#include "cleanup/PlanPresentation.h"
#include "cleanup/PlanRow.h"
#include "entry/AppDelegate.h"
#include "entry/KorvaneApp.h"
#include "history/EventListRules.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "services/UserDefaults.h"
#include "store/BudgetStore.h"
#include "testing/TempDir.h"
#include "testing/WidgetCreationCounter.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <atomic>
#include <gtest/gtest.h>

namespace korvane::app::cleanup_page_test {
namespace {

using entry_testing::DemoProgram;
using entry_testing::pump;
using entry_testing::settle;

// The demo history's storage alerts, whose saves fail while told to.
class FailingAlerts final : public BudgetStore {
public:
    explicit FailingAlerts(std::shared_ptr<BudgetStore> inner)
        : m_inner(std::move(inner))
    {
    }
    std::atomic<bool> failing = false;

    std::expected<StoreRead<std::vector<BudgetRule>>, DatabaseError> budgets() override
    {
        return m_inner->budgets();
    }
    std::expected<void, DatabaseError> saveBudget(const BudgetRule& budget) override
    {
        if (failing)
            return std::unexpected(DatabaseError::step("disk full", 13));
        return m_inner->saveBudget(budget);
    }
    std::expected<void, DatabaseError> deleteBudget(const Uuid& id) override
    {
        return m_inner->deleteBudget(id);
    }
    std::expected<StoreRead<std::vector<BudgetViolation>>, DatabaseError> violations() override
    {
        return m_inner->violations();
    }
    std::expected<void, DatabaseError> saveViolation(const BudgetViolation& violation) override
    {
        return m_inner->saveViolation(violation);
    }

private:
    std::shared_ptr<BudgetStore> m_inner;
};


class CleanupPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Below the one wiring, the storage alerts' saves can be made to fail.
        s_program = new DemoProgram({}, [](AppModel::Overrides& overrides, const AppServices& services) {
            HistoryStores stores = HistoryStores::of(services.store);
            s_alerts = std::make_shared<FailingAlerts>(stores.budgets);
            stores.budgets = s_alerts;
            overrides.stores = stores;
        });
    }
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
        if (!model || !settle([&] {
                return model->isLoaded() && !model->scanState().isScanning() &&
                       !model->plan().items.empty();
            }))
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
    static std::shared_ptr<FailingAlerts> s_alerts;
    MainWindow* m_window = nullptr;
};

DemoProgram* CleanupPageTest::s_program = nullptr;
std::shared_ptr<FailingAlerts> CleanupPageTest::s_alerts;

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
    // The one recipe whose items are chosen one by one finds device backups,
    // which this computer has none of: a Trash item of several items stands
    // in for it.
    CleanupPlan plan = model.plan();
    // The program is shared by this suite's tests: the demo's own plan, ticks
    // and choices come back when this test ends, however it ends.
    struct Restore {
        AppModel& model;
        CleanupPlan plan;
        std::set<std::string> selection;
        std::map<std::string, std::set<std::string>> choices;
        ~Restore()
        {
            model.setPlan(plan);
            model.setPlanSelection(selection);
            model.setPlanTargetChoices(choices);
        }
    } restore{model, plan, model.planSelection(), model.planTargetChoices()};
    auto several = std::ranges::find_if(plan.items, [](const PlanItem& item) {
        return item.action.mechanism == CleanupMechanism::trash && item.action.targets.size() > 1;
    });
    ASSERT_NE(several, plan.items.end());
    several->finding.rule.cleanup.choosesItems = true;
    several->action.rule.cleanup.choosesItems = true;
    // Nothing chosen yet: every item is offered, none taken.
    several->action.offeredTargets = several->action.targets;
    several->action.targets.clear();
    model.setPlan(plan);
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
    EXPECT_TRUE(std::ranges::none_of(m_window->findChildren<QWidget*>("plan.new"),
                                     [](QWidget* tag) { return tag->isVisible(); }));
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
    EXPECT_TRUE(freshRow->findChild<QWidget*>("plan.new")->isVisible());
    // Unticked, it is still new but not tagged.
    model.setPlanSelection({});
    pump();
    freshRow = row(fresh);
    ASSERT_NE(freshRow, nullptr);
    EXPECT_FALSE(freshRow->findChild<QWidget*>("plan.new")->isVisible());

    // A stored value that does not decode counts as nothing stored.
    ASSERT_TRUE(defaults->set(key, std::string("not json")));
    CleanupPlanView* third = openPlan(model);
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(third->newItemIDs().empty());
    EXPECT_TRUE(PlanPresentation::decodeShown(defaults->stringValue(key)));
}

// The switch creates and deletes exactly one alert, in place; under an
// existing alert the page tells when notifications will not reach the user;
// after a failed save the switch shows what the model holds.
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
    auto permissions = model.permissions();
    permissions.notifications = PermissionStatus::denied;
    model.setPermissions(permissions);
    model.setPath({AppRoute::finding(item->finding.id)});
    // Whatever the demo's start still had running has settled, so that the
    // page the test looks at is the one the switch's changes must keep.
    ASSERT_TRUE(settle([&] { return modelTasksRunning() == 0; }));
    pump();
    auto* toggle = m_window->findChild<QCheckBox*>("finding.notifyReturn");
    auto* note = m_window->findChild<QWidget*>("finding.deliveryNote");
    ASSERT_NE(toggle, nullptr);
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(note->isVisible()) << "no alert, no note";

    korvane::testing::WidgetCreationCounter made;
    toggle->click();
    ASSERT_TRUE(settle([&] { return watching() == 1; }));
    EXPECT_EQ(model.budgets().size(), before + 1);
    pump();
    EXPECT_EQ(m_window->findChild<QCheckBox*>("finding.notifyReturn"), toggle) << "in place";
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(note->isVisible()) << "an alert whose notifications are off";
    permissions.notifications = PermissionStatus::granted;
    model.setPermissions(permissions);
    pump();
    EXPECT_FALSE(note->isVisible()) << "notifications reach the user";
    toggle->click();
    ASSERT_TRUE(settle([&] { return watching() == 0; }));
    EXPECT_EQ(model.budgets().size(), before);
    pump();
    EXPECT_EQ(made.count(), 0);

    // The save fails: the switch goes back to what the model holds.
    s_alerts->failing = true;
    toggle->click();
    EXPECT_TRUE(toggle->isChecked()) << "the user's choice while it is saved";
    ASSERT_TRUE(settle([&] { return !toggle->isChecked(); }));
    EXPECT_EQ(watching(), 0);
    s_alerts->failing = false;
    model.setErrorMessage(std::nullopt);
    pump();

    // On, off, on, each click before the save of the one before has landed:
    // one alert, and the switch ends on.
    toggle->click();
    toggle->click();
    toggle->click();
    ASSERT_TRUE(settle([&] { return modelTasksRunning() == 0 && watching() > 0; }));
    pump();
    EXPECT_EQ(watching(), 1);
    EXPECT_EQ(model.budgets().size(), before + 1);
    EXPECT_TRUE(toggle->isChecked());
    toggle->click();
    ASSERT_TRUE(settle([&] { return modelTasksRunning() == 0 && watching() == 0; }));
    EXPECT_FALSE(toggle->isChecked());
}

// The recommendation names what the page offers: an item already in Clean
// Up is to be reviewed, not added.
TEST_F(CleanupPageTest, theRecommendationFollowsTheItemsPlaceInCleanUp)
{
    AppModel* started = startedModel();
    ASSERT_NE(started, nullptr) << "the demo model did not start";
    AppModel& model = *started;
    const auto item = std::ranges::find_if(model.plan().items, [](const PlanItem& i) {
        return FindingPresentation::primaryActions(i.finding, i, false) ==
               FindingPresentation::PrimaryActions::toggleAndReview;
    });
    ASSERT_NE(item, model.plan().items.end());
    model.setPlanSelection({});
    model.setPath({AppRoute::finding(item->finding.id)});
    pump();
    const auto recommendation = [&] {
        const auto answers = m_window->findChildren<QLabel*>("finding.decisionSummary.answer");
        return answers.isEmpty() ? std::string() : answers.back()->text().toStdString();
    };
    EXPECT_EQ(recommendation(),
              "Add it to Clean Up, then review every affected item before confirming.");
    m_window->findChild<QPushButton*>("finding.togglePlan")->click();
    pump();
    EXPECT_TRUE(model.planSelection().contains(item->action.id));
    EXPECT_EQ(recommendation(), "It's in Clean Up. Review every affected item before confirming.");
    model.setPlanSelection({});
    pump();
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
    // The empty state's description is wrapped whole: the label is as tall
    // as its text needs at the width it was given.
    auto* description = page->findChild<QLabel*>("unavailable.description");
    ASSERT_NE(description, nullptr);
    EXPECT_GE(description->height(), description->heightForWidth(description->width()))
        << description->text().toStdString();
    EXPECT_LE(description->width(), 480);

    auto* link = page->findChild<QPushButton*>("activity.viewAllActions");
    ASSERT_NE(link, nullptr);
    link->click();
    pump();
    EXPECT_EQ(model.selection(), SidebarItem::timeline);
    EXPECT_EQ(model.activityTab(), ActivityTab::cleanups);
    model.setPlan(plan);
    pump();

    // The first scan of a run under way, over a stored history: the page
    // says the scan runs (not that there was none) and the records stay one
    // click away. The demo scan takes seconds; a few passes of the events
    // show the page in between.
    page = openPlan(model);
    ASSERT_NE(page, nullptr);
    model.startScan(ScanKind::quick);
    model.setLatestScan(std::nullopt);
    pump();
    ASSERT_TRUE(model.scanState().isScanning());
    auto* scanning = page->findChild<QWidget*>("plan.scanning");
    ASSERT_NE(scanning, nullptr);
    EXPECT_EQ(scanning->accessibleName().toStdString(),
              PlanPresentation::emptyPage(PlanPresentation::PageState::scanning)->title);
    EXPECT_EQ(page->findChild<QWidget*>("plan.notScanned"), nullptr);
    EXPECT_EQ(countShown(page), *expected);
    ASSERT_TRUE(settle([&] { return !model.scanState().isScanning() && model.latestScan(); }));
    pump();
    EXPECT_NE(page->findChild<QWidget*>("plan.list"), nullptr);
}

} // namespace
} // namespace korvane::app::cleanup_page_test
