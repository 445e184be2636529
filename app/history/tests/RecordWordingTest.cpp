/*
 * Checks the texts and states that the history shows for a record, without building any widget.
 * Most cases start from one ordinary receipt in the Trash, change the fields that matter and
 * compare what the wording functions return. A table runs each receipt through status, put-back
 * answer, summary and space note together, so the four can't drift apart unnoticed. The tests
 * after it cover the lines of single items, the notices, and the symbols and amounts. Expected
 * texts are written out in English, which the test environment sets up.
 */
#include "history/RecordWording.h"
#include "history/CleanupRecords.h"

#include "demo/DemoCleanupExecutor.h"
#include "HistoryFixtures.h"

#include <gtest/gtest.h>

namespace korvane::app {
namespace recordwordingtest {

using namespace historytest;
using Outcome = ReceiptPath::Outcome;
using Status = CleanupReceipt::Status;

// One row of the table: a receipt and what the four functions must return for it. The name appears
// in a failure's trace, and an empty spaceNote means that no note may be shown.
struct ReceiptCase {
    std::string name;
    CleanupReceipt receipt;
    HistoryStatus status;
    PutBackAnswer answer;
    std::string summary;
    std::optional<std::string> spaceNote;
};

// Takes the receipt by value and returns the edited copy, so the shared base stays as it was for
// the next case. The change must take its argument by reference, or its edits would be lost.
CleanupReceipt with(CleanupReceipt receipt, auto change)
{
    change(receipt);
    return receipt;
}

// Each case differs from the base in as few fields as it can, so a failure points at the field
// that decides the wording.
std::vector<ReceiptCase> receiptCases()
{
    // One item in the Trash with an expected recovery of about 5 MB. Cases that leave the bytes
    // alone keep that figure in their summary.
    const CleanupReceipt base = trashReceipt(1);
    const std::string inTrashNote = "The space stays used until the Trash is emptied.";
    return {
        {"inTrash", base, HistoryStatus::inTrash, PutBackAnswer::yes,
         "Moved about 5 MB to the Trash.", inTrashNote},
        {"notReversibleFlag",
         with(base, [](CleanupReceipt& r) { r.movedToTrash = false; }),
         HistoryStatus::inTrash, PutBackAnswer::dragBackInFinder,
         "Moved about 5 MB to the Trash.", inTrashNote},
        {"demo", with(base, [](CleanupReceipt& r) { r.isDemo = true; }), HistoryStatus::inTrash,
         PutBackAnswer::notInDemoMode, "Moved about 5 MB to the Trash.", inTrashNote},
        {"checkedButStillAwaiting",
         with(base, [](CleanupReceipt& r) { r.verifiedAt = Date{1'700'000'100}; }),
         HistoryStatus::inTrash, PutBackAnswer::leftTrash, "Moved about 5 MB to the Trash.",
         inTrashNote},
        {"verified", with(base, [](CleanupReceipt& r) { r.status = Status::verified; }),
         HistoryStatus::leftTrash, PutBackAnswer::leftTrash, "Moved about 5 MB to the Trash.",
         std::nullopt},
        {"allDeletedFromTrash",
         with(base, [](CleanupReceipt& r) { r.paths[0].outcome = Outcome::deletedFromTrash; }),
         HistoryStatus::leftTrash, PutBackAnswer::deleted, "Moved about 5 MB to the Trash.",
         std::nullopt},
        {"oneOfTwoDeletedFromTrash",
         with(base,
              [](CleanupReceipt& r) {
                  // One item is gone for good but the base's item is still in the Trash, so the
                  // record stays inTrash and can be put back. The case before it, where the only
                  // item was deleted, reads as leftTrash.
                  r.paths.push_back(receiptPath("~/b", Outcome::deletedFromTrash));
              }),
         HistoryStatus::inTrash, PutBackAnswer::yes, "Moved about 5 MB to the Trash.",
         inTrashNote},
        {"withoutPaths", with(base, [](CleanupReceipt& r) { r.paths.clear(); }),
         HistoryStatus::inTrash, PutBackAnswer::leftTrash, "Moved about 5 MB to the Trash.",
         inTrashNote},
        {"restored", with(base, [](CleanupReceipt& r) { r.status = Status::restored; }),
         HistoryStatus::putBack, PutBackAnswer::alreadyPutBack,
         "Moved about 5 MB to the Trash, then put back.", std::nullopt},
        // Some items put back, the rest still in the Trash: what is still
        // there, the Trash page's figure.
        {"partlyPutBack",
         with(base,
              [](CleanupReceipt& r) {
                  // The size of the restored item matters here, because it is taken off the
                  // record's total.
                  r.paths.push_back(receiptPath("~/b", Outcome::restored, "~/.local/share/Trash/files/b",
                                                1'200'000));
                  // 6,200,000 expected less 1,200,000 put back leaves 5,000,000, hence about 5 MB
                  // still in the Trash.
                  r.expectedRecoveryBytes = 6'200'000;
              }),
         HistoryStatus::inTrash, PutBackAnswer::yes,
         "About 5 MB is still in the Trash; 1 of 2 items was put back.", inTrashNote},
        {"partlyPutBackAndPartlyDone",
         with(base,
              [](CleanupReceipt& r) {
                  // Four items in the end: one in the Trash, two put back and one failed. The
                  // partial status wins over inTrash, while the answer stays yes because of the
                  // item still there.
                  r.status = Status::partiallyCompleted;
                  r.paths.push_back(receiptPath("~/b", Outcome::restored, "~/.local/share/Trash/files/b",
                                                1'200'000));
                  r.paths.push_back(receiptPath("~/c", Outcome::restored, "~/.local/share/Trash/files/c",
                                                1'200'000));
                  // The failed item counts in the total of 4 and in the sentence about what wasn't
                  // moved, but not among those put back.
                  r.paths.push_back(receiptPath("~/d", Outcome::failed));
                  // 7,400,000 less two times 1,200,000 is 5,000,000, so the summary again says
                  // about 5 MB.
                  r.expectedRecoveryBytes = 7'400'000;
              }),
         HistoryStatus::partlyDone, PutBackAnswer::yes,
         "About 5 MB is still in the Trash; 2 of 4 items were put back. 1 item wasn't moved.",
         inTrashNote},
        {"failed",
         with(base,
              [](CleanupReceipt& r) {
                  // The expected bytes are still set, yet the summary names no amount: nothing
                  // moved means nothing to measure.
                  r.status = Status::failed;
                  r.paths[0].outcome = Outcome::failed;
              }),
         HistoryStatus::failed, PutBackAnswer::nothingMoved, "Nothing was moved.", std::nullopt},
        {"partlyDone",
         with(base,
              [](CleanupReceipt& r) {
                  // The base's item was moved and this one was not, so the summary has both
                  // sentences, with the singular for one item.
                  r.status = Status::partiallyCompleted;
                  r.paths.push_back(receiptPath("~/b", Outcome::failed));
              }),
         HistoryStatus::partlyDone, PutBackAnswer::yes,
         "Moved about 5 MB to the Trash. 1 item wasn't moved.", inTrashNote},
        // Cancelled part way: what stayed was not moved; nothing failed.
        {"cancelledPartWay",
         with(base,
              [](CleanupReceipt& r) {
                  // Items not attempted are counted like failed ones in the summary, here two and
                  // so in the plural. The line of each item is where the two outcomes are told
                  // apart.
                  r.status = Status::partiallyCompleted;
                  r.paths.push_back(receiptPath("~/b", Outcome::notAttempted));
                  r.paths.push_back(receiptPath("~/c", Outcome::notAttempted));
              }),
         HistoryStatus::partlyDone, PutBackAnswer::yes,
         "Moved about 5 MB to the Trash. 2 items weren't moved.", inTrashNote},
        {"simulatorPartly",
         with(base,
              [](CleanupReceipt& r) {
                  // A simulator tool deletes directly, so the text says deleted permanently and
                  // removed instead of moved, and there is no note about emptying the Trash.
                  r.mechanism = CleanupMechanism::simctlDeleteUnavailable;
                  r.status = Status::partiallyCompleted;
                  r.movedToTrash = false;
                  // Replaces the base's path instead of adding to it, as an item left in the Trash
                  // would not fit this mechanism. One was removed and two failed, which gives the
                  // 2 in the summary.
                  r.paths = {receiptPath("iPhone 8", Outcome::removedByTool),
                             receiptPath("iPhone 9", Outcome::failed),
                             receiptPath("iPhone X", Outcome::failed)};
              }),
         HistoryStatus::partlyDone, PutBackAnswer::deleted,
         "Deleted about 5 MB permanently. 2 items weren't removed.", std::nullopt},
        {"simulatorDone",
         with(base,
              [](CleanupReceipt& r) {
                  // The same verified status reads as leftTrash for a Trash clean-up. Here the
                  // mechanism turns it into deleted.
                  r.mechanism = CleanupMechanism::simctlRuntimeDelete;
                  r.status = Status::verified;
                  r.paths = {receiptPath("iOS 16", Outcome::removedByTool)};
              }),
         HistoryStatus::deleted, PutBackAnswer::deleted, "Deleted about 5 MB permanently.",
         std::nullopt},
        {"guided",
         with(base,
              [](CleanupReceipt& r) {
                  // For a guided clean-up the summary leaves out the 5 MB the receipt still
                  // carries, since the user did the work.
                  r.mechanism = CleanupMechanism::guided;
                  r.paths = {receiptPath("~/x", Outcome::guided)};
              }),
         HistoryStatus::doneWithGuide, PutBackAnswer::followGuide,
         "Done by you with a guide. Korvane didn't remove anything itself.", std::nullopt},
        {"holdingFolderByNote",
         with(base,
              [](CleanupReceipt& r) {
                  // The holding folder has no mechanism of its own: a guided receipt counts as one
                  // when its note or a path names the folder. This case has it in the note only.
                  r.mechanism = CleanupMechanism::guided;
                  // With zero bytes the summary must drop the amount and say the items were moved,
                  // where the case by path says about 5 MB.
                  r.expectedRecoveryBytes = 0;
                  r.paths = {receiptPath("~/x", Outcome::guided)};
                  r.snapshotNote = "Moved into Korvane Holding on the desktop";
              }),
         HistoryStatus::holdingFolder, PutBackAnswer::followGuide,
         "The items were moved to a holding folder.",
         "The space comes back after you delete the holding folder."},
        {"holdingFolderLowerCaseNoteIsGuide",
         with(base,
              [](CleanupReceipt& r) {
                  r.mechanism = CleanupMechanism::guided;
                  r.paths = {receiptPath("~/x", Outcome::guided)};
                  // The folder's name is matched with its capitals, so this note leaves the
                  // receipt an ordinary guided one.
                  r.snapshotNote = "moved into korvane holding";
              }),
         HistoryStatus::doneWithGuide, PutBackAnswer::followGuide,
         "Done by you with a guide. Korvane didn't remove anything itself.", std::nullopt},
        {"holdingFolderByPath",
         with(base,
              [](CleanupReceipt& r) {
                  r.mechanism = CleanupMechanism::guided;
                  // No note this time: the folder is recognized from where the item went, and the
                  // 5 MB are kept in the summary.
                  r.paths = {receiptPath("~/x", Outcome::guided, "~/Desktop/Korvane Holding/x")};
              }),
         HistoryStatus::holdingFolder, PutBackAnswer::followGuide,
         "About 5 MB was moved to a holding folder.",
         "The space comes back after you delete the holding folder."},
    };
}

TEST(RecordWording, ReceiptStatusAnswerSummaryAndSpaceNote)
{
    // The checks are EXPECT and not ASSERT, so one wrong text doesn't hide the other results of
    // the case or the cases after it.
    for (const auto& c : receiptCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(historyStatus(c.receipt), c.status);
        EXPECT_EQ(putBackAnswer(c.receipt), c.answer);
        EXPECT_EQ(receiptSummaryText(c.receipt), c.summary);
        EXPECT_EQ(receiptSpaceNote(c.receipt), c.spaceNote);
    }
}

// The line of an item depends on its own outcome and on the receipt passed with it, so the same
// path is tried with different receipts.
TEST(RecordWording, ItemStatusLines)
{
    const CleanupReceipt receipt = trashReceipt(1);
    EXPECT_EQ(receiptPathStatusText(receipt.paths[0], receipt), "In the Trash");
    // The item was called Cache and lies in the Trash as Cache 2, so the line gives the new name.
    // The first item kept its name and needs no such addition.
    const auto renamed = receiptPath("~/Library/Cache", Outcome::movedToTrash,
                                     "~/.local/share/Trash/files/Cache 2");
    EXPECT_EQ(receiptPathStatusText(renamed, receipt), "In the Trash as Cache 2");
    auto verified = receipt;
    // The time itself doesn't matter, only that one is set: the item's outcome still says
    // movedToTrash, but the line now reads as having left the Trash.
    verified.verifiedAt = Date{1};
    EXPECT_EQ(receiptPathStatusText(renamed, verified), "Left the Trash");
    EXPECT_EQ(receiptPathStatusText(receiptPath("~/a", Outcome::failed), receipt), "Not moved");
    auto tool = receipt;
    // Only the mechanism changes, and with it the verb: a tool removes items where a Trash
    // clean-up moves them.
    tool.mechanism = CleanupMechanism::simctlDeleteUnavailable;
    EXPECT_EQ(receiptPathStatusText(receiptPath("a", Outcome::failed), tool), "Not removed");
    EXPECT_EQ(receiptPathStatusText(receiptPath("~/b", Outcome::notAttempted), receipt),
              "Not moved: the cleanup was cancelled");
    EXPECT_EQ(receiptPathStatusText(receiptPath("b", Outcome::notAttempted), tool),
              "Not removed: the cleanup was cancelled");

    // A failed rollback means the item couldn't be brought back, so it is reported as still in the
    // Trash, under the name it has there.
    auto item = operationItem(1, OperationItem::State::rollbackFailed, "/home/a/report.pdf");
    item.trashPath = "/home/a/.local/share/Trash/files/report.2.pdf";
    EXPECT_EQ(operationItemStatusText(item), "In the Trash as report.2.pdf");
    // The Trash path stays set, yet it no longer shows in the text: the state decides first, and
    // the path only adds a name.
    item.state = OperationItem::State::goneFromTrash;
    EXPECT_EQ(operationItemStatusText(item), "Left the Trash");
    // A pending item reads as waiting even with a Trash path.
    item.state = OperationItem::State::pending;
    EXPECT_EQ(operationItemStatusText(item), "Waiting");
}

// A notice has a style, a title and a message, and is absent when there is nothing to say. The
// three are compared as one value.
TEST(RecordWording, ReceiptNotices)
{
    auto receipt = trashReceipt(1);
    EXPECT_EQ(recordNotice(receipt), std::nullopt);
    // On a completed record warnings are plain information, joined with a space into one
    // paragraph.
    receipt.warnings = {"One.", "Two."};
    EXPECT_EQ(recordNotice(receipt),
              (RecordNotice{RecordNotice::Style::information, "About this record", "One. Two."}));

    auto demo = trashReceipt(2);
    demo.isDemo = true;
    // As the demo's clean-ups write it: the notice says it once.
    demo.warnings = {DemoCleanupExecutor::unchangedNotice()};
    EXPECT_EQ(recordNotice(demo), (RecordNotice{RecordNotice::Style::information,
                                                "Demo Mode record", demoRecordSentence()}));

    auto partly = trashReceipt(3);
    partly.mechanism = CleanupMechanism::simctlDeleteUnavailable;
    // The partial status turns the warnings into reasons: the style becomes attention, the title
    // asks why, and each warning gets a line of its own.
    partly.status = Status::partiallyCompleted;
    partly.warnings = {"A.", "B."};
    EXPECT_EQ(recordNotice(partly), (RecordNotice{RecordNotice::Style::attention,
                                                  "Why some items weren't removed", "A.\nB."}));
}

TEST(RecordWording, OperationNotices)
{
    auto record = operationRecord(1, OperationRecord::Status::succeeded);
    EXPECT_EQ(recordNotice(record), std::nullopt);
    // A note on a succeeded operation is shown with the attention style, unlike the warnings of a
    // completed receipt.
    record.notes = {"Kept a copy."};
    EXPECT_EQ(recordNotice(record), (RecordNotice{RecordNotice::Style::attention,
                                                  "About this record", "Kept a copy."}));

    auto failed = operationRecord(2, OperationRecord::Status::failed);
    failed.failure = OperationFailure::own(7, OperationFailureKind::other, "It broke.");
    const auto notice = recordNotice(failed);
    // Must stop the test when there is no notice, since the lines below read through it.
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->style, RecordNotice::Style::information);
    // The technical detail is taken from the failure itself, so the test fixes the order and the
    // line break but not the wording of the detail.
    EXPECT_EQ(notice->message, "It broke.\n" + failed.failure->technicalDetail());
    // The suggestion goes last, after the technical detail, each on its own line.
    failed.failure->recoverySuggestion = "Try again.";
    EXPECT_EQ(recordNotice(failed)->message,
              "It broke.\n" + failed.failure->technicalDetail() + "\nTry again.");
}

TEST(RecordWording, PlaceholderSymbolsAndAmounts)
{
    auto receipt = trashReceipt(1);
    // A file extension gives doc, in capitals too; the .app bundle gives app, and a name without
    // an extension gives folder.
    EXPECT_EQ(itemPlaceholderSymbol(receiptPath("~/Downloads/X.DMG", Outcome::movedToTrash), receipt),
              "doc");
    EXPECT_EQ(itemPlaceholderSymbol(receiptPath("/Applications/Y.app", Outcome::movedToTrash),
                                    receipt),
              "app");
    EXPECT_EQ(itemPlaceholderSymbol(receiptPath("~/Library/Caches", Outcome::movedToTrash), receipt),
              "folder");
    // The mechanism comes before the name: x.zip would otherwise look like a file, but what a
    // simulator tool removed gets the box.
    receipt.mechanism = CleanupMechanism::simctlRuntimeDelete;
    EXPECT_EQ(itemPlaceholderSymbol(receiptPath("x.zip", Outcome::removedByTool), receipt),
              "shippingbox");

    EXPECT_EQ(receiptAmountText(trashReceipt(2)), "About 5 MB");
    // Partly put back: what is still in the Trash.
    auto partly = trashReceipt(2);
    // 7,000,000 expected less 2,000,000 put back leaves 5,000,000, the same figure as for the
    // untouched receipt.
    partly.paths.push_back(receiptPath("~/b", Outcome::restored, "~/.local/share/Trash/files/b",
                                       2'000'000));
    partly.expectedRecoveryBytes = 7'000'000;
    EXPECT_EQ(receiptAmountText(partly), "About 5 MB");
    // The list row must show the amount the detail shows, so both are checked on the same receipt.
    EXPECT_EQ(HistoryRow::of(partly).amount, "About 5 MB");
    auto failed = trashReceipt(3);
    // Only the status changes, and the expected bytes stay. A failed record still shows no amount,
    // as none was freed.
    failed.status = Status::failed;
    EXPECT_EQ(receiptAmountText(failed), std::nullopt);
}

} // namespace recordwordingtest
} // namespace korvane::app
