/*
 * Drives the footer that appears after a run has moved items to the Trash, through its offer,
 * confirmation, progress and result. A test hands it a full set of inputs with setInputs, then
 * finds its parts by object name and reads or clicks them. The footer reports clicks through two
 * callbacks, which FooterFixture counts, and does not change its own phase; the next state has to
 * come from outside through setInputs. Paths are plain text, so no file is moved or deleted.
 */
#include "cleanup/TrashOutcomeFooter.h"

#include "CleanupSheetTesting.h"
#include "cleanup/CleanupSheetPresentation.h"
#include "cleanup/TrashOutcomeFooterText.h"
#include "testing/WidgetCreationCounter.h"
#include "text/ByteFormat.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace korvane::app::cleanup_sheet_test {
namespace {

using DeletionPhase = TrashDeletionState::Phase;

// The first path is the item's place in the Trash, the second the place it came from.
TrashedItem trashed(const std::string& name, std::int64_t bytes)
{
    return TrashedItem{"/home/ann/.local/share/Trash/files/" + name, "/home/ann/" + name, bytes};
}

// The callbacks capture this, so a fixture has to stay where it was built: in a copy they would
// still count on the first object. The counters are declared before the footer and so exist before
// it can call back.
struct FooterFixture {
    int opened = 0;
    int deleted = 0;
    TrashOutcomeFooter footer{"tools.largest", TrashOutcomeFooter::Wording::amount,
                              [this] { ++opened; }, [this] { ++deleted; }};

    template <typename T = QWidget> T* find(const std::string& suffix)
    {
        // Object names are the prefix given to the footer plus a suffix. The result is null when
        // no child has that name or it is of another type.
        return footer.findChild<T*>(QString::fromStdString("tools.largest" + suffix));
    }
    // The part, when the footer shows it.
    template <typename T = QWidget> T* shown(const std::string& suffix)
    {
        T* part = find<T>(suffix);
        // isVisibleTo asks whether the part would show if the footer did, so most tests need not
        // open a window.
        return part && part->isVisibleTo(&footer) ? part : nullptr;
    }
};

TEST(TrashOutcomeFooterTest, theOfferNamesHowManyOfTheRunsItemsItDeletes)
{
    // With the whole run deletable the title needs no numbers; as soon as some items are missing
    // it names both, here 3 of 5.
    EXPECT_EQ(TrashOutcomeFooterText::deleteButtonTitle(5, 5), "Delete from Trash Now\u2026");
    EXPECT_EQ(TrashOutcomeFooterText::deleteButtonTitle(3, 5),
              "Delete 3 of 5 Items from Trash Now\u2026");
    EXPECT_EQ(TrashOutcomeFooterText::confirmationTitle(1, 1'000),
              "Delete 1 item (" + ByteFormat::string(1'000) + ") from the Trash now?");

    FooterFixture fixture;
    EXPECT_FALSE(fixture.footer.isVisibleTo(nullptr)) << "notOffered draws nothing";

    // The inputs are the bytes moved, the number of items moved, the items that can be deleted
    // from here, and the deletion state. Five items were moved and none is listed, so opening the
    // Trash is the one offer.
    fixture.footer.setInputs({5'000, 5, {}, {DeletionPhase::offered, 0, {}}});
    ASSERT_NE(fixture.shown<QPushButton>(".openTrash"), nullptr);
    EXPECT_EQ(fixture.shown(".deleteFromTrash"), nullptr) << "nothing of its own to delete";
    fixture.find<QPushButton>(".openTrash")->click();
    EXPECT_EQ(fixture.opened, 1);
    EXPECT_EQ(fixture.deleted, 0);

    // Three of the five moved items are now listed, which brings the delete button and its count.
    fixture.footer.setInputs({5'000,
                              5,
                              {trashed("a", 1'000), trashed("b", 1'000), trashed("c", 1'000)},
                              {DeletionPhase::offered, 0, {}}});
    EXPECT_EQ(fixture.shown<QPushButton>(".deleteFromTrash")->text(),
              "Delete 3 of 5 Items from Trash Now\u2026");
}

// Files that share their space with copies give back less than their size
// when the Trash is emptied: the offer promises at most that space.
TEST(TrashOutcomeFooterTest, theAmountPromisesNoFullSizeWhereCopiesShareTheSpace)
{
    EXPECT_EQ(TrashOutcomeFooterText::amountMessage("4 GB"),
              "4 GB is in the Trash. Empty the Trash to get the space back.");
    EXPECT_EQ(TrashOutcomeFooterText::amountMessage("4 GB", true),
              "4 GB is in the Trash. Emptying the Trash gets back at most that space: files that "
              "share it with copies give back less.");
    // The limit lies at a tenth of the allocated bytes: 100 of 1,000 is not yet sharing, 101 is.
    // One such item is enough for the whole list.
    PlanItem plain;
    plain.finding.measurement.allocatedBytes = 1'000;
    plain.finding.measurement.cloneCandidateBytes = 100;
    PlanItem shared = plain;
    shared.finding.measurement.cloneCandidateBytes = 101;
    EXPECT_FALSE(CleanupSheetPresentation::sharesSpaceWithCopies({plain, plain}));
    EXPECT_TRUE(CleanupSheetPresentation::sharesSpaceWithCopies({plain, shared}));
}

TEST(TrashOutcomeFooterTest, deletingNeedsTheConfirmationAndCancelDoesNothing)
{
    // The delete button just opens a question; the callback waits for the answer.
    FooterFixture fixture;
    const std::vector<TrashedItem> items{trashed("a", 1'000), trashed("b", 2'000)};
    fixture.footer.setInputs({3'000, 2, items, {DeletionPhase::offered, 0, {}}});
    fixture.footer.show();

    fixture.find<QPushButton>(".deleteFromTrash")->click();
    QMessageBox* box = fixture.footer.confirmation();
    ASSERT_NE(box, nullptr);
    // The title's size is the sum of the listed items, 1,000 and 2,000 bytes.
    EXPECT_EQ(box->text().toStdString(),
              "Delete 2 items (" + ByteFormat::string(3'000) + ") from the Trash now?");
    box->findChild<QPushButton*>("tools.largest.confirmDeletion.cancel")->click();
    settle();
    EXPECT_EQ(fixture.deleted, 0);
    EXPECT_EQ(fixture.opened, 0);
    EXPECT_EQ(fixture.footer.confirmation(), nullptr);
    EXPECT_EQ(fixture.footer.inputs().state.phase, DeletionPhase::offered)
        << "the footer sets no state";

    // Asks again after the cancel, which shows that the offer is still usable. A total of 1 at the
    // end then means that the cancelled round added nothing.
    fixture.find<QPushButton>(".deleteFromTrash")->click();
    fixture.footer.confirmation()
        ->findChild<QPushButton*>("tools.largest.confirmDeletion.delete")
        ->click();
    settle();
    EXPECT_EQ(fixture.deleted, 1);
}

// One footer from offered to running to done, in place: an item that had
// already left the Trash is told apart from those still in it, counts have
// their singular, a size that is only the scan's reads "About", and no state
// makes a widget.
TEST(TrashOutcomeFooterTest, itGoesFromOfferedToRunningToDoneWithItsProblems)
{
    FooterFixture fixture;
    const std::vector<TrashedItem> items{trashed("a", 1'000)};
    fixture.footer.setInputs({1'000, 1, items, {DeletionPhase::offered, 0, {}}});
    EXPECT_NE(fixture.shown(".openTrash"), nullptr);
    // Starts counting after the footer and its first state exist, so the widgets they needed are
    // left out. Moved further up, it would count those too.
    korvane::testing::WidgetCreationCounter made;

    fixture.footer.setInputs({1'000, 1, items, {DeletionPhase::running, 0, {}}});
    settle();
    EXPECT_EQ(fixture.shown(".openTrash"), nullptr);
    ASSERT_NE(fixture.shown<QLabel>(".deletingFromTrash"), nullptr);
    EXPECT_TRUE(fixture.find<QLabel>(".deletingFromTrash")
                    ->text()
                    .endsWith("Deleting from the Trash\u2026"));

    // Taken from the formatter itself, so the expected texts hold however it writes 1,000 bytes.
    const std::string kb = ByteFormat::string(1'000);
    struct Case {
        std::string name;
        TrashDeletionState state;
        std::string text;
        std::string notes;
    };
    // After the phase and the deleted bytes, a state holds the notes on items still in the Trash,
    // the notes on items already gone, and whether the size is just an estimate. The count comes
    // from the first list alone: "two left, one gone" says 2 items, though three notes follow,
    // those still in the Trash first.
    const Case cases[] = {
        {"all deleted", {DeletionPhase::done, 1'000, {}, {}, false}, kb + " deleted from the Trash.", ""},
        {"a size that is the scan's", {DeletionPhase::done, 1'000, {}, {}, true},
         "About " + kb + " deleted from the Trash.", ""},
        {"the only item was gone already",
         {DeletionPhase::done, 0, {}, {"a is no longer in the Trash."}, false},
         "Nothing was deleted from the Trash.", "a is no longer in the Trash."},
        {"one deleted, one gone: nothing is still in the Trash",
         {DeletionPhase::done, 1'000, {}, {"pip is no longer in the Trash."}, false},
         kb + " deleted from the Trash.", "pip is no longer in the Trash."},
        {"one left in the Trash",
         {DeletionPhase::done, 1'000, {"c was left alone: It changed."}, {}, false},
         kb + " deleted. 1 item is still in the Trash:", "c was left alone: It changed."},
        {"two left, one gone",
         {DeletionPhase::done, 1'000, {"b failed.", "c changed."}, {"d is no longer in the Trash."},
          false},
         kb + " deleted. 2 items are still in the Trash:",
         "b failed.\nc changed.\nd is no longer in the Trash."},
    };
    // The same footer goes through the cases in turn, so each state has to replace the texts of
    // the one before.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        fixture.footer.setInputs({1'000, 1, items, entry.state});
        settle();
        auto* done = fixture.shown<QLabel>(".deletedFromTrash");
        ASSERT_NE(done, nullptr);
        EXPECT_EQ(done->text().toStdString(), entry.text);
        // Uses find and not shown, because the notes label must exist even when it is hidden for
        // having nothing to say.
        auto* notes = fixture.find<QLabel>(".deletionNotes");
        ASSERT_NE(notes, nullptr);
        EXPECT_EQ(notes->isVisibleTo(&fixture.footer), !entry.notes.empty());
        EXPECT_EQ(notes->text().toStdString(), entry.notes);
    }
    EXPECT_EQ(made.count(), 0) << "the footer updates in place";
}

TEST(TrashOutcomeFooterTest, theConsequencesWordingTellsWhatLeavingTheItemsMeans)
{
    // The callbacks can be empty as no button is clicked here.
    TrashOutcomeFooter footer("review", TrashOutcomeFooter::Wording::consequences, {}, {});
    footer.setInputs({1'000, 1, {trashed("a", 1'000)}, {DeletionPhase::offered, 0, {}}});
    std::vector<std::string> texts;
    // These labels are found by their text, so the test doesn't depend on their names or order.
    for (auto* label : footer.findChildren<QLabel*>())
        texts.push_back(label->text().toStdString());
    EXPECT_NE(std::ranges::find(texts, TrashOutcomeFooterText::consequencesFirstLine()),
              texts.end());
    EXPECT_NE(std::ranges::find(texts, TrashOutcomeFooterText::consequencesSecondLine()),
              texts.end());
    // The other wording keeps the same button, under this footer's own prefix.
    EXPECT_NE(footer.findChild<QPushButton*>("review.openTrash"), nullptr);
}

} // namespace
} // namespace korvane::app::cleanup_sheet_test
