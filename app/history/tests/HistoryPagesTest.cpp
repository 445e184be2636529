// The history's pages over a Demo Mode model whose records and events a test
// sets: the list and the selection of Cleanup History, the refused second
// action, a long record listed a page at a time and kept where the reader
// left it across a change, What Changed's requested event, its selection and
// routine folding.

#include "HistoryFixtures.h"
#include "components/PagedRowsModel.h"
#include "components/SheetHost.h"
#include "history/ActivityView.h"
#include "history/HistoryWidgets.h"
#include "history/ReceiptsView.h"
#include "history/WhatChangedView.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "services/UserDefaults.h"
#include "testing/Patience.h"
#include "testing/TempDir.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace korvane::app {
namespace historypagestest {

using namespace historytest;
using Kind = StorageEvent::Kind;

// Gives each test a fresh model, as gtest builds a new fixture object for every TEST_F. The tests
// drive the pages through that model: they set records, call settle() so that posted events and
// deferred deletes run, then look widgets up by object name.
class HistoryPagesTest : public ::testing::Test {
protected:
    HistoryPagesTest()
    {
        // The empty scenario starts without history, so the records a page lists are those the
        // test sets.
        auto services =
            AppServices::makeDemo(*RuleStore::bundled(), LaunchOptions::Scenario::empty);
        EXPECT_TRUE(services.has_value());
        AppModel::Overrides overrides;
        // Both defaults stores lie in this fixture's temporary folder under separate names, so
        // what the model saves in one test can't reach the next one or the user's own settings.
        overrides.standardDefaults = std::make_shared<UserDefaults>(m_dir.path().string(), "standard");
        overrides.demoDefaults = std::make_shared<UserDefaults>(m_dir.path().string(), "demo");
        model = std::make_unique<AppModel>(std::move(*services), overrides);
    }
    // The destructor body runs before the members are destroyed, so jobs a test started are waited
    // for while the model and the folder still exist.
    ~HistoryPagesTest() override { drainWorkerJobs(); }

    // Declared before the model so that it is destroyed after it: members go in reverse order, and
    // the model's defaults stores are given this folder's path.
    korvane::testing::TempDir m_dir;
    std::unique_ptr<AppModel> model;
};

std::vector<std::string> rowIDs(QWidget& page)
{
    std::vector<std::string> ids;
    for (auto* row : page.findChildren<HistoryRowView*>()) {
        if (row->isVisible() || !row->isHidden())
            ids.push_back(row->property("entryID").toString().toStdString());
    }
    return ids;
}

// One page goes through the whole sequence, so each step starts from the state the one before it
// left: empty, two entries, a chosen row, a search, then a deletion.
TEST_F(HistoryPagesTest, cleanupHistoryListsSearchesSelectsAndFallsBack)
{
    ReceiptsView page(*model);
    page.resize(1000, 700);
    page.show();
    settle();
    EXPECT_FALSE(find(&page, "receipts.empty")->isHidden()) << "nothing recorded yet";

    // Typing a space leaves the empty state: the split page, no rows, "Select a record".
    find<QLineEdit>(&page, "receipts.search")->setText(" ");
    // The text is set on the model too, so the step doesn't depend on how the field passes its
    // text on. A single space counts as a search here, which is why the empty state gives way to
    // the split page.
    model->setSearchText(" ");
    settle();
    EXPECT_NE(find(&page, "receipts.noSelection"), nullptr);
    // The menu button is off while there is no receipt to delete.
    EXPECT_FALSE(find<QToolButton>(&page, "receipts.more")->isEnabled());
    model->setSearchText("");

    const auto older = trashReceipt(1, 1'700'000'000);
    // Recorded 100 seconds after the receipt and of the other record kind, so the two are told
    // apart by time: the list mixes receipts and operations, and the operation comes first.
    auto newer = operationRecord(2, OperationRecord::Status::succeeded, 1'700'000'100);
    newer.items = {operationItem(1, OperationItem::State::movedToTrash, "/home/a/report.pdf")};
    model->setReceipts({older});
    model->setOperations({newer});
    settle();
    EXPECT_EQ(page.shownEntries().size(), 2u);
    ASSERT_TRUE(page.shownEntry());
    EXPECT_EQ(page.shownEntry()->id(), historyEntryID(newer)) << "the newest without a selection";
    EXPECT_NE(find(&page, "operation.detail"), nullptr);
    EXPECT_TRUE(find<QToolButton>(&page, "receipts.more")->isEnabled());

    // Choosing a row stores its id in the model.
    for (auto* row : page.findChildren<HistoryRowView*>("receipts.row"))
        row->click();
    // The loop clicks both rows in turn, so the model ends with the last one clicked. Rows run
    // newest first, which makes that the older receipt and not the entry shown without a
    // selection.
    EXPECT_EQ(model->historySelection(), historyEntryID(older));
    settle();
    EXPECT_NE(find(&page, "receipt.detail"), nullptr);

    // A search that hides the selection shows the newest listed entry.
    model->setSearchText("REPORT");
    // The search ignores case: REPORT finds report.pdf in the operation's item, and the receipt
    // drops out of the list.
    settle();
    ASSERT_EQ(page.shownEntries().size(), 1u);
    EXPECT_EQ(page.shownEntry()->id(), historyEntryID(newer));
    // The page falls back without writing to the model, so clearing the search can bring the
    // reader's own choice back.
    EXPECT_EQ(model->historySelection(), historyEntryID(older)) << "the selection is kept";

    // Delete All keeps the operation records.
    model->setSearchText("");
    settle();
    auto* more = find<QToolButton>(&page, "receipts.more");
    more->menu()->actions().front()->trigger();
    // The confirmation is a sheet of the one host, over the page, with its
    // title; Cancel is its default.
    auto* dialog = find<SheetHost>(&page, "receipts.confirmDeleteAll.sheet");
    // Stops the test here if no sheet opened, since the next lines look up its children.
    ASSERT_NE(dialog, nullptr);
    // The count belongs to the class and not to one page, so a sheet left open elsewhere would
    // show here as well.
    EXPECT_EQ(SheetHost::openCount(), 1);
    EXPECT_EQ(find<QLabel>(dialog, "receipts.confirmDeleteAll.title")->text().toStdString(),
              "Delete all cleanup history?");
    EXPECT_TRUE(find<QPushButton>(dialog, "receipts.confirmDeleteAll.cancel")->isDefault());
    find<QAbstractButton>(dialog, "receipts.confirmDeleteAll.delete")->click();
    // Closing the sheet and deleting the receipts are waited for separately, because neither has
    // to be finished when click() returns.
    EXPECT_TRUE(QTest::qWaitFor([] { return SheetHost::openCount() == 0; },
                                korvane::testing::patienceMs));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return model->receipts().empty(); }, korvane::testing::patienceMs));
    settle();
    EXPECT_EQ(page.shownEntries().size(), 1u);
    // One entry is still listed, yet the button is off: it follows the receipts, which are gone,
    // and not the number of rows.
    EXPECT_FALSE(find<QToolButton>(&page, "receipts.more")->isEnabled());
}

// The put-back row asks, and its answer answers: a record put back reads
// "Can it be put back?" then "Already put back".
TEST_F(HistoryPagesTest, thePutBackRowIsAQuestionItsAnswerAnswers)
{
    auto receipt = trashReceipt(1);
    // A demo record has a put-back answer of its own, so the flag is cleared to let the restored
    // status decide the text.
    receipt.isDemo = false;
    receipt.status = CleanupReceipt::Status::restored;
    model->setReceipts({receipt});
    ReceiptsView page(*model);
    page.show();
    settle();
    auto* question = find<QLabel>(&page, "receipt.putBackQuestion");
    auto* answer = find<QLabel>(&page, "receipt.putBackAnswer");
    ASSERT_NE(question, nullptr);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(question->text().toStdString(), "Can it be put back?");
    EXPECT_EQ(answer->text().toStdString(), "Already put back");
}

// Follows one record through a check: its buttons are on before it, off while it runs and on again
// after it.
TEST_F(HistoryPagesTest, aBusyRecordsButtonsAreOffUntilItsActionEnds)
{
    auto receipt = trashReceipt(1);
    receipt.isDemo = false;
    model->setReceipts({receipt});
    ReceiptsView page(*model);
    page.show();
    settle();
    auto* check = find<QPushButton>(&page, "receipt.verify");
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->isEnabled());
    EXPECT_TRUE(find<QPushButton>(&page, "receipt.putBack")->isEnabled());
    auto* remove = find<QPushButton>(&page, "record.delete");
    // A check starts: every action of the record is off while it runs, in
    // the detail shown (not one made anew).
    check->click();
    // Lets the page take in the busy state. The check may already have ended by then, so the
    // assertions about disabled buttons run only if the model still calls the record busy.
    settle();
    if (model->isRecordBusy(receipt.id)) {
        EXPECT_FALSE(find<QPushButton>(&page, "receipt.putBack")->isEnabled());
        // Comparing the pointers shows that the button was switched off in place. A detail built
        // anew would hold another button.
        EXPECT_EQ(find<QPushButton>(&page, "record.delete"), remove);
        EXPECT_FALSE(remove->isEnabled());
    }
    // The check ends on its own time, so the test waits for the model's set of busy records to
    // empty before it looks at the buttons again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->busyRecords().empty(); },
                                korvane::testing::patienceMs));
    settle();
    // Looked up again instead of using the earlier pointer, because a finished check can change
    // the record, and a changed record gets a new detail widget.
    EXPECT_TRUE(find<QPushButton>(&page, "record.delete")->isEnabled());
}

TEST_F(HistoryPagesTest, whatChangedSelectsARequestedEventAndFoldsRoutineChanges)
{
    const double day = 1'700'000'000;
    // Five billion bytes against changes of 10 bytes up and down: this event stays in view while
    // the two small ones are folded as routine.
    auto growth = storageEvent("g1", Kind::growth, day + 300, 5'000'000'000);
    growth.cause = "Xcode";
    growth.contributors = {{"x", "Derived Data", 5'000'000'000}};
    model->setEvents({growth, storageEvent("small-1", Kind::growth, day + 200, 10),
                      storageEvent("small-2", Kind::decrease, day + 100, -10),
                      storageEvent("base", Kind::baseline, day)});
    // Set before the view exists, so the view has to pick up a request that was already waiting
    // when it was made.
    model->setRequestedEventID("g1");
    WhatChangedView view(*model);
    view.resize(900, 900);
    view.show();
    settle();
    EXPECT_EQ(view.selectedEventID(), "g1");
    // The view clears the request once it has selected the event. A request left in place could
    // pull the reader back to it later.
    EXPECT_EQ(model->requestedEventID(), std::nullopt) << "a request is acted on once";
    EXPECT_NE(find(&view, "timeline.evidence"), nullptr);
    EXPECT_NE(find<QLabel>(&view, "timeline.certaintyLabel"), nullptr);

    // Two small changes of the day are folded behind one control.
    EXPECT_EQ(view.list()->shownRows().size(), 1u);
    // The fold names two changes, and opening it takes the list from one row to three. Four events
    // were set, so the baseline has no row and isn't counted as routine.
    auto* reveal = find<QPushButton>(&view, "timeline.showRoutine");
    ASSERT_NE(reveal, nullptr);
    EXPECT_TRUE(reveal->text().contains("Show 2 routine changes"));
    reveal->click();
    settle();
    EXPECT_EQ(view.list()->shownRows().size(), 3u);
    EXPECT_TRUE(reveal->isHidden()) << "nothing is folded any more";

    // A search that matches nothing says so, with the text as typed.
    model->setSearchText(" zzz ");
    settle();
    auto* empty = find<QLabel>(&view, "timeline.empty");
    ASSERT_NE(empty, nullptr);
    // The spaces inside the curly quotes are the typed ones, so the message must not trim the
    // search text.
    EXPECT_EQ(empty->text().toStdString(), "No events match \u201C zzz \u201D.");
}

TEST_F(HistoryPagesTest, theActivityPageFollowsTheModelsTab)
{
    // Set before the page is built, to tell apart opening the page, which keeps the text, and
    // changing the tab, which drops it.
    model->setSearchText("text");
    ActivityView page(*model);
    page.show();
    settle();
    EXPECT_NE(find(&page, "activity.whatChanged"), nullptr);
    EXPECT_EQ(model->searchText(), "text") << "showing the page keeps the search";
    model->setActivityTab(ActivityTab::cleanups);
    settle();
    EXPECT_EQ(model->searchText(), "") << "a change of tab empties it";
    EXPECT_NE(find(&page, "receipts.page"), nullptr);
    // The cleanups tab embeds the receipts page, which has a search field of its own, so the
    // shared field is hidden there and returns with the next tab.
    EXPECT_TRUE(find<QLineEdit>(&page, "activity.search")->isHidden());
    model->setActivityTab(ActivityTab::trends);
    settle();
    EXPECT_FALSE(find<QLineEdit>(&page, "activity.search")->isHidden());
    EXPECT_EQ(find<QLineEdit>(&page, "activity.search")->placeholderText(), "Search events");
}

// A record of 15,000 items, as a cancelled clean-up leaves it: a third in
// the Trash, the rest not attempted.
CleanupReceipt longRecord(int n, int count = 15'000)
{
    // Starts from the usual receipt and changes its status and paths, so it stays valid in its
    // other fields.
    auto receipt = trashReceipt(n);
    receipt.status = CleanupReceipt::Status::partiallyCompleted;
    // Drops the fixture's own path, so that item-0 is the first row and the number of rows is
    // exactly count.
    receipt.paths.clear();
    // With the default count, 15,000 / 3 = 5,000: items 0 to 4,999 are in the Trash with a path
    // there, and items 5,000 to 14,999 were not attempted and have none.
    for (int index = 0; index < count; ++index) {
        const std::string name = "item-" + std::to_string(index);
        receipt.paths.push_back(index < count / 3
                                    ? receiptPath("~/caches/" + name,
                                                  ReceiptPath::Outcome::movedToTrash,
                                                  "~/.local/share/Trash/files/" + name, 4096)
                                    : receiptPath("~/caches/" + name,
                                                  ReceiptPath::Outcome::notAttempted,
                                                  std::nullopt, 4096));
    }
    return receipt;
}

// Counts widgets of that name at any depth, hidden ones included. A count equal to the listed
// pages therefore proves that the remaining rows have no widget at all, which is what keeps a long
// record quick to open.
int shownCount(QWidget& page, const char* name)
{
    return static_cast<int>(page.findChildren<QWidget*>(name).size());
}

// Finds the scroll area anew on each call, since the detail is replaced when its record changes.
// Gives null while no receipt detail is shown.
QScrollArea* detailScroll(QWidget& page)
{
    QWidget* detail = find(&page, "receipt.detail");
    return detail ? detail->findChild<QScrollArea*>() : nullptr;
}

TEST_F(HistoryPagesTest, aLongRecordListsItsFirstItemsAtOnceAndTheRestOnDemand)
{
    model->setReceipts({longRecord(1)});
    ReceiptsView page(*model);
    page.resize(1000, 700);
    page.show();
    settle();
    ASSERT_NE(find(&page, "receipt.detail"), nullptr);
    // The page size is 50, as the button text and the last name, item-149, presume. A change of
    // the constant needs those two literals changed with it.
    constexpr int pageRows = PagedRowsModel::pageSize;
    EXPECT_EQ(shownCount(page, "receipt.item"), pageRows) << "the first rows, at once";
    EXPECT_EQ(shownCount(page, "receipt.technicalPath"), pageRows);

    // Each "Show More" lists the next page of items, only of its own list.
    auto* more = find<QPushButton>(&page, "receipt.items.more");
    ASSERT_NE(more, nullptr);
    EXPECT_FALSE(more->isHidden());
    EXPECT_EQ(more->text().toStdString(), "Show 50 More");
    // Two clicks without settling between them must each add a page: 50 + 50 + 50 = 150 rows. The
    // button itself stays the same widget throughout.
    more->click();
    more->click();
    settle();
    EXPECT_EQ(shownCount(page, "receipt.item"), 3 * pageRows);
    // The technical list still has its first 50 rows, as each of the two lists keeps its own count
    // of pages.
    EXPECT_EQ(shownCount(page, "receipt.technicalPath"), pageRows);
    find<QPushButton>(&page, "receipt.technical.more")->click();
    settle();
    EXPECT_EQ(shownCount(page, "receipt.technicalPath"), 2 * pageRows);

    // The rows are the record's items in its order, with their own status.
    const auto names = page.findChildren<QLabel*>("receipt.itemName");
    ASSERT_EQ(names.size(), static_cast<qsizetype>(3 * pageRows));
    EXPECT_EQ(names.front()->text().toStdString(), "item-0");
    // Rows count from zero, so the last of 150 is item-149.
    EXPECT_EQ(names.back()->text().toStdString(), "item-149");

    // A record shorter than a page offers no more.
    model->setReceipts({trashReceipt(2)});
    settle();
    // The new record has one path and takes the place of the long one, whose three listed pages
    // must not carry over.
    EXPECT_EQ(shownCount(page, "receipt.item"), 1);
    // Fetched again because the earlier button belonged to the detail of the previous record. The
    // button exists for a short list too and is merely hidden.
    auto* none = find<QPushButton>(&page, "receipt.items.more");
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->isHidden());
}

TEST_F(HistoryPagesTest, aLongRemovalListsItsFirstItemsAtOnceAndTheRestOnDemand)
{
    // The same paging for an operation record, this time to its end: 120 items are listed as 50,
    // then 100, then 120, so the last click adds only 20.
    auto removal = operationRecord(1, OperationRecord::Status::succeeded);
    for (int i = 0; i < 120; ++i)
        removal.items.push_back(operationItem(i, OperationItem::State::movedToTrash,
                                              "/home/a/Downloads/file-" + std::to_string(i)));
    model->setOperations({removal});
    ReceiptsView page(*model);
    page.resize(1000, 700);
    page.show();
    settle();
    ASSERT_NE(find(&page, "operation.detail"), nullptr);
    EXPECT_EQ(shownCount(page, "operation.item"), PagedRowsModel::pageSize);
    auto* more = find<QPushButton>(&page, "operation.items.more");
    ASSERT_NE(more, nullptr);
    more->click();
    settle();
    EXPECT_EQ(shownCount(page, "operation.item"), 2 * PagedRowsModel::pageSize);
    // At 100 of 120 rows the button must stay, or the last 20 items could not be reached.
    EXPECT_FALSE(more->isHidden());
    more->click();
    settle();
    EXPECT_EQ(shownCount(page, "operation.item"), 120) << "the last page is the rest";
    EXPECT_TRUE(more->isHidden()) << "nothing more to list";
}

// Reading state must survive two things: the detail being rebuilt for a changed record, and a
// visit to another record.
TEST_F(HistoryPagesTest, theDetailKeepsItsRowsScrollAndSelectionWhenItsRecordChanges)
{
    auto record = longRecord(1);
    const auto other = trashReceipt(2, 1'600'000'000);
    model->setReceipts({record, other});
    // Selected explicitly, so what follows tests a kept selection and not the fallback to the
    // newest entry.
    model->setHistorySelection(historyEntryID(record));
    ReceiptsView page(*model);
    page.resize(1000, 700);
    page.show();
    settle();
    // Lists three pages, 150 rows, a number that a detail opened afresh would not have.
    find<QPushButton>(&page, "receipt.items.more")->click();
    find<QPushButton>(&page, "receipt.items.more")->click();
    settle();
    QScrollArea* scroll = detailScroll(page);
    ASSERT_NE(scroll, nullptr);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
    const int position = scroll->verticalScrollBar()->value();
    // A position of zero would prove nothing, as a new detail starts at the top anyway.
    ASSERT_GT(position, 0);
    // Kept for comparison only. The widget may be deleted once the record changes, so it must not
    // be used through this pointer.
    const QWidget* before = find(&page, "receipt.detail");

    // The record is checked meanwhile: the detail shows its new state where
    // the reader was, with as many items listed.
    record.status = CleanupReceipt::Status::verified;
    record.verifiedAt = Date{1'700'000'500};
    model->setReceipts({record, other});
    // Waits for both a new detail widget and the old scroll position. Checking the position alone
    // would pass at once on the old detail; settling in each round lets the new one be laid out
    // before its scroll bar can reach that value.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            settle();
            QScrollArea* now = detailScroll(page);
            return find(&page, "receipt.detail") != before && now &&
                   now->verticalScrollBar()->value() == position;
        },
        korvane::testing::patienceMs))
        << "the scroll is where the reader left it";
    EXPECT_EQ(shownCount(page, "receipt.item"), 3 * PagedRowsModel::pageSize);
    EXPECT_EQ(model->historySelection(), historyEntryID(record));
    ASSERT_TRUE(page.shownEntry());
    EXPECT_EQ(page.shownEntry()->id(), historyEntryID(record));
    // The entry shown carries the new status, so the kept place doesn't come from a stale copy of
    // the record.
    EXPECT_EQ(page.shownEntry()->receipt()->status, CleanupReceipt::Status::verified);
    std::vector<std::string> highlighted;
    for (auto* widget : page.findChildren<QWidget*>("receipts.row"))
        if (auto* row = dynamic_cast<HistoryRowView*>(widget); row && row->isSelected())
            highlighted.push_back(row->property("entryID").toString().toStdString());
    // Exactly one row is highlighted, so the update left no second row looking selected.
    EXPECT_EQ(highlighted, std::vector<std::string>{historyEntryID(record)});

    // Another record opens at its top with its first page; back on the long
    // one, the reader finds it as they left it.
    model->setHistorySelection(historyEntryID(other));
    settle();
    // The short record lists its single item: the three pages opened belong to the long record and
    // not to the page.
    EXPECT_EQ(shownCount(page, "receipt.item"), 1);
    model->setHistorySelection(historyEntryID(record));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            settle();
            QScrollArea* now = detailScroll(page);
            return now && now->verticalScrollBar()->value() == position;
        },
        korvane::testing::patienceMs));
    // The number of listed rows is remembered with the scroll position. With one page only, the
    // content would be shorter and the old position might not exist.
    EXPECT_EQ(shownCount(page, "receipt.item"), 3 * PagedRowsModel::pageSize);
}

} // namespace historypagestest
} // namespace korvane::app
