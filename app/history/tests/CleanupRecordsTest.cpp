#include "history/CleanupRecords.h"
#include "history/HistoryEntry.h"

#include "HistoryFixtures.h"

#include <gtest/gtest.h>

namespace korvane::app {
namespace cleanuprecordstest {

using namespace historytest;
using Status = CleanupReceipt::Status;

std::vector<int> runSizes(const std::vector<CleanupRun>& runs)
{
    std::vector<int> sizes;
    for (const auto& run : runs)
        sizes.push_back(static_cast<int>(run.receipts.size()));
    return sizes;
}

TEST(CleanupRun, GroupsByGapDemoFlagAndGuidedReceipts)
{
    const double t = 1'700'000'000;
    // 45 s, then 50 s after the second, then 61 s after the third.
    EXPECT_EQ(runSizes(CleanupRun::group({trashReceipt(4, t + 156), trashReceipt(1, t),
                                          trashReceipt(2, t + 45), trashReceipt(3, t + 95)})),
              (std::vector<int>{3, 1}));
    // A guided receipt between two Trash receipts 30 s apart is alone.
    auto guided = trashReceipt(2, t + 15);
    guided.mechanism = CleanupMechanism::guided;
    const auto runs = CleanupRun::group({trashReceipt(1, t), guided, trashReceipt(3, t + 30)});
    EXPECT_EQ(runSizes(runs), (std::vector<int>{2, 1}));
    EXPECT_EQ(runs[1].receipts[0].id, guided.id);
    // A demo receipt and a real one of the same second are two runs.
    auto demo = trashReceipt(2, t);
    demo.isDemo = true;
    EXPECT_EQ(runSizes(CleanupRun::group({trashReceipt(1, t), demo})), (std::vector<int>{1, 1}));
    // Equal dates keep their order.
    const auto same = CleanupRun::group({trashReceipt(7, t), trashReceipt(5, t)});
    EXPECT_EQ(same[0].receipts[0].id, uuidNumber(7));
    // A receipt not in the list is added before grouping.
    EXPECT_EQ(CleanupRun::containing(trashReceipt(9, t + 10), {trashReceipt(1, t)}).size(), 2u);
}

TEST(FreeSpace, ChecksAndFiguresOfARun)
{
    const double t = 1'700'000'000;
    auto first = trashReceipt(1, t);
    first.availableBytesBefore = 100'000'000'000;
    auto second = trashReceipt(2, t + 20);
    second.availableBytesBefore = 100'004'000'000;
    second.verifiedAt = Date{t + 3'600};
    second.verifiedFreeSpaceChange = 6'000'000;
    auto third = trashReceipt(3, t + 40);
    const std::vector<CleanupReceipt> run{first, second, third};
    const auto check = FreeSpaceCheck::latest(run);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->change, 10'000'000);
    EXPECT_FALSE(check->isImmediate) << "a Trash receipt is never immediate";
    EXPECT_FALSE(RecordFreeSpace::figures(first, run, Date{t + 4'000}))
        << "an unchecked receipt has no figures";
    const auto figures = RecordFreeSpace::figures(second, run, Date{t + 4'000});
    ASSERT_TRUE(figures);
    EXPECT_EQ(figures->thisItem, "About 5 MB");
    EXPECT_EQ(figures->entireCleanup, "3 items, about 15 MB");
    EXPECT_EQ(figures->observedChange, "+10 MB");
    EXPECT_EQ(figures->observedNote, "Between this cleanup and the check on Nov 14. Other apps "
                                     "and the system change it too.");
    // A check in an earlier year shows the year.
    EXPECT_EQ(RecordFreeSpace::checkDateText(Date{t}, Date{t + 400 * 86'400.0}), "Nov 14, 2023");

    // A simulator-tool receipt checked 3 s after it was written is immediate; 10 s is not.
    auto tool = trashReceipt(5, t);
    tool.mechanism = CleanupMechanism::simctlDeleteUnavailable;
    tool.paths = {receiptPath("iPhone 8", ReceiptPath::Outcome::removedByTool, std::nullopt, 0)};
    tool.availableBytesBefore = 1'000;
    tool.verifiedFreeSpaceChange = 500;
    tool.verifiedAt = Date{t + 3};
    const auto immediate = RecordFreeSpace::figures(tool, {tool}, Date{t + 10});
    ASSERT_TRUE(immediate);
    EXPECT_EQ(immediate->observedNote, "During this cleanup. Other apps and the system change it "
                                       "too.");
    EXPECT_EQ(immediate->thisItem, "About 5 MB") << "paths of 0 bytes: the expected bytes";
    EXPECT_EQ(immediate->entireCleanup, std::nullopt);
    tool.verifiedAt = Date{t + 10};
    EXPECT_FALSE(FreeSpaceCheck::latest(std::vector{tool})->isImmediate);
}

TEST(FinishedSummary, ProblemsOfAFailedCleanupAndARefusal)
{
    auto failed = trashReceipt(1);
    failed.status = Status::failed;
    failed.paths[0].outcome = ReceiptPath::Outcome::failed;
    failed.warnings = {"W1.", "W2.", "W3.", "W4.", "W5."};
    const std::vector<FinishedSummary::Refusal> refusals{{"Empty Downloads", "Not allowed."}};
    const auto summary = FinishedSummary::make(std::vector{failed}, refusals);
    EXPECT_FALSE(summary.didSomething);
    EXPECT_EQ(summary.movedToTrash, 0);
    ASSERT_TRUE(summary.problems);
    EXPECT_EQ(summary.problems->title, "Why nothing was moved");
    EXPECT_EQ(summary.problems->message,
              "Clear Caches 1: 1 item not moved. W1. W2. W3.\nEmpty Downloads wasn't done. Not "
              "allowed.");
    const auto done = FinishedSummary::make(std::vector{trashReceipt(2)}, {});
    EXPECT_TRUE(done.didSomething);
    EXPECT_EQ(done.movedToTrash, 5'000'000);
    EXPECT_EQ(done.problems, std::nullopt);
}

// What moved to the Trash and what the simulator tools deleted are summed
// apart (a negative expectation as 0, a failed receipt not at all); counts
// have their singular.
TEST(FinishedSummary, SumsWhatMovedAndWhatWasDeletedPermanently)
{
    auto partly = trashReceipt(1);
    partly.paths.push_back(receiptPath("~/b", ReceiptPath::Outcome::failed, std::nullopt, 5));
    partly.paths.push_back(receiptPath("~/c", ReceiptPath::Outcome::failed, std::nullopt, 5));
    partly.status = Status::partiallyCompleted;
    partly.expectedRecoveryBytes = 700;
    auto negative = trashReceipt(2);
    negative.expectedRecoveryBytes = -50;
    auto simulators = trashReceipt(3);
    simulators.mechanism = CleanupMechanism::simctlDeleteUnavailable;
    simulators.paths = {receiptPath("iPhone", ReceiptPath::Outcome::failed, std::nullopt, 9)};
    simulators.status = Status::partiallyCompleted;
    simulators.expectedRecoveryBytes = 2'000;
    auto failed = trashReceipt(4);
    failed.status = Status::failed;
    failed.paths[0].outcome = ReceiptPath::Outcome::failed;
    failed.expectedRecoveryBytes = 900;

    const auto summary = FinishedSummary::make(std::vector{partly, negative, simulators, failed}, {});
    EXPECT_EQ(summary.movedToTrash, 700);
    EXPECT_EQ(summary.deletedPermanently, 2'000);
    EXPECT_TRUE(summary.didSomething);
    EXPECT_FALSE(summary.cancelled);
    ASSERT_TRUE(summary.problems);
    EXPECT_EQ(summary.problems->title, "Why some items weren't moved");
    EXPECT_EQ(summary.problems->message, "Clear Caches 1: 2 items not moved.\n"
                                         "Clear Caches 3: 1 item not removed.\n"
                                         "Clear Caches 4: 1 item not moved.");
}

// A clean-up the user stopped says so, whether it stopped inside an action
// (its receipt tells how many stayed) or between actions (the rest were not
// started).
TEST(FinishedSummary, ACancelledCleanupSaysSoAndWhatStayed)
{
    auto stopped = trashReceipt(1);
    stopped.paths.push_back(receiptPath("~/b", ReceiptPath::Outcome::failed, std::nullopt, 5));
    stopped.status = Status::partiallyCompleted;
    stopped.warnings = {"The cleanup was cancelled during this action. 1 item wasn't moved and "
                        "stays where it was."};
    const auto inside = FinishedSummary::from(CleanupOutcome{{stopped}, {}, true});
    EXPECT_TRUE(inside.cancelled);
    EXPECT_TRUE(inside.didSomething);
    EXPECT_EQ(inside.movedToTrash, 5'000'000);
    ASSERT_TRUE(inside.problems);
    EXPECT_EQ(inside.problems->title, "Cleanup cancelled");
    EXPECT_EQ(inside.problems->message,
              "Clear Caches 1: 1 item not moved. The cleanup was cancelled during this action. 1 "
              "item wasn't moved and stays where it was.");

    const CleanupRejection notStarted = CleanupRejection::of(CleanupRejection::Kind::cancelled);
    const auto before = FinishedSummary::from(
        CleanupOutcome{{}, {{"action:pip", "Clear pip", notStarted}}, true});
    EXPECT_FALSE(before.didSomething);
    ASSERT_TRUE(before.problems);
    EXPECT_EQ(before.problems->title, "Cleanup cancelled");
    EXPECT_EQ(before.problems->message, "Clear pip wasn't done. " + notStarted.message());
}

TEST(HistoryRow, OperationStatusesAndAmounts)
{
    using S = OperationRecord::Status;
    using State = OperationItem::State;
    struct Case {
        std::string name;
        OperationRecord record;
        std::string status;
        std::string symbol;
        std::optional<std::string> amount;
    };
    auto inTrash = operationRecord(1, S::succeeded);
    inTrash.items = {operationItem(1, State::movedToTrash, "/home/a/x", 3'000'000)};
    auto left = inTrash;
    left.items[0].state = State::goneFromTrash;
    auto trashDeletion = operationRecord(2, S::succeeded);
    trashDeletion.kind = OperationRecord::Kind::trashDeletion;
    trashDeletion.items = {operationItem(2, State::goneFromTrash, "/home/a/y", 3'000'000)};
    auto cancelled = inTrash;
    cancelled.status = S::cancelled;
    const std::vector<Case> cases{
        {"inTrash", inTrash, "In the Trash", "trash", "About 3 MB"},
        {"leftTrash", left, "Left the Trash", "checkmark.circle", "About 3 MB"},
        {"trashDeletionNothingDeleted", trashDeletion, "Deleted", "checkmark.circle", std::nullopt},
        {"cancelled", cancelled, "Cancelled", "slash.circle", std::nullopt},
        {"committing", operationRecord(3, S::committing), "In progress", "clock", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto row = HistoryRow::of(c.record);
        EXPECT_EQ(row.status, c.status);
        EXPECT_EQ(row.symbol, c.symbol);
        EXPECT_EQ(row.amount, c.amount);
    }
    auto failedReceipt = trashReceipt(4);
    failedReceipt.status = Status::failed;
    EXPECT_EQ(HistoryRow::of(failedReceipt).amount, std::nullopt);
    EXPECT_EQ(HistoryRow::of(failedReceipt).tone, RecordTone::failure);
}

TEST(HistoryEntry, OrderSearchAndSelection)
{
    const double t = 1'700'000'000;
    auto receipt = trashReceipt(1, t);
    receipt.actionTitle = "Clear Café Caches";
    receipt.ruleID = "browser.cache";
    auto unfinished = operationRecord(2, OperationRecord::Status::preparing, t + 100);
    unfinished.completedAt.reset();
    unfinished.requestedAt = Date{t + 50};
    auto sameDate = operationRecord(3, OperationRecord::Status::succeeded, t);
    sameDate.bundleIdentifier = "org.example.Editor";
    sameDate.items = {operationItem(1, OperationItem::State::movedToTrash, "/home/a/Projects/x")};
    const auto all = HistoryEntry::entries({receipt}, {sameDate, unfinished});
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].id(), "operation-" + unfinished.id.text()) << "placed by its request date";
    EXPECT_EQ(all[1].id(), "receipt-" + receipt.id.text()) << "a receipt before a record of its date";

    const auto ids = [&](const std::string& search) {
        std::vector<std::string> shown;
        for (const auto& entry : filteredEntries(all, search))
            shown.push_back(entry.id());
        return shown;
    };
    EXPECT_EQ(ids("  \t ").size(), 3u) << "spaces only filter nothing";
    EXPECT_EQ(ids("CAFÉ"), (std::vector<std::string>{all[1].id()}));
    EXPECT_TRUE(ids("cafe").empty()) << "accents are not folded";
    EXPECT_EQ(ids("browser.c"), (std::vector<std::string>{all[1].id()}));
    EXPECT_EQ(ids("example.editor"), (std::vector<std::string>{all[2].id()}));
    EXPECT_EQ(ids("projects/x"), (std::vector<std::string>{all[2].id()}));

    EXPECT_EQ(selectedEntry(all, std::nullopt)->id(), all[0].id());
    EXPECT_EQ(selectedEntry(all, all[2].id())->id(), all[2].id());
    EXPECT_EQ(selectedEntry(all, "receipt-gone")->id(), all[0].id());
    EXPECT_EQ(selectedEntry({}, all[2].id()), std::nullopt);
}

} // namespace cleanuprecordstest
} // namespace korvane::app
