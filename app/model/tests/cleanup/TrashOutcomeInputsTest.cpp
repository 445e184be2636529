/*
 * Checks how clean-up receipts and operation records become the records and runs that Trash
 * outcomes are worked out from, which trashed paths are looked up, and which free-space figure
 * wins. The helpers build their input relative to one fixed moment, so the age limits give the
 * same answer on every run. The tests call the static functions of TrashOutcomeInputs directly and
 * hand them everything they need, including the answer to whether an item is still in the Trash.
 */
#include "model/TrashOutcomeInputs.h"

#include <gtest/gtest.h>

namespace korvane::app::trash_outcome_inputs_test {
namespace {

const Date now = Date::fromSecondsSince1970(1'800'000'000);

// The age is in seconds before now, so a larger one gives an older receipt. movedToTrash is set
// whatever the outcomes of the paths are; a test of the opposite has to clear it afterwards.
CleanupReceipt receipt(double age, std::vector<ReceiptPath> paths,
                       CleanupReceipt::Status status = CleanupReceipt::Status::awaitingTrashEmpty)
{
    CleanupReceipt value;
    value.id = Uuid::random();
    value.date = now.addingSeconds(-age);
    value.paths = std::move(paths);
    value.status = status;
    value.movedToTrash = true;
    return value;
}

ReceiptPath path(std::string trashPath, ReceiptPath::Outcome outcome, std::int64_t bytes = 10)
{
    return {"~/orig/" + trashPath, "~/.local/share/Trash/files/" + trashPath, bytes, outcome};
}

// Makes one item per state, in the same order. The items share their paths and size, so a test can
// tell them apart only by position and state.
OperationRecord operation(std::vector<OperationItem::State> states,
                          std::optional<RemovalMethod> method = RemovalMethod::trash,
                          OperationRecord::Kind kind = OperationRecord::Kind::fileRemoval)
{
    std::vector<OperationItem> items;
    for (auto state : states) {
        OperationItem item;
        item.id = Uuid::random();
        item.originalPath = "/home/u/x";
        item.trashPath = "/t/x";
        item.allocatedBytes = 7;
        item.state = state;
        items.push_back(item);
    }
    return OperationRecord::begin(Uuid::random(), kind, method, "x", std::nullopt, std::nullopt,
                                  now.addingSeconds(-100), OperationRecord::Status::succeeded,
                                  std::move(items), std::nullopt, {}, false);
}

TEST(TrashOutcomeInputsTest, receiptRecordsKeepOnlyTrashedPathsOfRecentReceipts)
{
    using O = ReceiptPath::Outcome;
    const Date cutoff = now.addingSeconds(-2'592'000);
    // Carried from one call to the next: what the first call takes in makes the second call below
    // return nothing for the same receipt.
    std::set<std::string> seen;

    auto mixed = receipt(10, {path("a", O::movedToTrash), path("b", O::failed),
                              path("c", O::deletedFromTrash), path("d", O::restored),
                              path("e", O::removedByTool)});
    auto record = TrashOutcomeInputs::receiptRecord(mixed, cutoff, seen);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->id, "receipt-" + mixed.id.text());
    // Only "a" and "c" stay, in their order. "c" was deleted from the Trash, so it counts as
    // recorded gone but not as found gone.
    ASSERT_EQ(record->items.size(), 2u);
    EXPECT_FALSE(record->items[0].recordedGone);
    EXPECT_TRUE(record->items[1].recordedGone);
    EXPECT_FALSE(record->items[1].foundGone);
    EXPECT_FALSE(record->checkedByScan);
    EXPECT_FALSE(TrashOutcomeInputs::receiptRecord(mixed, cutoff, seen)) << "seen twice";

    struct Case {
        const char* name;
        CleanupReceipt receipt;
    };
    // The path itself says it was moved, so the cleared flag is the one reason left to refuse this
    // receipt.
    auto notMoved = receipt(10, {path("a", O::movedToTrash)});
    notMoved.movedToTrash = false;
    for (const auto& c :
         {Case{"not moved to the Trash", notMoved},
          Case{"a second too old", receipt(2'592'001, {path("a", O::movedToTrash)})},
          Case{"only failed, restored or tool paths",
               receipt(10, {path("a", O::failed), path("b", O::restored),
                            path("c", O::removedByTool)})}}) {
        // A new set for each case: two of them use the path "a", and a shared set could refuse the
        // later one for having been seen.
        std::set<std::string> fresh;
        EXPECT_FALSE(TrashOutcomeInputs::receiptRecord(c.receipt, cutoff, fresh)) << c.name;
    }
    std::set<std::string> fresh;
    // Differs from the accepted receipts above in its status, which is what turns checkedByScan
    // on.
    auto verified = receipt(10, {path("a", O::movedToTrash)}, CleanupReceipt::Status::verified);
    EXPECT_TRUE(TrashOutcomeInputs::receiptRecord(verified, cutoff, fresh)->checkedByScan);
}

TEST(TrashOutcomeInputsTest, operationRunsSkipDeletionsAndPermanentRemovals)
{
    using S = OperationItem::State;
    auto runs = TrashOutcomeInputs::runs(
        {},
        {operation({S::movedToTrash, S::goneFromTrash, S::permanentlyDeleted, S::restored}),
         operation({S::movedToTrash}, RemovalMethod::permanent),
         operation({S::movedToTrash}, RemovalMethod::trash, OperationRecord::Kind::trashDeletion),
         operation({S::restored, S::failed}), operation({S::rollbackFailed}, std::nullopt)},
        now);
    // Both runs come from operations with the same date, so operations are not joined by closeness
    // in time as receipts are.
    ASSERT_EQ(runs.size(), 2u);
    const auto& items = runs[0].records[0].items;
    // The restored item is dropped. The other three stay although they share one Trash path, so
    // repeats within an operation are kept.
    ASSERT_EQ(items.size(), 3u);
    // An item gone from the Trash sets both flags, a permanently deleted one only recordedGone.
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ((std::pair{items[1].recordedGone, items[1].foundGone}), (std::pair{true, true}));
    EXPECT_EQ((std::pair{items[2].recordedGone, items[2].foundGone}), (std::pair{true, false}));
    EXPECT_EQ(runs[0].records[0].date, now.addingSeconds(-100)) << "dated by its request";
}

TEST(TrashOutcomeInputsTest, receiptsCloseTogetherFormOneRunBeforeTheOperations)
{
    using O = ReceiptPath::Outcome;
    auto runs = TrashOutcomeInputs::runs({receipt(10, {path("a", O::movedToTrash)}),
                                          receipt(100, {path("b", O::movedToTrash)}),
                                          receipt(5000, {path("c", O::movedToTrash)})},
                                         {operation({OperationItem::State::movedToTrash})}, now);
    // The receipts aged 10 and 100 seconds lie 90 seconds apart and share a run; the one aged 5000
    // is 4900 seconds older and stands alone. They go in newest first and come out oldest first.
    // The operation follows them though it is as old as the second receipt.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].records.size(), 1u); // the old one
    EXPECT_EQ(runs[1].records.size(), 2u);
    EXPECT_TRUE(runs[2].id().starts_with("operation-"));
}

TEST(TrashOutcomeInputsTest, presenceIsAskedOncePerPathWithTheHomeExpanded)
{
    // "~/T/a" is in both records, "/t/c" is already marked gone and the last item has no path, so
    // only two paths are left to ask about.
    std::vector<TrashRun> runs{
        {{{"r1", now, {{"~/T/a", 1, false, false}, {"/t/b", 1, false, false}}, false},
          {"r2",
           now,
           {{"~/T/a", 1, false, false}, {"/t/c", 1, true, false}, {std::nullopt, 1}},
           false}}}};
    std::vector<std::string> asked;
    auto answers =
        TrashOutcomeInputs::presence(runs, PathContext{"/home/ann"}, [&](const std::string& p) {
            asked.push_back(p);
            return TrashItemPresence::present;
        });
    EXPECT_EQ(asked, (std::vector<std::string>{"/home/ann/T/a", "/t/b"}));
    EXPECT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers.contains("~/T/a")) << "kept under the path as recorded";
}

TEST(TrashOutcomeInputsTest, freeSpaceTakesTheFreshestFigure)
{
    VolumeStats fresh{};
    fresh.availableBytes = 30;
    VolumeStats older{};
    older.availableBytes = 20;
    // Both stored figures are 20 bytes, so only the time of the reading shows which of them was
    // taken.
    TrashOutcomeInputs::StoredVolume stored{older, now.addingSeconds(-60)};
    TrashOutcomeInputs::StoredVolume scan{older, now.addingSeconds(-600)};
    // A fresh figure carries no time; the stored ones below bring the time they were read.
    EXPECT_EQ(TrashOutcomeInputs::freeSpace(fresh, stored, scan),
              (FreeSpaceReading{30, std::nullopt}));
    EXPECT_EQ(TrashOutcomeInputs::freeSpace(std::nullopt, stored, scan),
              (FreeSpaceReading{20, stored.readAt}));
    EXPECT_EQ(TrashOutcomeInputs::freeSpace(std::nullopt, std::nullopt, scan),
              (FreeSpaceReading{20, scan.readAt}));
    EXPECT_FALSE(TrashOutcomeInputs::freeSpace(std::nullopt, std::nullopt, std::nullopt));
}

} // namespace
} // namespace korvane::app::trash_outcome_inputs_test
