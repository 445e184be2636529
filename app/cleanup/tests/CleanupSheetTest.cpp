/*
 * Drives the sheet as real Qt widgets: a test puts a flow into the model, lets the events settle,
 * then finds child widgets by object name and reads or clicks them. Both directions are covered,
 * from the model to the widgets and from a click back to the flow. Most tests show the sheet in
 * the fixture's dialog, while the last two go through `MainWindow` and its sheet registration.
 * Object names such as "review.confirm" are therefore a contract with the sheet. After a model
 * change, `settle` has to come before widgets or sizes are read.
 */
#include "cleanup/CleanupSheet.h"

#include "CleanupSheetTesting.h"
#include "cleanup/CleanupSheetPresentation.h"
#include "cleanup/TrashOutcomeFooter.h"
#include "components/Components.h"
#include "components/RowButton.h"
#include "components/SmoothDisclosure.h"
#include "model/AppModel.h"
#include "window/DetailPages.h"
#include "window/MainWindow.h"
#include "window/RootView.h"
#include "testing/WidgetCreationCounter.h"
#include "text/ByteFormat.h"
#include "window/tests/DemoModel.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace korvane::app::cleanup_sheet_test {
namespace {

using StagePhase = CleanupFlow::Stage::Phase;
using Status = CleanupReceipt::Status;

// Searches all descendants and returns null if none has both the name and the type, so comparing
// with null tests for presence. Hidden widgets are found too, which is why the tests ask for
// visibility separately. Where a result is used without a check, the widget is required to exist.
template <typename T = QWidget> T* find(QWidget* root, const char* name)
{
    return root->findChild<T*>(QString::fromUtf8(name));
}

// Gives each test its own demo model and, on request, a sheet shown over it. The tests set the
// flow first and call `present` afterwards, so the sheet is built with a stage to show.
class CleanupSheetTest : public ::testing::Test {
protected:
    AppModel& model() { return *m_demo.model; }

    // The sheet in a dialog, as the window presents it.
    CleanupSheet& present()
    {
        // Replacing the dialog also deletes the sheet inside it, so a reference from an earlier
        // call would no longer be valid.
        m_dialog = std::make_unique<QDialog>();
        auto* layout = new QVBoxLayout(m_dialog.get());
        // Without margins the dialog is exactly as wide as the sheet, which the first test
        // compares.
        layout->setContentsMargins(0, 0, 0, 0);
        m_sheet = new CleanupSheet(model());
        layout->addWidget(m_sheet);
        m_dialog->show();
        settle();
        return *m_sheet;
    }

    // Moves the open flow to another stage. It edits a copy of the current flow instead of
    // starting a new one, so the sheet sees the same flow go on and can keep what it remembers,
    // such as the review's height. A flow must be set, since the optional is dereferenced
    // unchecked.
    void setStage(CleanupFlow::Stage stage)
    {
        auto flow = *model().cleanupFlow();
        flow.stage = std::move(stage);
        model().setCleanupFlow(std::move(flow));
        settle();
    }

    // Declared before the dialog so that it is destroyed after it: the sheet works on this model
    // until it is gone.
    testing::DemoModel m_demo;
    std::unique_ptr<QDialog> m_dialog;
    // Not owned here. Adding the sheet to the layout makes it a child of the dialog, which deletes
    // it.
    CleanupSheet* m_sheet = nullptr;
};

TEST_F(CleanupSheetTest, confirmWaitsForThePermanentAcknowledgementAndCancelEndsTheFlow)
{
    // One item for the Trash and one permanent one: the first gives something to confirm, the
    // second makes the acknowledgement necessary.
    model().setCleanupFlow(
        CleanupFlow::review({trashItem("pip", 2'000'000), simulatorItem("sim", 5'000'000)}));
    CleanupSheet& sheet = present();
    EXPECT_EQ(sheet.width(), CleanupSheet::sheetWidth);
    EXPECT_EQ(m_dialog->width(), CleanupSheet::sheetWidth) << "the dialog takes the sheet's size";

    auto* confirm = find<QPushButton>(&sheet, "review.confirm");
    auto* toggle = find<QCheckBox>(&sheet, "review.permanentToggle");
    ASSERT_TRUE(confirm && toggle);
    EXPECT_EQ(confirm->text().toStdString(), model().cleanupFlow()->confirmButtonTitle());
    EXPECT_FALSE(confirm->isEnabled());
    // No `settle` follows: the click has to reach the flow and the confirm button before it
    // returns.
    toggle->click();
    EXPECT_TRUE(model().cleanupFlow()->acknowledgedPermanent) << "the flow keeps it";
    EXPECT_TRUE(confirm->isEnabled());
    toggle->click();
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_EQ(model().cleanupFlow()->stage.phase, StagePhase::review) << "nothing moves";

    // Summary and sections of the automatic items.
    EXPECT_NE(find(&sheet, "review.impact"), nullptr);
    EXPECT_NE(find(&sheet, "review.selected"), nullptr);
    EXPECT_EQ(find(&sheet, "review.guided"), nullptr);
    // Each of the two automatic items has its own list of paths.
    EXPECT_EQ(sheet.findChildren<QWidget*>("review.paths").size(), 2);

    find<QPushButton>(&sheet, "review.cancel")->click();
    EXPECT_FALSE(model().cleanupFlow());
    settle();
    // The fixture's dialog stays open without a flow, as no window is there to close it. The stage
    // view may then be gone or just hidden, and either passes.
    EXPECT_FALSE(sheet.stageView() && sheet.stageView()->isVisible()) << "no flow, nothing shown";
}

TEST_F(CleanupSheetTest, aGuidedOnlyFlowOffersItsStepsAndNoConfirmation)
{
    // The third argument gives "mail" a guide, and "photos" is left without one, so the two items
    // take different ways when their steps are opened.
    model().setCleanupFlow(CleanupFlow::review(
        {guidedItem("mail", 3'000'000, "mail-guide"), guidedItem("photos", 1'000)}));
    CleanupSheet& sheet = present();
    EXPECT_EQ(find(&sheet, "review.confirm"), nullptr);
    EXPECT_EQ(find(&sheet, "review.permanentToggle"), nullptr);
    EXPECT_EQ(find(&sheet, "review.impact"), nullptr);
    EXPECT_EQ(find(&sheet, "review.selected"), nullptr);
    EXPECT_NE(find(&sheet, "review.guided"), nullptr);
    EXPECT_NE(find(&sheet, "review.cancel"), nullptr);

    // A recipe without a guide opens the item's finding page.
    find<QPushButton>(&sheet, "review.guide.action:photos")->click();
    EXPECT_FALSE(model().cleanupFlow());
    ASSERT_EQ(model().path().size(), 1u);
    EXPECT_EQ(model().path().front(), AppRoute::finding("photos"));
}

TEST_F(CleanupSheetTest, shortReviewsDoNotScrollAndLongOnesStopAt600)
{
    model().setCleanupFlow(CleanupFlow::review({trashItem("pip", 2'000'000)}));
    CleanupSheet& sheet = present();
    // The cast doubles as a check that the review is built on the body that fits its content and
    // scrolls when it has to.
    auto* body = dynamic_cast<FittingSheetBody*>(sheet.stageView());
    ASSERT_NE(body, nullptr);
    EXPECT_LT(sheet.height(), 600);
    EXPECT_FALSE(body->isScrolling());
    ASSERT_TRUE(sheet.reviewHeight());
    // The remembered height is that of the whole sheet, not of the scrolled content, because the
    // running stage takes it over as it is.
    EXPECT_EQ(*sheet.reviewHeight(), sheet.height());

    std::vector<PlanItem> many;
    // Twelve items are enough to need more than 600, so the height has to stop at the limit and
    // the body has to scroll.
    for (int index = 0; index < 12; ++index)
        many.push_back(trashItem("cache" + std::to_string(index), 1'000'000));
    model().setCleanupFlow(CleanupFlow::review(many));
    settle();
    // Fetched again, since a new flow gets a new stage view and the old pointer must not be used.
    body = dynamic_cast<FittingSheetBody*>(sheet.stageView());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(sheet.height(), 600);
    EXPECT_TRUE(body->isScrolling());
    EXPECT_TRUE(find(body, "review.cancel")->isVisible()) << "the footer stays in view";
}

TEST_F(CleanupSheetTest, technicalDetailsListAtMost200TargetsAndStayOpenWhileTheFlowRedraws)
{
    // 250 targets are 50 more than the list shows. The 200 rows are counted while the details are
    // still closed, so they exist before they are opened.
    model().setCleanupFlow(CleanupFlow::review({trashItem("pip", 250'000, 250)}));
    CleanupSheet& sheet = present();
    EXPECT_EQ(sheet.findChildren<QWidget*>("review.target").size(), 200);
    auto* paths = find<SmoothDisclosure>(&sheet, "review.paths");
    ASSERT_NE(paths, nullptr);
    EXPECT_FALSE(paths->isExpanded());
    // Taken before the click, as it is compared with the height of the opened sheet.
    const int closedHeight = sheet.height();
    paths->header()->click(); // as the user opens it
    settle();
    EXPECT_EQ(sheet.height(), 600) << "the review grows with the open details, up to 600";
    EXPECT_GT(sheet.height(), closedHeight);
    // A change of the flow (the acknowledgement) keeps the stage and its state.
    auto flow = *model().cleanupFlow();
    flow.acknowledgedPermanent = true;
    model().setCleanupFlow(flow);
    settle();
    // Compares the pointer, not just the state: the very same widget must survive the change. A
    // rebuilt one would start closed, as the check before the click shows.
    EXPECT_EQ(find<SmoothDisclosure>(&sheet, "review.paths"), paths);
    EXPECT_TRUE(paths->isExpanded());
}

// The review is the last step before a backup goes to the Trash: it lists
// the ticked backups and warns on the newest one of a device.
TEST_F(CleanupSheetTest, theReviewListsTheTickedBackupsWithTheNewestWarning)
{
    const auto older = deviceBackup("older", "Ann's iPhone", 10);
    const auto newer = deviceBackup("newer", "Ann's iPhone", 40);
    // Both backups are offered and ticked, older one first, so the order of the rows below must
    // come from sorting. The "pip" item is there to show that other items get no such list.
    model().setCleanupFlow(
        CleanupFlow::review({backupsItem({older, newer}, {older, newer}), trashItem("pip", 1)}));
    CleanupSheet& sheet = present();
    const auto lists = sheet.findChildren<QWidget*>("review.backups");
    ASSERT_EQ(lists.size(), 1) << "only under the backups item";
    const auto rows = lists[0]->findChildren<QWidget*>("review.backup");
    ASSERT_EQ(rows.size(), 2);
    // The newest comes first, and it alone carries the warning, though both belong to the same
    // device.
    EXPECT_EQ(rows[0]->property("itemID").toString().toStdString(), newer.id());
    EXPECT_EQ(rows[1]->property("itemID").toString().toStdString(), older.id());
    ASSERT_NE(find<QLabel>(rows[0], "review.backup.newest"), nullptr);
    EXPECT_TRUE(find<QLabel>(rows[0], "review.backup.newest")->text().contains("Ann's iPhone"));
    EXPECT_EQ(find(rows[1], "review.backup.newest"), nullptr);
}

TEST_F(CleanupSheetTest, theRunningStageKeepsTheReviewsHeightOr320)
{
    model().setCleanupFlow(CleanupFlow::review({trashItem("pip", 2'000'000)}));
    CleanupSheet& sheet = present();
    // Read while the review is still shown, because the stage change is what could alter it.
    const int reviewHeight = sheet.height();
    setStage(CleanupFlow::Stage::running());
    ASSERT_NE(find(&sheet, "review.running"), nullptr);
    EXPECT_EQ(sheet.height(), reviewHeight);
    EXPECT_EQ(sheet.width(), CleanupSheet::sheetWidth);
    EXPECT_EQ(find<QLabel>(&sheet, "review.running.title")->text(), "Starting\u2026");
    EXPECT_EQ(find<QProgressBar>(&sheet, "review.progress")->value(), 0);

    // Progress reports update the bar and the title in place.
    korvane::testing::WidgetCreationCounter made;
    // The reports come without a `settle` between them, and the last one is what must show. It
    // says 100 of 400, a fraction of 0.25, and the bar reads 250, so the bar counts in
    // thousandths.
    for (std::int64_t done = 1; done <= 100; ++done)
        model().setCleanupProgress(CleanupProgress{"Clear pip", done, 400});
    settle();
    EXPECT_EQ(made.count(), 0);
    EXPECT_EQ(find<QLabel>(&sheet, "review.running.title")->text(), "Clear pip");
    EXPECT_EQ(find<QProgressBar>(&sheet, "review.progress")->value(), 250);
    auto* cancel = find<QPushButton>(&sheet, "review.running.cancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->isEnabled());

    // Once a stop is asked for, the button cannot be pressed twice and the
    // note says what happens; the stage, its progress and its height stay.
    setStage(CleanupFlow::Stage::running(true));
    EXPECT_EQ(find<QPushButton>(&sheet, "review.running.cancel"), cancel);
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_EQ(cancel->text(), "Stopping\u2026");
    EXPECT_EQ(find<QLabel>(&sheet, "review.running.note")->text(),
              "Stopping after the items under way. The others stay where they are.");
    // Progress is held by the model apart from the flow, so replacing the flow's stage must not
    // set the bar back to 0.
    EXPECT_EQ(find<QProgressBar>(&sheet, "review.progress")->value(), 250);
    EXPECT_EQ(sheet.height(), reviewHeight);
    // For the same reason the progress has to be cleared by itself.
    model().setCleanupProgress(std::nullopt);
}

TEST_F(CleanupSheetTest, aFlowThatOpensRunningIs320High)
{
    auto flow = CleanupFlow::review({trashItem("pip", 2'000'000)});
    // Set before the sheet exists, so no review is ever laid out and there is no height to keep.
    // The fallback of 320 applies.
    flow.stage = CleanupFlow::Stage::running();
    model().setCleanupFlow(flow);
    CleanupSheet& sheet = present();
    EXPECT_EQ(sheet.height(), 320);
    EXPECT_EQ(sheet.width(), CleanupSheet::sheetWidth);
}

// The done stage's rows read as the Cleanup History reads the same
// receipts, follow the model's newer copy in place, and say what a clean-up
// that was cancelled part way left.
TEST_F(CleanupSheetTest, theDoneStageShowsTheModelsNewerReceiptInTheHistorysWords)
{
    // One path moved and one failed makes the receipt partly completed. Its amount is the moved
    // path's 2'000'000 alone; the 5 bytes of the failed path are left out, and the headline below
    // shows the same figure.
    auto moved = receipt("Clear pip", CleanupMechanism::trash, Status::partiallyCompleted,
                         2'000'000,
                         {movedPath("~/.cache/pip/a", 2'000'000),
                          ReceiptPath{"~/.cache/pip/b", std::nullopt, 5, ReceiptPath::Outcome::failed}});
    moved.warnings = {"The cleanup was cancelled during this action. 1 item wasn't moved and "
                      "stays where it was."};
    const auto failed =
        receipt("Clear go", CleanupMechanism::trash, Status::failed, 0,
                {ReceiptPath{"~/.cache/go", std::nullopt, 1, ReceiptPath::Outcome::failed}});
    model().setCleanupFlow(CleanupFlow::review({trashItem("pip", 2'000'000)}));
    CleanupSheet& sheet = present();
    // The last member marks the outcome as cancelled, which the notice reports with "Cleanup
    // cancelled".
    setStage(CleanupFlow::Stage::done(CleanupOutcome{{moved, failed}, {}, true}));

    auto* headline = find<QLabel>(&sheet, "review.done");
    ASSERT_NE(headline, nullptr);
    EXPECT_EQ(headline->text().toStdString(),
              "Moved " + ByteFormat::string(2'000'000) + " to the Trash");
    auto* problems = find<InlineNotice>(&sheet, "review.problems");
    ASSERT_NE(problems, nullptr);
    // All labels of the notice are gathered and searched by text, so the title may stand anywhere
    // among them.
    std::vector<std::string> problemTexts;
    for (auto* label : problems->findChildren<QLabel*>())
        problemTexts.push_back(label->text().toStdString());
    EXPECT_NE(std::ranges::find(problemTexts, "Cleanup cancelled"), problemTexts.end());
    auto rows = sheet.findChildren<QWidget*>("review.receipt");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->property("receiptID").toString().toStdString(), moved.id.text());
    EXPECT_EQ(find<QLabel>(rows[0], "review.receipt.status")->text(), "Partly done");
    EXPECT_EQ(find<QLabel>(rows[1], "review.receipt.status")->text(), "Failed");
    // Asks whether the amount would show if its row did, so the result does not depend on whether
    // the row itself is on screen.
    EXPECT_TRUE(find(rows[0], "review.receipt.amount")->isVisibleTo(rows[0]));
    EXPECT_FALSE(find(rows[1], "review.receipt.amount")->isVisibleTo(rows[1]))
        << "a failed row has no amount";
    std::vector<std::string> pathStatuses;
    // Labels come in the order of receipts and then of paths: two from the first receipt, one from
    // the second.
    for (auto* label : sheet.findChildren<QLabel*>("review.detailPath.status"))
        pathStatuses.push_back(label->text().toStdString());
    EXPECT_EQ(pathStatuses, (std::vector<std::string>{"In the Trash", "Not moved", "Not moved"}));

    // The model verifies the receipt: its row follows in place.
    korvane::testing::WidgetCreationCounter made;
    // A copy keeps the receipt's id, by which the sheet can match it to the row already shown.
    auto verified = moved;
    verified.status = Status::verified;
    verified.paths[1].outcome = ReceiptPath::Outcome::movedToTrash;
    verified.verifiedAt = Date{1'800'000'000};
    // The model now knows only the first receipt. The failed one must keep its row from the flow's
    // own outcome, so there are still two rows afterwards.
    model().setReceipts({verified});
    settle();
    EXPECT_EQ(made.count(), 0) << "the rows are updated, not remade";
    rows = sheet.findChildren<QWidget*>("review.receipt");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(find<QLabel>(rows[0], "review.receipt.status")->text(), "Left the Trash");
    EXPECT_LE(sheet.height(), 600);

    find<QPushButton>(&sheet, "review.close")->click();
    EXPECT_FALSE(model().cleanupFlow());
}

// A size moved that is only the scan's (not measured in the Trash) makes the
// headline an estimate.
TEST_F(CleanupSheetTest, theHeadlineSaysAboutWhenASizeIsTheScans)
{
    auto flow = CleanupFlow::review({trashItem("pip", 2'000'000)});
    flow.stage = CleanupFlow::Stage::done(CleanupOutcome{
        {receipt("Clear pip", CleanupMechanism::trash, Status::awaitingTrashEmpty, 2'000'000,
                 {movedPath("~/.cache/pip/a", 2'000'000)})},
        {}});
    // The receipt is the same as for a measured size. This mark on the flow is all that turns
    // "Moved" into "Moved about".
    flow.inTrashBytesEstimated = true;
    model().setCleanupFlow(flow);
    CleanupSheet& sheet = present();
    EXPECT_EQ(find<QLabel>(&sheet, "review.done")->text().toStdString(),
              "Moved about " + ByteFormat::string(2'000'000) + " to the Trash");
}

TEST_F(CleanupSheetTest, theDoneStagesTrashFooterFollowsTheFlowsDeletion)
{
    const auto moved = receipt("Clear pip", CleanupMechanism::trash, Status::awaitingTrashEmpty,
                               2'000'000, {movedPath("~/.cache/pip/a", 2'000'000)});
    auto flow = CleanupFlow::review({trashItem("pip", 2'000'000)});
    flow.stage = CleanupFlow::Stage::done(CleanupOutcome{{moved}, {}});
    // The footer needs more than the done stage: the bytes and count in the Trash, the items that
    // can be deleted and the phase of the deletion. One item listed for a count of 1 means that
    // all can be deleted, hence the short button title.
    flow.inTrashBytes = 2'000'000;
    flow.inTrashCount = 1;
    flow.trashedItems = {TrashedItem{"/trash/files/a", "/home/ann/.cache/pip/a", 2'000'000}};
    flow.trashDeletion.phase = TrashDeletionState::Phase::offered;
    model().setCleanupFlow(flow);
    CleanupSheet& sheet = present();

    auto* footer = find<TrashOutcomeFooter>(&sheet, "review.trashOutcome");
    ASSERT_NE(footer, nullptr);
    EXPECT_TRUE(footer->isVisible());
    EXPECT_NE(find(footer, "review.openTrash"), nullptr);
    EXPECT_EQ(find<QPushButton>(footer, "review.deleteFromTrash")->text(),
              "Delete from Trash Now\u2026");

    // The same footer is followed through the phases without being looked up again, so it must
    // update itself and not be replaced. The running text and the delete button exclude each
    // other.
    flow.trashDeletion = {TrashDeletionState::Phase::running, 0, {}};
    model().setCleanupFlow(flow);
    settle();
    EXPECT_TRUE(find(footer, "review.deletingFromTrash")->isVisibleTo(footer));
    EXPECT_FALSE(find(footer, "review.deleteFromTrash")->isVisibleTo(footer));

    flow.trashDeletion = {TrashDeletionState::Phase::done, 2'000'000, {}};
    model().setCleanupFlow(flow);
    settle();
    auto* deleted = find<QLabel>(footer, "review.deletedFromTrash");
    ASSERT_NE(deleted, nullptr);
    // Only the end is compared, because the size in front counts up and may not have reached its
    // final value.
    EXPECT_TRUE(deleted->text().endsWith("deleted from the Trash."));
}

TEST_F(CleanupSheetTest, aLongDoneStageScrollsItsReceiptsAboveItsButtons)
{
    std::vector<CleanupReceipt> receipts;
    // Twelve receipts are more than 600 can hold. The receipts have to scroll while the close
    // button stays in view, and all twelve rows exist even if scrolled out of sight.
    for (int index = 0; index < 12; ++index)
        receipts.push_back(receipt("Clear cache " + std::to_string(index), CleanupMechanism::trash,
                                   Status::awaitingTrashEmpty, 1'000'000));
    auto flow = CleanupFlow::review({trashItem("pip", 1)});
    flow.stage = CleanupFlow::Stage::done(CleanupOutcome{receipts, {}});
    model().setCleanupFlow(flow);
    CleanupSheet& sheet = present();
    auto* body = dynamic_cast<FittingSheetBody*>(sheet.stageView());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(sheet.height(), 600);
    EXPECT_TRUE(body->isScrolling());
    EXPECT_TRUE(find(&sheet, "review.close")->isVisible());
    EXPECT_EQ(sheet.findChildren<QWidget*>("review.receipt").size(), 12);
}

TEST_F(CleanupSheetTest, theDetailsListFiftyPathsOfAReceiptAndCountTheRest)
{
    std::vector<ReceiptPath> paths;
    // 120 paths of 1'000 bytes make the receipt's 120'000. Fifty get a row, and the remaining 120
    // - 50 = 70 are given as a count.
    for (int index = 0; index < 120; ++index)
        paths.push_back(movedPath("~/.cache/pip/" + std::to_string(index), 1'000));
    auto flow = CleanupFlow::review({trashItem("pip", 1)});
    flow.stage = CleanupFlow::Stage::done(CleanupOutcome{
        {receipt("Clear pip", CleanupMechanism::trash, Status::awaitingTrashEmpty, 120'000, paths)},
        {}});
    model().setCleanupFlow(flow);
    CleanupSheet& sheet = present();
    auto* details = find<SmoothDisclosure>(&sheet, "review.details");
    ASSERT_NE(details, nullptr);
    EXPECT_FALSE(details->isExpanded());
    const int closedHeight = sheet.height();
    details->header()->click(); // as the user opens it
    settle();
    EXPECT_EQ(sheet.findChildren<QWidget*>("review.detailPath").size(), 50);
    EXPECT_EQ(find<QLabel>(&sheet, "review.morePaths")->text(), "and 70 more");
    EXPECT_GT(sheet.height(), closedHeight) << "the sheet grows with its open details";
    EXPECT_LE(sheet.height(), 600);

    // A newer copy of the receipt redraws the rows; the details stay open.
    auto verified = flow.stage.outcome.receipts.front();
    verified.status = Status::verified;
    model().setReceipts({verified});
    settle();
    // Looked up again, since redrawing the rows may replace the widget. What has to survive is the
    // open state, not the pointer.
    details = find<SmoothDisclosure>(&sheet, "review.details");
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->isExpanded());
}

// The watch offer goes offered → starting → on as the model starts the
// watches, and names whether notifications will reach the user.
TEST_F(CleanupSheetTest, theWatchOfferFollowsTheModelsWatchStart)
{
    auto pip = receipt("Remove pip cache", CleanupMechanism::trash, Status::awaitingTrashEmpty,
                       60'000'000, {movedPath("~/.cache/pip", 60'000'000)});
    pip.ruleID = "pip.cache"; // its data may come back
    auto flow = CleanupFlow::review({trashItem("pip", 60'000'000)});
    flow.stage = CleanupFlow::Stage::done(CleanupOutcome{{pip}, {}});
    model().setCleanupFlow(flow);
    CleanupSheet& sheet = present();
    auto* notify = find<QPushButton>(&sheet, "review.notifyMe");
    ASSERT_NE(notify, nullptr);
    EXPECT_TRUE(notify->isEnabled());
    EXPECT_EQ(notify->text(), "Notify Me If It Comes Back");

    model().setIsStartingToWatch(true);
    settle();
    // The button may be another object after the change of state, so it is not reused from above.
    notify = find<QPushButton>(&sheet, "review.notifyMe");
    ASSERT_NE(notify, nullptr);
    EXPECT_FALSE(notify->isEnabled());
    EXPECT_EQ(notify->text(), "Setting Up\u2026");

    // The watch is tied to the receipt by its rule, its id and its date, as if it had been started
    // from this clean-up.
    model().setWatches({RegrowthWatch{Uuid::random(), "pip.cache", "pip", 60'000'000, pip.date,
                                      pip.id, RegrowthWatch::State::watching, pip.date}});
    // The watch and the flow's mark are both in place before the starting state ends. In the other
    // order there would be a moment with neither, in which the offer counts as open again.
    flow.watchingForReturn = true;
    model().setCleanupFlow(flow);
    model().setIsStartingToWatch(false);
    settle();
    // The button still exists and is only hidden, so it can be asked directly.
    EXPECT_FALSE(find(&sheet, "review.notifyMe")->isVisible());
    auto* on = find<QLabel>(&sheet, "review.notifyMe.on");
    ASSERT_NE(on, nullptr);
    // The wording depends on whether notifications are allowed, so the expected text is built from
    // the model's own permission and the test holds either way.
    const bool granted = model().permissions().notifications == PermissionStatus::granted;
    EXPECT_TRUE(on->text().endsWith(
        QString::fromStdString(CleanupSheetPresentation::watchingText(granted))));
}

TEST_F(CleanupSheetTest, nothingMovedShowsNoTrashFooterNorWatch)
{
    const auto failed = receipt("Clear go", CleanupMechanism::trash, Status::failed, 0);
    auto flow = CleanupFlow::review({trashItem("go", 1)});
    flow.stage = CleanupFlow::Stage::done(CleanupOutcome{{failed}, {}});
    model().setCleanupFlow(flow);
    CleanupSheet& sheet = present();
    EXPECT_EQ(find<QLabel>(&sheet, "review.done")->text(), "Nothing was moved");
    // These parts are built even if nothing moved, and then hidden. Absence is therefore tested by
    // visibility and not by a null result.
    EXPECT_FALSE(find(&sheet, "review.trashOutcome")->isVisible());
    EXPECT_FALSE(find(&sheet, "review.watch")->isVisible());
    EXPECT_FALSE(find(&sheet, "review.notifyMe")->isVisible());
}

// The window presents the sheet for a flow that is open when it is built,
// follows a new flow, and closing the sheet ends the flow.
// The review's summary counts what its confirm button counts, in the same
// word, and says apart how many places those items are in: one item of
// 15,001 locations is "1 item", "in 15001 locations" over "Move 1 Item to
// Trash".
TEST_F(CleanupSheetTest, theSummaryCountsTheItemsTheConfirmButtonMovesAndNamesTheirLocationsApart)
{
    struct Case {
        std::vector<PlanItem> items;
        std::string selected;
        std::string confirm;
    };
    // The first case has one item with 15'001 targets, so the item count and the location count
    // cannot be confused; the number is written without a separator. The second has 3 + 1 = 4
    // locations for two items.
    for (const Case& c : {
             Case{{trashItem("thumbnails", 900'000'000, 15'001)},
                  "Selected, 1 item, in 15001 locations",
                  "Move 1 Item to Trash"},
             Case{{trashItem("pip", 2'000'000, 3), trashItem("npm", 1'000'000, 1)},
                  "Selected, 2 items, in 4 locations",
                  "Move 2 Items to Trash"},
         }) {
        SCOPED_TRACE(c.selected);
        // Makes the window able to build this sheet. The registration outlives the window, so it
        // is replaced by an empty one at the end of each round.
        registerCleanupSheet();
        model().setCleanupFlow(CleanupFlow::review(c.items));
        {
            // The inner scope destroys the window before the registration is taken back and before
            // the next case sets its flow.
            MainWindow window;
            // Replaces the model's start with a function that does nothing, so the demo data stays
            // as the test set it. It has to be in place before `showRoot`, which builds the root.
            window.configureRoot = [](RootView& root) { root.startModel = [](AppModel&) {}; };
            RootView& root = window.showRoot(model());
            window.show();
            settle();
            QDialog* dialog = root.sheet();
            ASSERT_NE(dialog, nullptr);
            auto* selected = find(dialog, "review.impact.selected");
            auto* confirm = find<QPushButton>(dialog, "review.confirm");
            ASSERT_TRUE(selected && confirm);
            // The accessible name carries the whole summary as one text, so a single comparison
            // covers the item count, the word and the locations.
            EXPECT_EQ(selected->accessibleName().toStdString(), c.selected);
            EXPECT_EQ(confirm->text().toStdString(), c.confirm);
            // Closing the dialog ends the flow, so the next case starts without one.
            dialog->reject();
            settle();
        }
        registerSheet(SheetKind::cleanup, {});
    }
}

TEST_F(CleanupSheetTest, theWindowPresentsTheSheetForTheFlowAndClosingItEndsTheFlow)
{
    registerCleanupSheet();
    // Set before the window is built: the sheet has to appear for a flow that is already open, not
    // only for one that changes later.
    model().setCleanupFlow(CleanupFlow::review({trashItem("pip", 2'000'000)}));
    {
        MainWindow window;
        window.configureRoot = [](RootView& root) { root.startModel = [](AppModel&) {}; };
        RootView& root = window.showRoot(model());
        window.show();
        settle();
        QDialog* dialog = root.sheet();
        ASSERT_NE(dialog, nullptr) << "never a flow without a sheet";
        auto* sheet = dialog->findChild<CleanupSheet*>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(dialog->width(), CleanupSheet::sheetWidth);

        // Another flow (another id) opens in the same sheet, at its review.
        model().setCleanupFlow(CleanupFlow::review({guidedItem("mail", 1)}));
        settle();
        // The same dialog must be reused; a second one would leave the `sheet` pointer used below
        // behind.
        EXPECT_EQ(root.sheet(), dialog);
        EXPECT_NE(find(sheet, "review.guided"), nullptr);
        EXPECT_EQ(find(sheet, "review.confirm"), nullptr);

        // Rejecting is also what the Escape key does in a `QDialog`, so that way out must end the
        // flow as the cancel button does.
        dialog->reject();
        settle();
        EXPECT_FALSE(model().cleanupFlow());
    }
    // Left until the window is gone, so that no open window loses its sheet and later tests start
    // without this registration.
    registerSheet(SheetKind::cleanup, {});
}

} // namespace
} // namespace korvane::app::cleanup_sheet_test
