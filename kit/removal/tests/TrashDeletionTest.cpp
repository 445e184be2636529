#include "removal/TrashDeletion.h"

#include "testing/EnglishTexts.h"

#include <gtest/gtest.h>

namespace korvane::trash_deletion_test {
namespace {

[[maybe_unused]] const auto* const englishTexts =
    ::testing::AddGlobalTestEnvironment(new korvane::testing::EnglishTexts);

const Date now = Date::fromSecondsSince1970(1'800'000'000);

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

TrashedItemResult result(const TrashedItem& item, TrashedItemOutcome outcome)
{
    return {item, std::move(outcome)};
}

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
    const auto& out = finished.record.items;
    EXPECT_EQ(out[0].state, S::permanentlyDeleted);
    EXPECT_EQ(out[1].state, S::goneFromTrash);
    EXPECT_EQ(out[2].state, S::failed);
    ASSERT_TRUE(out[2].failure);
    EXPECT_EQ(out[2].failure->kind, OperationFailureKind::validationFailed);
    EXPECT_EQ(out[2].failure->code, 40);
    EXPECT_EQ(out[2].failure->domain, "app.korvane.trash");
    ASSERT_TRUE(out[3].failure);
    EXPECT_EQ(out[3].failure->kind, OperationFailureKind::other);
    EXPECT_EQ(out[3].failure->code, 41);
    ASSERT_TRUE(out[4].failure);
    EXPECT_EQ(out[4].failure->localizedDescription, "No result was reported for it.");
    EXPECT_EQ(finished.deletedBytes, 10);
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
    auto measured = item("measured", 10);
    measured.bytesMeasured = true;
    auto guessed = item("guessed", 20);
    auto refused = item("refused", 40);
    const auto record = TrashDeletion::makeRecord({measured, guessed, refused}, "x", now, false);
    const auto exact =
        TrashDeletion::finish(record, {measured, guessed, refused},
                              {result(measured, {TrashedItemOutcome::Deleted{}}),
                               result(guessed, {TrashedItemOutcome::Gone{}}),
                               result(refused, {TrashedItemOutcome::Refused{"no"}})},
                              now);
    EXPECT_EQ(exact.deletedBytes, 10);
    EXPECT_FALSE(exact.deletedBytesEstimated);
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
    untouched.id = Uuid::random();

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
    ASSERT_EQ(changed.operations.size(), 2u) << "a record found is saved even when unchanged";
    EXPECT_EQ(changed.operations[0].items[0].state, OperationItem::State::permanentlyDeleted);
    EXPECT_EQ(changed.operations[0].items[1].state, OperationItem::State::goneFromTrash);
    EXPECT_EQ(changed.operations[0].updatedAt, now);
}

} // namespace
} // namespace korvane::trash_deletion_test
