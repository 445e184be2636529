#include "operations/JournalledRun.h"

#include "OperationsTesting.h"
#include "testing/LogCapture.h"

#include <gtest/gtest.h>

namespace korvane::journalled_run_test {
namespace {

using testing::operationItem;
using testing::operationRecord;
using testing::SpyJournal;
using State = OperationItem::State;
using Status = OperationRecord::Status;
using Kind = OperationFailureKind;
using AfterMove = JournalledRun::AfterMove;

// A clock one second later at every reading, so each write's date shows.
class TickingClock final : public Clock {
public:
    Date now() const override { return m_next = m_next.addingSeconds(1); }

private:
    mutable Date m_next = Date::fromSecondsSince1970(1'000);
};

OperationFailure ownFailure(std::int64_t code)
{
    return OperationFailure{Kind::journalUnavailable, "app.korvane.Korvane.Operation", code,
                            "Failure " + std::to_string(code), std::nullopt};
}

// A removal of three items whose steps log themselves beside the journal's
// writes; an item whose path ends in "refused" fails to move.
class JournalledRunTest : public ::testing::Test {
protected:
    OperationRecord threeItems() const
    {
        return operationRecord(Status::preparing,
                               {operationItem("/data/one"), operationItem("/data/two refused"),
                                operationItem("/data/three")});
    }

    JournalledRun::Steps steps()
    {
        JournalledRun::Steps steps;
        steps.unrecorded = ownFailure(40);
        steps.uncommitted = ownFailure(44);
        steps.check = [this](const OperationRecord& record) -> std::optional<OperationFailure> {
            m_journal.events.push_back("check " + std::string(rawValue(record.status)));
            return m_refusal;
        };
        steps.move = [this](OperationItem& item) {
            m_journal.events.push_back("move " + item.originalPath);
            if (item.originalPath.ends_with("refused")) {
                item.state = State::failed;
                item.failure = ownFailure(46);
                return m_stopAtFailure ? AfterMove::stop : AfterMove::goOn;
            }
            item.state = State::movedToTrash;
            item.trashPath = "/trash" + item.originalPath;
            return AfterMove::goOn;
        };
        steps.close = [this](JournalledRun& run) {
            m_journal.events.push_back(run.persistenceFailure() ? "close after a failed write"
                                                                : "close");
            return JournalledRun::Ending{Status::partial, ownFailure(45)};
        };
        return steps;
    }

    std::vector<State> statesOf(const OperationRecord& record) const
    {
        std::vector<State> states;
        for (const auto& item : record.items) {
            states.push_back(item.state);
        }
        return states;
    }

    SpyJournal m_journal;
    TickingClock m_clock;
    std::optional<OperationFailure> m_refusal;
    bool m_stopAtFailure = false;
};

TEST_F(JournalledRunTest, aRemovalWritesBeforeCheckingBeforeMovingAfterEveryItemAndAtTheEnd)
{
    JournalledRun run(threeItems(), m_journal, m_clock);
    run.perform(steps());

    EXPECT_EQ(m_journal.events,
              (std::vector<std::string>{
                  "write preparing", "check preparing", "write committing", "move /data/one",
                  "write committing", "move /data/two refused", "write committing",
                  "move /data/three", "write committing", "close", "write partial"}));
    // Each write carries the item just moved.
    EXPECT_EQ(statesOf(m_journal.written[2]),
              (std::vector{State::movedToTrash, State::pending, State::pending}));
    EXPECT_EQ(statesOf(m_journal.written[3]),
              (std::vector{State::movedToTrash, State::failed, State::pending}));
    EXPECT_EQ(m_journal.stored, run.record());
    EXPECT_EQ(run.record().failure, ownFailure(45));
    EXPECT_TRUE(run.record().completedAt.has_value());
    EXPECT_EQ(run.persistenceFailure(), std::nullopt);
}

TEST_F(JournalledRunTest, whereAFailedWriteOrARefusalStopsTheRemoval)
{
    struct Case {
        const char* name;
        std::set<int> failing;
        bool failAll;
        bool refuse;
        bool stopAtFailure;
        std::vector<std::string> events;
        Status status;
        std::int64_t failureCode;
        std::vector<State> states;
        bool recorded;
    };
    const auto notAttempted =
        std::vector{State::notAttempted, State::notAttempted, State::notAttempted};
    const Case cases[] = {
        {"the journal refuses every write: nothing is checked or moved",
         {},
         true,
         false,
         false,
         {"write preparing failed", "write failed failed", "write failed failed"},
         Status::failed,
         40,
         notAttempted,
         false},
        {"only the first write fails",
         {1},
         false,
         false,
         false,
         {"write preparing failed", "write failed"},
         Status::failed,
         40,
         notAttempted,
         true},
        {"the request is refused",
         {},
         false,
         true,
         false,
         {"write preparing", "check preparing", "write failed"},
         Status::failed,
         41,
         notAttempted,
         true},
        {"committing cannot be written",
         {2},
         false,
         false,
         false,
         {"write preparing", "check preparing", "write committing failed", "write failed"},
         Status::failed,
         44,
         notAttempted,
         true},
        {"the write after the first move fails",
         {3},
         false,
         false,
         false,
         {"write preparing", "check preparing", "write committing", "move /data/one",
          "write committing failed", "close after a failed write", "write partial"},
         Status::partial,
         45,
         {State::movedToTrash, State::notAttempted, State::notAttempted},
         true},
        {"a move asks to stop",
         {},
         false,
         false,
         true,
         {"write preparing", "check preparing", "write committing", "move /data/one",
          "write committing", "move /data/two refused", "write committing", "close",
          "write partial"},
         Status::partial,
         45,
         {State::movedToTrash, State::failed, State::notAttempted},
         true},
        {"the first final write fails, the second succeeds",
         {6},
         false,
         false,
         false,
         {"write preparing", "check preparing", "write committing", "move /data/one",
          "write committing", "move /data/two refused", "write committing", "move /data/three",
          "write committing", "close", "write partial failed", "write partial"},
         Status::partial,
         45,
         {State::movedToTrash, State::failed, State::movedToTrash},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_journal = SpyJournal{};
        m_journal.failing = c.failing;
        m_journal.failAll = c.failAll;
        m_refusal = c.refuse ? std::optional(ownFailure(41)) : std::nullopt;
        m_stopAtFailure = c.stopAtFailure;

        JournalledRun run(threeItems(), m_journal, m_clock);
        run.perform(steps());
        EXPECT_EQ(m_journal.events, c.events);
        EXPECT_EQ(run.record().status, c.status);
        EXPECT_EQ(run.record().failure->code, c.failureCode);
        EXPECT_EQ(statesOf(run.record()), c.states);
        EXPECT_EQ(run.persistenceFailure().has_value(), !c.recorded);
        if (c.recorded) {
            EXPECT_EQ(m_journal.stored, run.record()); // the store holds the whole outcome
        }
    }
}

TEST_F(JournalledRunTest, aFailedWriteIsReportedWithTheStoreErrorAndClearedByTheNextOne)
{
    m_journal.failing = {1};
    JournalledRun run(threeItems(), m_journal, m_clock);

    EXPECT_FALSE(run.persist());
    const Date firstAttempt = run.record().updatedAt;
    EXPECT_EQ(m_journal.written[0].updatedAt, firstAttempt);
    EXPECT_EQ(run.persistenceFailure(),
              (OperationFailure{Kind::journalUnavailable, "SQLite", 10,
                                "Korvane couldn't save this operation to its history: Database "
                                "write failed: disk I/O error",
                                "The list of affected items is shown here; note it before "
                                "closing this window."}));

    EXPECT_TRUE(run.persist());
    EXPECT_GT(run.record().updatedAt, firstAttempt);
    EXPECT_EQ(run.persistenceFailure(), std::nullopt);
}

TEST_F(JournalledRunTest, finishingSettlesPendingItemsAndReplacesTheFailure)
{
    OperationRecord record = operationRecord(
        Status::committing, {operationItem("/a"), operationItem("/b"), operationItem("/c")});
    record.items[1].state = State::movedToTrash;
    record.items[2].state = State::failed;
    record.failure = ownFailure(45);
    JournalledRun run(record, m_journal, m_clock);

    run.finish(Status::partial, std::nullopt);
    EXPECT_EQ(statesOf(run.record()),
              (std::vector{State::notAttempted, State::movedToTrash, State::failed}));
    EXPECT_EQ(run.record().failure, std::nullopt);
    EXPECT_EQ(run.record().status, Status::partial);
    EXPECT_EQ(m_journal.stored, run.record());
}

TEST_F(JournalledRunTest, aCancelledUninstallIsFinishedAndLogged)
{
    testing::LogCapture log;
    OperationRecord record =
        operationRecord(Status::preparing, {operationItem("/Applications/Example.app")},
                        OperationRecord::Kind::appUninstall);
    record.items[0].role = OperationItem::Role::applicationBundle;
    m_journal.failAll = true;
    JournalledRun run(record, m_journal, m_clock);

    run.finishCancelledBeforeMoving();
    EXPECT_EQ(run.record().status, Status::cancelled);
    EXPECT_EQ(statesOf(run.record()), std::vector{State::notAttempted});
    EXPECT_TRUE(run.record().completedAt.has_value());
    EXPECT_EQ(
        run.record().failure,
        (OperationFailure{Kind::cancelled, "app.korvane.Korvane.Operation", 8,
                          "The uninstall was cancelled before anything moved.", std::nullopt}));
    EXPECT_EQ(m_journal.written.size(), 2u); // the final write, tried twice
    const std::string id = record.id.text();
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "error [uninstall] Uninstall " + id +
                      " finished: status=cancelled, moved=0, items=1, recorded=false",
                  "error [uninstall] Uninstall " + id +
                      " reason: kind=cancelled, domain=app.korvane.Korvane.Operation, code=8"}));
}

TEST_F(JournalledRunTest, theUninstallLogKeepsPathsPrivate)
{
    testing::LogCapture log;
    OperationRecord record = operationRecord(Status::succeeded,
                                             {operationItem("/Applications/Secret.app"),
                                              operationItem("/home/ann/Library/Caches/secret")},
                                             OperationRecord::Kind::appUninstall);
    record.items[0].state = State::movedToTrash;
    record.items[1].state = State::failed;
    record.items[1].failure =
        OperationFailure{Kind::permissionDenied, "POSIX", 13, "Denied.", std::nullopt};
    JournalledRun::logUninstallOutcome(record, std::nullopt);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "info [uninstall] Uninstall " + record.id.text() +
                      " finished: status=succeeded, moved=1, items=2, recorded=true",
                  "error [uninstall] Uninstall item state=failed, kind=permissionDenied, code=13, "
                  "path=<private>"}));
}

} // namespace
} // namespace korvane::journalled_run_test
