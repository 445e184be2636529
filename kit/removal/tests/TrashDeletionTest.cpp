/*
 * Checks how the permanent deletion of items in the Trash is recorded, without touching a disk.
 * The first tests feed hand-made answers to the pure steps: makeRecord builds the record, finish
 * turns answers into states, problems and byte totals, and changedRecords carries them back to the
 * receipts and operations that moved the items. The later tests drive run as a whole, with a spy
 * journal in place of the history and a fake deleter in place of the real one. Those two share the
 * journal: run writes an intent there, and the fake looks for it before it counts an item as
 * deleted.
 */
#include "removal/TrashDeletion.h"

#include "operations/tests/OperationsTesting.h"
#include "testing/EnglishTexts.h"

#include <gtest/gtest.h>
#include <numeric>
#include <set>
#include <stop_token>

namespace korvane::trash_deletion_test {
namespace {

// The initializer registers the environment before main runs the tests, which matters because the
// tests compare whole English sentences. GoogleTest owns the object from then on, so it must not
// be deleted here; the pointer is kept just to give the call a place at namespace scope.
[[maybe_unused]] const auto* const englishTexts =
    ::testing::AddGlobalTestEnvironment(new korvane::testing::EnglishTexts);

// A fixed time handed to the code under test, so that updatedAt and completedAt can be compared
// exactly.
const Date now = Date::fromSecondsSince1970(1'800'000'000);

// The name ends both paths, and other helpers rely on that: the fake deleter reads it back from
// trashURL, and changedRecords is tested with records that hold "/home/u/" plus the name.
// bytesMeasured is left at its default, so a size given here counts as an estimate until a test
// sets the flag.
TrashedItem item(std::string name, std::int64_t bytes, std::optional<Uuid> receipt = {},
                 std::optional<Uuid> operation = {})
{
    TrashedItem value;
    value.trashURL = "/home/u/.local/share/Trash/files/" + name;
    value.originalPath = "/home/u/" + name;
    value.allocatedBytes = bytes;
    value.receiptID = receipt;
    value.operationID = operation;
    return value;
}

// The item is copied into the answer. Callers write the outcome as
// {TrashedItemOutcome::Deleted{}}, the braces wrapping the chosen alternative.
TrashedItemResult result(const TrashedItem& item, TrashedItemOutcome outcome)
{
    return {item, std::move(outcome)};
}

// The record starts in the state before anything is deleted: its items still read movedToTrash and
// it has no completion time. That way a record left behind by a run that ended early doesn't claim
// a deletion that never took place.
TEST(TrashDeletionTest, recordIsCommittingWithOneMovedItemPerInput)
{
    auto items = std::vector{item("a", 10), item("b", 20)};
    auto record = TrashDeletion::makeRecord(items, "Caches", now, true);
    EXPECT_EQ(record.kind, OperationRecord::Kind::trashDeletion);
    EXPECT_EQ(record.removalMethod, RemovalMethod::permanent);
    EXPECT_EQ(record.status, OperationRecord::Status::committing);
    EXPECT_EQ(record.updatedAt, now);
    EXPECT_FALSE(record.completedAt);
    EXPECT_TRUE(record.isDemo);
    ASSERT_EQ(record.items.size(), 2u);
    EXPECT_EQ(record.items[1].trashPath, items[1].trashURL);
    EXPECT_EQ(record.items[1].state, OperationItem::State::movedToTrash);
    EXPECT_EQ(record.items[1].role, OperationItem::Role::trashedItem);
}

TEST(TrashDeletionTest, eachOutcomeFillsItsItemAndProblem)
{
    // Five items meet five answers, but not one each: "deleted" is answered twice and "silent" not
    // at all. The first answer for an item stands, and a missing one becomes a failure instead of
    // being taken for a success.
    auto items = std::vector{item("deleted", 10), item("gone", 20), item("refused", 30),
                             item("failed", 40), item("silent", 50)};
    auto record = TrashDeletion::makeRecord(items, "x", now, false);
    auto finished = TrashDeletion::finish(
        record, items,
        {result(items[0], {TrashedItemOutcome::Deleted{}}),
         result(items[0], {TrashedItemOutcome::Failed{"second answer is ignored"}}),
         result(items[1], {TrashedItemOutcome::Gone{}}),
         result(items[2], {TrashedItemOutcome::Refused{"It changed after Korvane moved it."}}),
         result(items[3], {TrashedItemOutcome::Failed{"Permission denied"}})},
        now.addingSeconds(5));
    using S = OperationItem::State;
    // States are read by position, so the finished record must keep the order of the input items.
    const auto& out = finished.record.items;
    EXPECT_EQ(out[0].state, S::permanentlyDeleted);
    EXPECT_EQ(out[1].state, S::goneFromTrash);
    EXPECT_EQ(out[2].state, S::failed);
    ASSERT_TRUE(out[2].failure);
    EXPECT_EQ(out[2].failure->kind, OperationFailureKind::validationFailed);
    // A refusal and a failed deletion share the state failed; the kind and the code (40 and 41)
    // are what tell them apart in the stored record.
    EXPECT_EQ(out[2].failure->code, 40);
    EXPECT_EQ(out[2].failure->domain, "app.korvane.trash");
    ASSERT_TRUE(out[3].failure);
    EXPECT_EQ(out[3].failure->kind, OperationFailureKind::other);
    EXPECT_EQ(out[3].failure->code, 41);
    ASSERT_TRUE(out[4].failure);
    EXPECT_EQ(out[4].failure->localizedDescription, "No result was reported for it.");
    // Of the 150 bytes put in, the 10 of the deleted item count. The 20 of the item already gone
    // don't, since this run didn't free them.
    EXPECT_EQ(finished.deletedBytes, 10);
    // True because an item left the Trash, not because some remained: the run in which both items
    // are refused expects false here.
    EXPECT_TRUE(finished.somethingLeft);
    EXPECT_EQ(finished.record.status, OperationRecord::Status::partial);
    EXPECT_EQ(finished.record.completedAt, now.addingSeconds(5));
    // Only the items still in the Trash are problems; one already gone is
    // told apart.
    EXPECT_EQ(
        finished.problems,
        (std::vector<std::string>{"refused was left alone: It changed after Korvane moved it.",
                                  "failed couldn't be deleted: Permission denied",
                                  "silent couldn't be deleted: No result was reported for it."}));
    EXPECT_EQ(finished.gone, std::vector<std::string>{"gone is no longer in the Trash."});
}

// The deleted size is exact only when every deleted item was measured in the
// Trash; a size that is the scan's makes the whole figure an estimate.
TEST(TrashDeletionTest, theDeletedSizeIsAnEstimateWhenAnItemWasNotMeasured)
{
    // Sets the flag on one item alone; the other two keep the unmeasured default, so they can make
    // the total an estimate if they are counted.
    auto measured = item("measured", 10);
    measured.bytesMeasured = true;
    auto guessed = item("guessed", 20);
    auto refused = item("refused", 40);
    const auto record = TrashDeletion::makeRecord({measured, guessed, refused}, "x", now, false);
    // The two unmeasured items are gone and refused, so their sizes stay out of the sum and the 10
    // bytes remain exact.
    const auto exact =
        TrashDeletion::finish(record, {measured, guessed, refused},
                              {result(measured, {TrashedItemOutcome::Deleted{}}),
                               result(guessed, {TrashedItemOutcome::Gone{}}),
                               result(refused, {TrashedItemOutcome::Refused{"no"}})},
                              now);
    EXPECT_EQ(exact.deletedBytes, 10);
    EXPECT_FALSE(exact.deletedBytesEstimated);
    // Now the unmeasured item is deleted too: 10 + 20 = 30, and one unmeasured part is enough to
    // mark the sum as estimated. The item that was gone adds neither bytes nor a problem.
    const auto estimate = TrashDeletion::finish(record, {measured, guessed, refused},
                                                {result(measured, {TrashedItemOutcome::Deleted{}}),
                                                 result(guessed, {TrashedItemOutcome::Deleted{}}),
                                                 result(refused, {TrashedItemOutcome::Gone{}})},
                                                now);
    EXPECT_EQ(estimate.deletedBytes, 30);
    EXPECT_TRUE(estimate.deletedBytesEstimated);
    EXPECT_TRUE(estimate.problems.empty());
}

TEST(TrashDeletionTest, allDeletedSucceedsAndAllRefusedFreesNothing)
{
    auto items = std::vector{item("a", 10), item("b", 20)};
    auto record = TrashDeletion::makeRecord(items, "x", now, false);
    auto all = TrashDeletion::finish(record, items,
                                     {result(items[0], {TrashedItemOutcome::Deleted{}}),
                                      result(items[1], {TrashedItemOutcome::Deleted{}})},
                                     now);
    EXPECT_EQ(all.record.status, OperationRecord::Status::succeeded);
    EXPECT_EQ(all.deletedBytes, 30);
    EXPECT_TRUE(all.problems.empty());

    // The same record can be finished a second time because finish returns a new one and leaves
    // its argument as it was. With no item deleted the status is still partial, as it is for a
    // mixed result.
    auto refused = TrashDeletion::finish(record, items,
                                         {result(items[0], {TrashedItemOutcome::Refused{"no"}}),
                                          result(items[1], {TrashedItemOutcome::Refused{"no"}})},
                                         now);
    EXPECT_EQ(refused.record.status, OperationRecord::Status::partial);
    EXPECT_EQ(refused.deletedBytes, 0);
    EXPECT_FALSE(refused.somethingLeft) << "no verification scan";
}

TEST(TrashDeletionTest, recordNameComesFromTheFirstItemsRecord)
{
    // The name is found through the item's id: a receipt gives its actionTitle, an operation its
    // subjectName. The last case carries a random id that matches neither list and so falls back
    // to "Clean Up".
    CleanupReceipt receipt;
    receipt.id = Uuid::random();
    receipt.actionTitle = "Clear Browser Caches";
    OperationRecord operation;
    operation.id = Uuid::random();
    operation.subjectName = "Big Movie.mov";
    EXPECT_EQ(TrashDeletion::recordName({item("a", 1, receipt.id)}, {receipt}, {operation}),
              "Clear Browser Caches");
    EXPECT_EQ(TrashDeletion::recordName({item("a", 1, {}, operation.id)}, {receipt}, {operation}),
              "Big Movie.mov");
    EXPECT_EQ(TrashDeletion::recordName({item("a", 1, Uuid::random())}, {receipt}, {operation}),
              "Clean Up");
}

TEST(TrashDeletionTest, resultsReachTheRecordsThatMovedTheItems)
{
    CleanupReceipt receipt;
    receipt.id = Uuid::random();
    // The trash paths here differ from the trashURL that item() builds, and the operation's items
    // below have none, so an answer can find its entry only by the original path.
    receipt.paths = {{"/home/u/a", "/t/a", 10, ReceiptPath::Outcome::movedToTrash},
                     {"/home/u/b", "/t/b", 10, ReceiptPath::Outcome::movedToTrash}};
    OperationRecord operation;
    operation.id = Uuid::random();
    OperationItem c;
    c.originalPath = "/home/u/c";
    c.state = OperationItem::State::movedToTrash;
    OperationItem d = c;
    d.originalPath = "/home/u/d";
    operation.items = {c, d};
    OperationRecord untouched;
    // This record has no items and its one answer is a refusal, so it must be absent from the
    // result.
    untouched.id = Uuid::random();

    // Answers a and b go to the receipt, c and d to the operation, e to the untouched record. A
    // gone item is treated differently by the two kinds: the operation's item becomes
    // goneFromTrash, while the receipt's path keeps movedToTrash.
    auto changed = TrashDeletion::changedRecords(
        {result(item("a", 10, receipt.id), {TrashedItemOutcome::Deleted{}}),
         result(item("b", 10, receipt.id), {TrashedItemOutcome::Gone{}}),
         result(item("c", 10, {}, operation.id), {TrashedItemOutcome::Deleted{}}),
         result(item("d", 10, {}, operation.id), {TrashedItemOutcome::Gone{}}),
         result(item("e", 10, {}, untouched.id), {TrashedItemOutcome::Refused{"no"}})},
        {receipt}, {operation, untouched}, now);
    ASSERT_EQ(changed.receipts.size(), 1u);
    EXPECT_EQ(changed.receipts[0].paths[0].outcome, ReceiptPath::Outcome::deletedFromTrash);
    EXPECT_EQ(changed.receipts[0].paths[1].outcome, ReceiptPath::Outcome::movedToTrash)
        << "a gone item changes no receipt";
    ASSERT_EQ(changed.operations.size(), 1u) << "a record nothing changed in is not written";
    EXPECT_EQ(changed.operations[0].id, operation.id);
    EXPECT_EQ(changed.operations[0].items[0].state, OperationItem::State::permanentlyDeleted);
    EXPECT_EQ(changed.operations[0].items[1].state, OperationItem::State::goneFromTrash);
    EXPECT_EQ(changed.operations[0].updatedAt, now);

    // The same answers again (the records already say so), and answers that
    // change nothing (refused, or gone for a receipt), write nothing.
    const auto again = TrashDeletion::changedRecords(
        {result(item("a", 10, receipt.id), {TrashedItemOutcome::Deleted{}}),
         result(item("b", 10, receipt.id), {TrashedItemOutcome::Gone{}}),
         result(item("c", 10, {}, operation.id), {TrashedItemOutcome::Deleted{}})},
        changed.receipts, changed.operations, now.addingSeconds(1));
    // The input was the already changed records with a later time, so a new time alone must not
    // cause a write.
    EXPECT_TRUE(again.receipts.empty());
    EXPECT_TRUE(again.operations.empty());
}

// A deletion's answers for one receipt of many paths reach each path once,
// and only the receipt they change is written.
TEST(TrashDeletionTest, answersReachEveryPathOfALargeReceiptOnce)
{
    // Half of 20,000 paths get an answer. Searching the whole list for each of the 10,000 answers
    // could take up to 200 million comparisons, so a lookup by path is worth keeping.
    CleanupReceipt large;
    large.id = Uuid::random();
    CleanupReceipt other;
    other.id = Uuid::random();
    std::vector<TrashedItemResult> results;
    for (int index = 0; index < 20'000; ++index) {
        const std::string name = "item-" + std::to_string(index);
        large.paths.push_back(
            {"/home/u/" + name, "/t/" + name, 10, ReceiptPath::Outcome::movedToTrash});
        // Even numbers are deleted and odd ones get no answer, so a result that lands one place
        // off shows up at once.
        if (index % 2 == 0)
            results.push_back(result(item(name, 10, large.id), {TrashedItemOutcome::Deleted{}}));
    }
    // Holds the same original path as the large receipt's first entry and is passed first. It must
    // stay unchanged: the receipt id picks the record before the path picks the entry.
    other.paths = {{"/home/u/item-0", "/t/x", 10, ReceiptPath::Outcome::movedToTrash}};
    const auto changed = TrashDeletion::changedRecords(results, {other, large}, {}, now);
    ASSERT_EQ(changed.receipts.size(), 1u);
    EXPECT_EQ(changed.receipts[0].id, large.id);
    // ASSERT ends the test at the first wrong path, where EXPECT could print thousands of
    // failures.
    for (std::size_t index = 0; index < large.paths.size(); ++index)
        ASSERT_EQ(changed.receipts[0].paths[index].outcome,
                  index % 2 == 0 ? ReceiptPath::Outcome::deletedFromTrash
                                 : ReceiptPath::Outcome::movedToTrash)
            << index;
}

// --- The run: its record written as it goes ---

// A deleter over named items: each item's answer is given by its name (a
// name starting "refused" is refused before any hook, "gone" is gone);
// every other item is deleted once its hook agrees. It notes, for each item
// it deletes, whether the journal's last record had its intent written.
struct FakeDeleter {
    // Must stay the first field, since the tests write FakeDeleter fake{&journal}. The journal is
    // borrowed, has to outlive the fake, and must be set before an item is deleted, because
    // marked() reads through it.
    testing::SpyJournal* journal = nullptr;
    std::function<void(const std::string& name)> beforeEach; // before the hook
    // Names of items whose hook agreed although the last written record didn't mark them. The
    // tests expect this to stay empty.
    std::vector<std::string> deletedUnmarked;
    std::vector<std::string> deleted;
    std::size_t calls = 0;

    // Whether the last record written marks the item at `trashPath`.
    bool marked(const std::string& trashPath)
    {
        // The set is rebuilt when the number of writes has changed, not for each item, which keeps
        // the run over 20,000 items quick. Before the first write both counts are 0, so stored
        // isn't read and the answer is false.
        if (seenWrites != journal->written.size()) {
            seenWrites = journal->written.size();
            markedPaths.clear();
            for (const auto& entry : journal->stored->items)
                if (entry.deletionBegun && entry.trashPath)
                    markedPaths.insert(*entry.trashPath);
        }
        return markedPaths.contains(trashPath);
    }
    // The number of writes that markedPaths was built from; the two must change together.
    std::size_t seenWrites = 0;
    std::set<std::string> markedPaths;

    std::vector<TrashedItemResult> operator()(const std::vector<TrashedItem>& items,
                                              const TrashedItemDeleter::BeforeDeleting& before)
    {
        ++calls;
        std::vector<TrashedItemResult> results;
        for (std::size_t index = 0; index < items.size(); ++index) {
            const auto& item = items[index];
            // "/home/u/.local/share/Trash/files/refused-0" gives "refused-0". Without a slash,
            // npos + 1 wraps to 0 and the whole string is the name.
            const std::string name = item.trashURL.substr(item.trashURL.rfind('/') + 1);
            if (name.starts_with("refused")) {
                results.push_back(result(item, {TrashedItemOutcome::Refused{"changed"}}));
                continue;
            }
            if (name.starts_with("gone")) {
                results.push_back(result(item, {TrashedItemOutcome::Gone{}}));
                continue;
            }
            if (beforeEach)
                beforeEach(name);
            // The index counts within the list passed to this call, which is one batch, not within
            // the whole run. When the hook says no the item must stay, and the answer is a
            // failure.
            if (!before(index)) {
                results.push_back(result(item, {TrashedItemOutcome::Failed{"not recorded"}}));
                continue;
            }
            // Checked after the hook, since the intent has to be in the journal by the time the
            // hook returns true, and before the item is counted as deleted.
            if (!marked(item.trashURL))
                deletedUnmarked.push_back(name);
            deleted.push_back(name);
            results.push_back(result(item, {TrashedItemOutcome::Deleted{}}));
        }
        return results;
    }
};

// Refused wins when an index is in both sets. With a count of 1 the caller passes {0} for both,
// and the single item is "refused-0".
std::vector<TrashedItem> namedItems(std::size_t count, const std::set<std::size_t>& refused = {},
                                    const std::set<std::size_t>& gone = {})
{
    std::vector<TrashedItem> items;
    for (std::size_t index = 0; index < count; ++index) {
        const std::string prefix =
            refused.contains(index) ? "refused" : gone.contains(index) ? "gone" : "item";
        items.push_back(item(prefix + "-" + std::to_string(index), 10));
    }
    return items;
}

// The fake is captured by reference so that the test can read its notes after the run; it must
// outlive the returned function. The stop token is ignored, so a stop reaches this deleter only
// through the hook's answer.
TrashDeletion::Deleter asDeleter(FakeDeleter& fake)
{
    return [&fake](const std::vector<TrashedItem>& items,
                   const TrashedItemDeleter::BeforeDeleting& before,
                   std::stop_token) { return fake(items, before); };
}

// Every item is marked in the history before it goes, and the record is
// written whole a bounded number of times whatever the number of items.
TEST(TrashDeletionTest, eachItemsIntentIsWrittenBeforeItGoesInABoundedNumberOfWrites)
{
    // 16 and 17 lie on either side of the point where batches of one item no longer fit in 16
    // intents. At 20,000 items, 16 batches must average 1,250 items each.
    for (const std::size_t count : {std::size_t{1}, std::size_t{5}, std::size_t{16},
                                    std::size_t{17}, std::size_t{1'000}, std::size_t{20'000}}) {
        SCOPED_TRACE(count);
        const auto items = namedItems(count, {0}, {count - 1});
        testing::SpyJournal journal;
        FakeDeleter fake{&journal};
        std::vector<std::size_t> heard;
        // The empty braces are a stop token that can never ask for a stop. The last argument is
        // called with each batch's answers, whose sizes are added up below.
        const auto run = TrashDeletion::run(
            TrashDeletion::makeRecord(items, "x", now, false), items, asDeleter(fake), journal,
            [] { return now; }, {},
            [&](std::span<const TrashedItemResult> batch) { heard.push_back(batch.size()); });
        EXPECT_TRUE(fake.deletedUnmarked.empty());
        EXPECT_EQ(fake.deleted.size(), count > 2 ? count - 2 : 0);
        EXPECT_LE(journal.written.size(), 18u) << "the first write, 16 intents, the result";
        EXPECT_EQ(fake.calls, heard.size());
        EXPECT_EQ(std::accumulate(heard.begin(), heard.end(), std::size_t{0}), count)
            << "every answer heard once, batch by batch";
        ASSERT_EQ(run.results.size(), count);
        EXPECT_FALSE(run.stopped);
        ASSERT_TRUE(journal.stored);
        const auto& stored = *journal.stored;
        // Partial, because the first item is refused at each count.
        EXPECT_EQ(stored.status, OperationRecord::Status::partial);
        EXPECT_FALSE(stored.items.front().deletionBegun) << "refused: nothing of it went";
        EXPECT_FALSE(stored.items.back().deletionBegun) << "gone: nothing of it went";
        if (count > 2) {
            EXPECT_TRUE(stored.items[1].deletionBegun);
            EXPECT_EQ(stored.items[1].state, OperationItem::State::permanentlyDeleted);
        }
    }
}

// A stop is heard between two items: the items not reached stay in the
// Trash and are recorded so, and the record reads interrupted.
TEST(TrashDeletionTest, aStopEndsTheRunBetweenTwoItemsAndRecordsTheRestInTheTrash)
{
    // Item 30 would be answered as gone, but the run ends before it, so it too must be recorded as
    // still in the Trash.
    const auto items = namedItems(40, {}, {30});
    testing::SpyJournal journal;
    std::stop_source stop;
    FakeDeleter fake{&journal};
    // The stop comes after the batch has been handed over and just before the hook for item-7. The
    // hook must therefore look at the stop itself; a check between batches would let item-7 go.
    fake.beforeEach = [&](const std::string& name) {
        if (name == "item-7")
            stop.request_stop(); // heard right before item-7 would go
    };
    std::size_t heard = 0;
    const auto run = TrashDeletion::run(
        TrashDeletion::makeRecord(items, "x", now, false), items, asDeleter(fake), journal,
        [] { return now; }, stop.get_token(),
        [&](std::span<const TrashedItemResult> batch) { heard += batch.size(); });
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(fake.deleted.size(), 7u);
    // The fake answers "not recorded" for item-7, yet the run leaves that answer out: an item held
    // back by the stop wasn't reached, and it didn't fail.
    EXPECT_EQ(run.results.size(), 7u) << "only the items reached have answers";
    EXPECT_EQ(heard, 7u);
    ASSERT_TRUE(journal.stored);
    const auto& stored = *journal.stored;
    EXPECT_EQ(stored.status, OperationRecord::Status::interrupted);
    ASSERT_TRUE(stored.failure);
    EXPECT_EQ(stored.failure->code, TrashDeletion::stoppedCode);
    EXPECT_EQ(stored.failure->kind, OperationFailureKind::interrupted);
    EXPECT_TRUE(stored.completedAt);
    for (std::size_t index = 0; index < stored.items.size(); ++index) {
        const auto& entry = stored.items[index];
        EXPECT_EQ(entry.state, index < 7 ? OperationItem::State::permanentlyDeleted
                                         : OperationItem::State::movedToTrash)
            << index;
        // The mark must be off for items from 7 on, even if their batch's intent had been written
        // with it. Otherwise the history would say that deleting them had begun.
        EXPECT_EQ(entry.deletionBegun, index < 7) << index;
        EXPECT_FALSE(entry.failure) << index;
    }
    EXPECT_TRUE(run.finished.problems.empty()) << "what was not reached is no problem";
    // Items 0 to 6 at 10 bytes each.
    EXPECT_EQ(run.finished.deletedBytes, 70);
}

// A batch whose intent could not be written is left alone whole; the next
// batch is tried again.
TEST(TrashDeletionTest, aBatchWhoseIntentCannotBeWrittenIsLeftAlone)
{
    const auto items = namedItems(32); // two items a batch
    testing::SpyJournal journal;
    journal.failing = {2}; // the first batch's intent (the first write is the record)
    FakeDeleter fake{&journal};
    const auto run = TrashDeletion::run(TrashDeletion::makeRecord(items, "x", now, false), items,
                                        asDeleter(fake), journal, [] { return now; });
    // The numbers around this rest on it: 16 batches of two, one of them lost, leave 15 × 2 = 30
    // deleted items.
    ASSERT_EQ(TrashDeletion::batchSize(items.size()), 2u);
    EXPECT_EQ(fake.deleted.size(), 30u);
    EXPECT_TRUE(fake.deletedUnmarked.empty());
    ASSERT_TRUE(journal.stored);
    const auto& stored = *journal.stored;
    EXPECT_EQ(stored.status, OperationRecord::Status::partial);
    // Items 0 and 1 are the batch whose intent failed. Both end as failed and unmarked, and item
    // 2, the first of the next batch, is deleted as usual.
    for (std::size_t index = 0; index < 2; ++index) {
        EXPECT_EQ(stored.items[index].state, OperationItem::State::failed);
        EXPECT_FALSE(stored.items[index].deletionBegun);
    }
    EXPECT_EQ(stored.items[2].state, OperationItem::State::permanentlyDeleted);
    EXPECT_EQ(run.finished.problems.size(), 2u);

    // The first write failing deletes nothing at all.
    testing::SpyJournal refusing;
    // Writes are counted from 1, so this fails the record's own first write. With nothing in the
    // history to tell of the deletion, the deleter must not be called even once.
    refusing.failing = {1};
    FakeDeleter untouched{&refusing};
    const auto none = TrashDeletion::run(TrashDeletion::makeRecord(items, "x", now, false), items,
                                         asDeleter(untouched), refusing, [] { return now; });
    EXPECT_TRUE(none.unrecorded);
    EXPECT_EQ(untouched.calls, 0u);
}

} // namespace
} // namespace korvane::trash_deletion_test
