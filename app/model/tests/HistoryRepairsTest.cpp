/*
 * Checks what is settled in the stored history: outcomes of storage alerts, operations that were
 * cut short, and put backs that stopped halfway. Two stores in memory take the place of the
 * database; they keep what is written and can refuse writes from a chosen call on, so the tests
 * can see both the order of the writes and where a failure leaves things. The clock is passed in
 * as a function, which makes the recorded times exact. Some tests let the probe look at real files
 * in a temporary directory, while the one on put backs replaces its answers with functions.
 */
#include "model/HistoryRepairs.h"

#include "testing/LogCapture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <set>

namespace korvane::app::history_repairs_test {
namespace {

using Status = OperationRecord::Status;
using State = OperationItem::State;

Date at(double seconds)
{
    return Date::fromSecondsSince1970(seconds);
}

// A store of violations in memory that fails its calls from the `failFrom`th
// on (1 is the first call); every call is counted.
class FakeBudgetStore final : public BudgetStore {
public:
    std::vector<BudgetViolation> stored;
    std::vector<std::string> calls;
    int failFrom = 0;

    std::expected<StoreRead<std::vector<BudgetRule>>, DatabaseError> budgets() override
    {
        return StoreRead<std::vector<BudgetRule>>{};
    }
    std::expected<void, DatabaseError> saveBudget(const BudgetRule&) override { return {}; }
    std::expected<void, DatabaseError> deleteBudget(const Uuid&) override { return {}; }
    std::expected<StoreRead<std::vector<BudgetViolation>>, DatabaseError> violations() override
    {
        // A read takes part in the same count as the saves, so `failFrom` can land on it as well.
        if (fails("read")) {
            return std::unexpected(DatabaseError::step("disk I/O error", 10));
        }
        return StoreRead<std::vector<BudgetViolation>>{stored, {}};
    }
    std::expected<void, DatabaseError> saveViolation(const BudgetViolation& violation) override
    {
        if (fails("save " + violation.message)) {
            return std::unexpected(DatabaseError::step("disk I/O error", 10));
        }
        // Saving replaces by id and puts the saved violation first. A violation that is saved
        // again therefore moves to the front of what the next read returns.
        std::erase_if(stored, [&](const BudgetViolation& v) { return v.id == violation.id; });
        stored.insert(stored.begin(), violation);
        return {};
    }

private:
    bool fails(std::string call)
    {
        // The call is noted before it is judged, so the failing call is in `calls` too. With
        // `failFrom` 2 the first call sees a size of 1 and passes, the second sees 2 and fails,
        // and so does each later one. The default 0 turns failing off.
        calls.push_back(std::move(call));
        return failFrom > 0 && static_cast<int>(calls.size()) >= failFrom;
    }
};

// Each violation gets a random id, so two of them are told apart by id even with the same message
// and date.
BudgetViolation violation(std::string message)
{
    BudgetViolation value;
    value.id = Uuid::random();
    value.message = std::move(message);
    value.date = at(100);
    return value;
}

TEST(HistoryRepairsTest, alertOutcomesSaveNewThenResolvedAndReadBackOnlyWhenSomethingChanged)
{
    FakeBudgetStore store;
    const BudgetViolation open = violation("open");
    store.stored = {open};
    double clock = 500;
    // Each reading moves the clock on by a second: the first gives 500, the next 501.
    const auto now = [&] { return at(clock++); };

    BudgetOutcome nothing;
    // An empty outcome succeeds with no list in the result, which tells the caller to keep the one
    // it has. No call reaches the store, not even a read.
    const auto unchanged = HistoryRepairs::recordAlertOutcome(store, nothing, store.stored, now);
    ASSERT_TRUE(unchanged);
    EXPECT_FALSE(*unchanged);
    EXPECT_TRUE(store.calls.empty());

    BudgetOutcome outcome;
    outcome.newViolations = {violation("new")};
    // The random id belongs to no known violation. It comes first to show that it is passed over
    // without a write and without stopping the one after it.
    outcome.resolvedViolationIDs = {Uuid::random(), open.id};
    const auto recorded = HistoryRepairs::recordAlertOutcome(store, outcome, {open}, now);
    // Two layers are tested: the outer one says that no call failed, the inner one that something
    // changed and a fresh list was read.
    ASSERT_TRUE(recorded && *recorded);
    EXPECT_EQ(store.calls, (std::vector<std::string>{"save new", "save open", "read"}));
    // The store began with "open", then held "new" and "open", and saving "open" again brought it
    // to the front instead of adding a third entry.
    ASSERT_EQ((*recorded)->size(), 2u);
    EXPECT_EQ((*recorded)->front().message, "open");
    // 500 is the clock's first reading, so neither the unchanged outcome nor the new violation
    // used the clock before.
    EXPECT_EQ((*recorded)->front().resolvedAt, at(500));
}

TEST(HistoryRepairsTest, theFirstFailedAlertWriteEndsTheBlock)
{
    const BudgetViolation open = violation("open");
    BudgetOutcome outcome;
    outcome.newViolations = {violation("a"), violation("b")};
    outcome.resolvedViolationIDs = {open.id};
    const auto now = [] { return at(1); };
    // The whole block is four calls: save "a", save "b", save "open" as resolved, read. Failing at
    // each in turn covers every place to stop, the final read included.
    for (const int failFrom : {1, 2, 3, 4}) {
        FakeBudgetStore store;
        store.failFrom = failFrom;
        const auto recorded = HistoryRepairs::recordAlertOutcome(store, outcome, {open}, now);
        EXPECT_FALSE(recorded) << failFrom;
        // As many calls as the number of the failing one means that nothing was tried after it.
        EXPECT_EQ(static_cast<int>(store.calls.size()), failFrom);
    }
}

// Holds `stored`, remembers the writes and fails them from the `failFrom`th
// on; a record of `running` is held by a removal that still runs.
class FakeJournal final : public OperationStore {
public:
    std::vector<OperationRecord> stored;
    std::vector<OperationRecord> saved;
    std::set<Uuid> running;
    int failFrom = 0;
    int calls = 0;

    std::expected<void, DatabaseError> saveOperation(const OperationRecord& record) override
    {
        // `calls` counts only while `failFrom` is set, because the first condition ends the test
        // otherwise; it stays 0 in the tests that let the writes pass. A refused record doesn't
        // reach `saved`.
        if (failFrom > 0 && ++calls >= failFrom) {
            return std::unexpected(DatabaseError::step("database is locked", 5));
        }
        saved.push_back(record);
        return {};
    }
    std::expected<StoreRead<std::vector<OperationRecord>>, DatabaseError> operations() override
    {
        return StoreRead<std::vector<OperationRecord>>{stored, {}};
    }
    std::expected<void, DatabaseError> deleteOperation(const Uuid&) override { return {}; }
    std::expected<bool, DatabaseError> updateOperation(const OperationRecord&) override
    {
        // Keeps no trace of the call, so the tests see writes only through `saveOperation`.
        return false;
    }
    std::optional<OperationHold> holdStopped(const Uuid& id) override
    {
        // No hold means that the removal still runs. An empty hold is enough for the others, as
        // the tests need only its presence.
        return running.contains(id) ? std::nullopt : std::optional(OperationHold{});
    }
};

// The item starts as `pending`, so any other state in a result was found by the reconciliation.
// Without a `trash` path it has no known place in the Trash.
OperationItem item(const std::string& original, std::optional<std::string> trash)
{
    OperationItem value;
    value.id = Uuid::random();
    value.originalPath = original;
    value.trashPath = std::move(trash);
    value.state = State::pending;
    return value;
}

OperationRecord record(Status status, std::vector<OperationItem> items)
{
    return OperationRecord::begin(Uuid::random(), OperationRecord::Kind::fileRemoval,
                                  RemovalMethod::trash, "Example", std::nullopt, std::nullopt,
                                  at(10), status, std::move(items), std::nullopt, {}, false);
}

TEST(HistoryRepairsTest, onlyRecordsInProgressAreSettledSavedAndLogged)
{
    korvane::testing::TempDir dir;
    // moved: gone from its place and found in the Trash; untouched: still at
    // its place; the finished record is passed through as it is.
    const std::string movedFrom = (dir.path() / "moved").string();
    // Only the Trash copy is written to disk. `movedFrom` is a path where no file was made, and
    // this pair, gone there and present here, is what marks the item as moved.
    const std::string movedTo = dir.writeFile("Trash/files/moved", "x").string();
    const std::string untouched = dir.writeFile("untouched", "y").string();
    const OperationRecord committing = record(Status::committing, {item(movedFrom, movedTo)});
    const OperationRecord finished = record(Status::succeeded, {item(untouched, std::nullopt)});
    const OperationRecord preparing = record(Status::preparing, {item(untouched, std::nullopt)});

    FakeJournal journal;
    journal.stored = {committing, finished, preparing};
    korvane::testing::LogCapture log;
    // The clock stands still at 900, so the completion time can be compared exactly.
    const auto result = HistoryRepairs::reconcileInterruptedOperations(
        journal, journal.stored, [] { return at(900); },
        InterruptionProbe::live(nullptr)); // the disk, not the user's Trash
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 3u);
    EXPECT_EQ((*result)[0].status, Status::interrupted);
    // The state comes from the disk: the record itself still said `pending`.
    EXPECT_EQ((*result)[0].items[0].state, State::movedToTrash);
    ASSERT_TRUE((*result)[0].failure);
    EXPECT_EQ((*result)[0].failure->kind, OperationFailureKind::interrupted);
    EXPECT_EQ((*result)[0].completedAt, at(900));
    // Compared as a whole, so no field of a finished record may change, although its file is still
    // at its place and its item is `pending`.
    EXPECT_EQ((*result)[1], finished);
    EXPECT_EQ((*result)[2].status, Status::interrupted);
    // The file never left its place, so its removal counts as not attempted.
    EXPECT_EQ((*result)[2].items[0].state, State::notAttempted);
    ASSERT_EQ(journal.saved.size(), 2u);
    // What is saved must equal what is returned, otherwise the history shown now and the one read
    // at the next start would differ.
    EXPECT_EQ(journal.saved[0], (*result)[0]);
    EXPECT_EQ(journal.saved[1], (*result)[2]);
    int logged = 0;
    for (const std::string& line : log.lines()) {
        // Each comparison adds 0 or 1 to the count. One line for each of the two interrupted
        // records makes 2; the first is matched by its whole sentence, the second by its id alone.
        logged += line.find("Operation " + committing.id.text() +
                            " was interrupted and has been reconciled") != std::string::npos;
        logged += line.find(preparing.id.text()) != std::string::npos;
    }
    EXPECT_EQ(logged, 2);
}

// A put back records nothing in progress: what one that stopped left at
// the former places of the items still in the Trash is settled at every
// start, with no record in progress too, for operations and receipts alike
// (the receipts' "~" the home); records are not written for it.
TEST(HistoryRepairsTest, stoppedPutBacksAreSettledWithNoRecordInProgress)
{
    std::vector<std::pair<std::string, std::string>> asked;
    // The probe takes every path as existing, and the function set next only notes the places it
    // is given. No file under the made-up home is touched.
    InterruptionProbe probe = InterruptionProbe::locating([](const std::string&) { return true; });
    probe.removeStoppedPutBackPlaceholders = [&](std::span<const TrashMover::PutBackPlace> places) {
        for (const TrashMover::PutBackPlace& place : places) {
            asked.emplace_back(place.trashPath, place.originalPath);
        }
    };
    OperationItem inTrash = item("/home/ann/Data/app", "/home/ann/.local/share/Trash/files/app");
    inTrash.state = State::movedToTrash;
    OperationItem back = item("/home/ann/Data/old", "/home/ann/.local/share/Trash/files/old");
    // An item already restored has no put back left to settle, so its places must not be asked
    // for.
    back.state = State::restored;
    FakeJournal journal;
    journal.stored = {record(Status::succeeded, {inTrash, back})};
    const auto result = HistoryRepairs::reconcileInterruptedOperations(
        journal, journal.stored, [] { return at(900); }, probe);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, journal.stored);
    EXPECT_TRUE(journal.saved.empty());

    CleanupReceipt receipt;
    // Only the first path qualifies. The second has no place in the Trash to put back from, and
    // the third was restored.
    receipt.paths = {ReceiptPath{"~/.cache/Quokka Paint", "~/.local/share/Trash/files/Quokka Paint",
                                 4'096, ReceiptPath::Outcome::movedToTrash},
                     ReceiptPath{"~/.cache/gone", std::nullopt, 4'096,
                                 ReceiptPath::Outcome::movedToTrash},
                     ReceiptPath{"~/.cache/back", "~/.local/share/Trash/files/back", 4'096,
                                 ReceiptPath::Outcome::restored}};
    // The home in the context replaces "~": "~/.cache/Quokka Paint" has to reach the probe as
    // "/home/ann/.cache/Quokka Paint", in both places of the pair.
    HistoryRepairs::settleStoppedReceiptPutBacks({receipt}, PathContext{"/home/ann", std::nullopt, "/"},
                                                 probe);
    // One list collects both calls, so the operation's item comes before the receipt's. Each pair
    // is the place in the Trash, then the former place.
    EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::string>>{
                         {"/home/ann/.local/share/Trash/files/app", "/home/ann/Data/app"},
                         {"/home/ann/.local/share/Trash/files/Quokka Paint",
                          "/home/ann/.cache/Quokka Paint"}}));
}

TEST(HistoryRepairsTest, aFailedSaveEndsTheReconciliationWithItsErrorAndTheOthersStaySaved)
{
    korvane::testing::TempDir dir;
    const std::string path = (dir.path() / "gone").string();
    FakeJournal journal;
    // The first save passes and each later one is refused. All three records are in progress, each
    // with another status, so each one needs a write.
    journal.failFrom = 2;
    journal.stored = {record(Status::committing, {item(path, std::nullopt)}),
                      record(Status::rollingBack, {item(path, std::nullopt)}),
                      record(Status::preparing, {item(path, std::nullopt)})};
    const auto result = HistoryRepairs::reconcileInterruptedOperations(
        journal, journal.stored, [] { return at(900); }, InterruptionProbe::live(nullptr));
    ASSERT_FALSE(result);
    // The store's own message reaches the caller unchanged.
    EXPECT_EQ(result.error().message, "database is locked");
    EXPECT_EQ(journal.saved.size(), 1u);
    // One save was kept and three were tried: call 1 passed, calls 2 and 3 were refused. The first
    // refusal decides the result, yet one more save is tried after it.
    EXPECT_EQ(journal.calls, 3);
}

// A record whose removal still runs in another copy of the program is left as
// it was read, and nothing is written for it.
TEST(HistoryRepairsTest, aRecordOfARemovalStillRunningIsLeftAsItIs)
{
    korvane::testing::TempDir dir;
    const std::string untouched = dir.writeFile("untouched", "y").string();
    FakeJournal journal;
    // Both records have the same status and the same file. They differ in their ids, so only the
    // refused hold can make the results differ.
    const OperationRecord running = record(Status::committing, {item(untouched, std::nullopt)});
    const OperationRecord stopped = record(Status::committing, {item(untouched, std::nullopt)});
    journal.stored = {running, stopped};
    journal.running = {running.id};
    const auto result = HistoryRepairs::reconcileInterruptedOperations(
        journal, journal.stored, [] { return at(900); }, InterruptionProbe::live(nullptr));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 2u);
    EXPECT_EQ((*result)[0], running);
    EXPECT_EQ((*result)[1].status, Status::interrupted);
    // A write for the running record could overwrite what its own removal is still recording, so
    // the stopped one has to be the only one saved.
    ASSERT_EQ(journal.saved.size(), 1u);
    EXPECT_EQ(journal.saved[0].id, stopped.id);
}

} // namespace
} // namespace korvane::app::history_repairs_test
