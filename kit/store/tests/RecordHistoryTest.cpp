#include "StoreTesting.h"
#include "store/LocalStore.h"
#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace korvane::record_history_test {
namespace {

using namespace korvane::testing;

template <class T> std::vector<Uuid> idsOf(const std::vector<T>& records)
{
    std::vector<Uuid> ids;
    for (const auto& record : records) {
        ids.push_back(record.id);
    }
    return ids;
}

TEST(RecordHistoryTest, receiptsComeNewestFirstAndMoveWithTheirDate)
{
    auto store = memoryStore();
    must(store->saveReceipt(makeReceipt(1, day(10))));
    must(store->saveReceipt(makeReceipt(2, day(30))));
    must(store->saveReceipt(makeReceipt(3, day(20))));
    EXPECT_EQ(idsOf(must(store->receipts()).value),
              (std::vector{uuidNumber(2), uuidNumber(3), uuidNumber(1)}));

    // Saving an existing receipt replaces its whole row, date included.
    CleanupReceipt moved = makeReceipt(1, day(40));
    moved.status = CleanupReceipt::Status::verified;
    must(store->saveReceipt(moved));
    const auto receipts = must(store->receipts()).value;
    ASSERT_EQ(receipts.size(), 3u);
    EXPECT_EQ(receipts.front(), moved);

    must(store->deleteReceipt(uuidNumber(3)));
    must(store->deleteReceipt(uuidNumber(99))); // not stored: nothing happens
    EXPECT_EQ(idsOf(must(store->receipts()).value), (std::vector{uuidNumber(1), uuidNumber(2)}));
}

TEST(RecordHistoryTest, deletingAllReceiptsTouchesNoOtherTable)
{
    auto store = memoryStore();
    must(store->saveReceipt(makeReceipt(1, day(10))));
    must(store->saveReceipt(makeReceipt(2, day(11))));
    must(store->saveOperation(makeOperation(3, day(10))));
    must(store->saveWatch(makeWatch(4, day(10))));
    must(store->deleteAllReceipts());
    EXPECT_TRUE(must(store->receipts()).value.empty());
    EXPECT_EQ(must(store->rowCount(HistoryTable::operations)), 1);
    EXPECT_EQ(must(store->rowCount(HistoryTable::watches)), 1);
}

TEST(RecordHistoryTest, operationsAreOrderedByWhenTheyWereRequestedAndUpdatedInPlace)
{
    auto store = memoryStore();
    OperationRecord early = makeOperation(1, day(10), OperationRecord::Status::committing);
    early.updatedAt = day(50);
    early.completedAt = day(50);
    must(store->saveOperation(early));
    must(store->saveOperation(makeOperation(2, day(20))));
    EXPECT_EQ(idsOf(must(store->operations()).value), (std::vector{uuidNumber(2), uuidNumber(1)}));

    // The journal writes the same record again as it goes: one row, the last state.
    early.status = OperationRecord::Status::succeeded;
    must(store->saveOperation(early));
    const auto records = must(store->operations()).value;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1], early);

    must(store->deleteOperation(uuidNumber(2)));
    EXPECT_EQ(must(store->operations()).value, std::vector{early});
}

// An update changes a stored record and nothing else: the later state of a
// record deleted meanwhile (one, or all of them) is dropped, not stored anew.
TEST(RecordHistoryTest, anUpdateChangesOnlyARecordStillStored)
{
    auto store = memoryStore();
    must(store->saveReceipt(makeReceipt(1, day(10))));
    must(store->saveReceipt(makeReceipt(2, day(11))));
    must(store->saveOperation(makeOperation(3, day(10))));

    CleanupReceipt verified = makeReceipt(1, day(12));
    verified.status = CleanupReceipt::Status::verified;
    EXPECT_TRUE(must(store->updateReceipt(verified)));
    OperationRecord restored = makeOperation(3, day(9), OperationRecord::Status::restored);
    EXPECT_TRUE(must(store->updateOperation(restored)));
    EXPECT_EQ(must(store->receipts()).value, (std::vector{verified, makeReceipt(2, day(11))}));
    EXPECT_EQ(must(store->operations()).value, std::vector{restored});

    must(store->deleteReceipt(uuidNumber(2)));
    EXPECT_FALSE(must(store->updateReceipt(makeReceipt(2, day(13)))));
    must(store->deleteAllReceipts());
    EXPECT_FALSE(must(store->updateReceipt(verified)));
    must(store->deleteOperation(uuidNumber(3)));
    EXPECT_FALSE(must(store->updateOperation(restored)));
    EXPECT_FALSE(must(store->updateReceipt(makeReceipt(4, day(14))))); // never saved
    EXPECT_EQ(must(store->rowCount(HistoryTable::receipts)), 0);
    EXPECT_EQ(must(store->rowCount(HistoryTable::operations)), 0);
}

TEST(RecordHistoryTest, alertsAndWatchesComeOldestCreatedFirstWithTiesInReadOrder)
{
    auto store = memoryStore();
    // Saved in an order unlike their creation dates; 2 and 4 share a date.
    for (auto [number, created] : {std::pair{1, 30.0}, {2, 10.0}, {3, 20.0}, {4, 10.0}}) {
        must(store->saveBudget(makeBudget(static_cast<std::uint8_t>(number), day(created))));
        must(store->saveWatch(makeWatch(static_cast<std::uint8_t>(number), day(created))));
    }
    const auto budgets = idsOf(must(store->budgets()).value);
    const auto watches = idsOf(must(store->watches()).value);
    ASSERT_EQ(budgets.size(), 4u);
    EXPECT_EQ(budgets[2], uuidNumber(3));
    EXPECT_EQ(budgets[3], uuidNumber(1));
    // The two of day 10 both appear, first.
    EXPECT_EQ((std::set{budgets[0], budgets[1]}), (std::set{uuidNumber(2), uuidNumber(4)}));
    EXPECT_EQ(watches, budgets); // both read in the same row order

    must(store->deleteWatch(uuidNumber(3)));
    EXPECT_EQ(must(store->watches()).value.size(), 3u);
}

TEST(RecordHistoryTest, deletingAnAlertTakesItsViolationsAndNoOthers)
{
    auto store = memoryStore();
    must(store->saveBudget(makeBudget(1, day(1))));
    must(store->saveBudget(makeBudget(2, day(1))));
    must(store->saveViolation(makeViolation(11, 1, day(10))));
    must(store->saveViolation(makeViolation(12, 2, day(30))));
    must(store->saveViolation(makeViolation(13, 1, day(20))));
    EXPECT_EQ(idsOf(must(store->violations()).value),
              (std::vector{uuidNumber(12), uuidNumber(13), uuidNumber(11)}));

    must(store->deleteBudget(uuidNumber(1)));
    EXPECT_EQ(idsOf(must(store->budgets()).value), std::vector{uuidNumber(2)});
    EXPECT_EQ(idsOf(must(store->violations()).value), std::vector{uuidNumber(12)});
}

TEST(RecordHistoryTest, recoverySessionIsASingleSlot)
{
    auto store = memoryStore();
    EXPECT_EQ(must(store->pendingRecoverySession()).value, std::nullopt);
    must(store->saveRecoverySession(makeSession(1)));
    must(store->saveRecoverySession(makeSession(2)));
    EXPECT_EQ(must(store->rowCount(HistoryTable::recoverySessions)), 1);
    EXPECT_EQ(must(store->pendingRecoverySession()).value, makeSession(2));
    must(store->clearRecoverySession());
    EXPECT_EQ(must(store->pendingRecoverySession()).value, std::nullopt);
}

TEST(RecordHistoryTest, anUnreadableRecordIsReportedAndTheOthersStillRead)
{
    TempDir temp;
    const std::string path = (temp / "history.sqlite").string();
    auto store = must(LocalStore::onDisk(path));
    must(store->saveReceipt(makeReceipt(1, day(10))));
    must(store->saveReceipt(makeReceipt(2, day(20))));
    must(store->saveReceipt(makeReceipt(3, day(30))));
    must(store->saveOperation(makeOperation(4, day(10))));
    must(store->saveRecoverySession(makeSession(5)));

    SQLiteDatabase raw = rawConnection(path);
    // A required key gone, an empty document, a record of another form.
    must(raw.run("UPDATE receipts SET json = json_remove(json, '$.ruleID') WHERE id = ?",
                 {SQLValue::text(uuidNumber(2).text())}));
    must(raw.run("UPDATE operations SET json = '' WHERE id = ?",
                 {SQLValue::text(uuidNumber(4).text())}));
    must(raw.run("UPDATE recovery_sessions SET json = '{}'"));

    const auto receipts = must(store->receipts());
    EXPECT_EQ(idsOf(receipts.value), (std::vector{uuidNumber(3), uuidNumber(1)}));
    ASSERT_EQ(receipts.unreadable.size(), 1u);
    EXPECT_EQ(receipts.unreadable[0].table, HistoryTable::receipts);
    EXPECT_EQ(receipts.unreadable[0].key, uuidNumber(2).text());
    EXPECT_EQ(receipts.unreadable[0].error.kind, DecodingError::Kind::keyNotFound);

    const auto operations = must(store->operations());
    EXPECT_TRUE(operations.value.empty());
    ASSERT_EQ(operations.unreadable.size(), 1u);
    EXPECT_EQ(operations.unreadable[0].error.kind, DecodingError::Kind::dataCorrupted);

    const auto session = must(store->pendingRecoverySession());
    EXPECT_EQ(session.value, std::nullopt);
    EXPECT_EQ(session.unreadable.size(), 1u);

    // Later saves are not blocked by the bad rows.
    must(store->saveReceipt(makeReceipt(6, day(40))));
    EXPECT_EQ(must(store->receipts()).value.size(), 3u);
}

// A record saved in progress belongs to the process saving it until a save
// finishes it: another process's repair gets no hold of it meanwhile, and
// gets one once it is finished, or once its process is gone without
// finishing it. A history in memory keeps the same rule in its process.
// A recipe whose id was given up for a Linux one: what an earlier release
// stored under the old id (a measurement, a receipt, an alert, a watch, a
// recovery session) reads under the current id, so its sizes, clean-ups and
// alerts still belong to the recipe; other ids read as stored.
TEST(RecordHistoryTest, recordsOfAGivenUpRecipeIdReadUnderItsCurrentId)
{
    auto store = memoryStore();
    StorageSnapshot snapshot = makeSnapshot(day(19'000), 1);
    RuleMeasurement caches = snapshot.measurements.at("rule.0");
    caches.ruleID = "macos.app-caches";
    snapshot.measurements.emplace(caches.ruleID, caches);
    must(store->saveSnapshot(snapshot));
    CleanupReceipt receipt = makeReceipt(1, day(10));
    receipt.ruleID = "macos.app-caches";
    must(store->saveReceipt(receipt));
    BudgetRule budget = makeBudget(2, day(10));
    budget.target = BudgetRule::Target::rule("library.app-containers");
    must(store->saveBudget(budget));
    RegrowthWatch watch = makeWatch(3, day(10));
    watch.ruleID = "macos.user-logs";
    must(store->saveWatch(watch));
    RecoverySession session = makeSession(4);
    session.ruleID = "macos.swap";
    must(store->saveRecoverySession(session));

    const auto snapshots = must(store->snapshots(std::nullopt)).value;
    ASSERT_EQ(snapshots.size(), 1u);
    std::vector<std::string> ids;
    for (const auto& [id, measurement] : snapshots[0].measurements) {
        ids.emplace_back(id);
        EXPECT_EQ(std::string(measurement.ruleID), std::string(id));
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"apps.caches", "rule.0"}));
    EXPECT_EQ(must(store->receipts()).value.at(0).ruleID, "apps.caches");
    EXPECT_EQ(must(store->budgets()).value.at(0).target, BudgetRule::Target::rule("apps.containers"));
    EXPECT_EQ(must(store->watches()).value.at(0).ruleID, "apps.logs");
    const auto pending = must(store->pendingRecoverySession()).value;
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->ruleID, "system.swap");
}

TEST(RecordHistoryTest, aRecordInProgressIsHeldForItsProcessUntilFinished)
{
    using Status = OperationRecord::Status;
    TempDir dir;
    const std::string path = (dir.path() / "history.sqlite").string();
    auto store = must(LocalStore::onDisk(path));
    const auto otherProcessHolds = [&](std::uint8_t number) {
        return runInChildProcess([&] {
                   auto other = LocalStore::onDisk(path);
                   return std::string(other && (*other)->holdStopped(uuidNumber(number)) ? "held"
                                                                                         : "left");
               })
            .value_or("died");
    };

    must(store->saveOperation(makeOperation(1, day(10), Status::preparing)));
    must(store->saveOperation(makeOperation(1, day(10), Status::committing)));
    EXPECT_EQ(otherProcessHolds(1), "left");
    EXPECT_FALSE(store->holdStopped(uuidNumber(1))) << "this process's own removal";
    must(store->saveOperation(makeOperation(1, day(10), Status::succeeded)));
    EXPECT_EQ(otherProcessHolds(1), "held");

    // Saved in progress by a process that then ended without finishing it.
    EXPECT_EQ(runInChildProcess([&] {
                  auto other = LocalStore::onDisk(path);
                  return std::string(
                      other && (*other)->saveOperation(makeOperation(2, day(11), Status::committing))
                          ? "saved"
                          : "not saved");
              }),
              "saved");
    {
        auto hold = store->holdStopped(uuidNumber(2));
        ASSERT_TRUE(hold);
        EXPECT_EQ(otherProcessHolds(2), "left") << "one repair at a time";
    }
    EXPECT_EQ(otherProcessHolds(2), "held");
    // The holds live beside the history, private to the user.
    struct stat folder {};
    ASSERT_EQ(::stat((dir.path() / "running").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    auto memory = memoryStore();
    must(memory->saveOperation(makeOperation(3, day(12), Status::rollingBack)));
    EXPECT_FALSE(memory->holdStopped(uuidNumber(3)));
    must(memory->saveOperation(makeOperation(3, day(12), Status::rolledBack)));
    EXPECT_TRUE(memory->holdStopped(uuidNumber(3)));
}

} // namespace
} // namespace korvane::record_history_test
