// A removal that dies part-way, as when Korvane is killed or the machine
// loses power: what the journal kept is enough to repair the record at the
// next start and to put back what had moved.

#include "OperationsTesting.h"
#include "operations/JournalledRun.h"
#include "operations/LaunchRepair.h"
#include "operations/OperationRestorer.h"
#include "store/LocalStore.h"
#include "testing/ChildProcess.h"

#include <csignal>
#include <gtest/gtest.h>

namespace korvane::interrupted_removal_test {
namespace {

using testing::contentsOf;
using State = OperationItem::State;
using Status = OperationRecord::Status;

TEST(InterruptedRemovalTest, aRemovalKilledAfterItsSecondMoveIsRepairedAndPutBack)
{
    testing::TrashHome home;
    const std::string history = home.path("history.sqlite");
    std::vector<OperationItem> items;
    for (const char* name : {"one", "two", "three", "four"}) {
        items.push_back(testing::operationItem(home.write(std::string("Photos/") + name, name)));
    }
    const OperationRecord record = testing::operationRecord(Status::preparing, items);

    const auto child = testing::runInChildProcess([&] {
        auto store = LocalStore::onDisk(history);
        if (!store) {
            return std::string("no history");
        }
        const testing::FakeClock clock;
        JournalledRun run(record, **store, clock);
        int moves = 0;
        JournalledRun::Steps steps;
        steps.move = [&](OperationItem& item) {
            if (++moves == 3) {
                ::kill(::getpid(), SIGKILL); // the second move has been written
            }
            auto moved = home.moveToTrash(item.originalPath);
            if (!moved) {
                item.state = State::failed;
                return JournalledRun::AfterMove::stop;
            }
            item.state = State::movedToTrash;
            item.trashPath = moved->trashPath;
            item.movedIdentity = moved->identity;
            return JournalledRun::AfterMove::goOn;
        };
        steps.close = [](JournalledRun&) { return JournalledRun::Ending{Status::succeeded, {}}; };
        run.perform(steps);
        return std::string("finished");
    });
    ASSERT_EQ(child, std::nullopt) << "the removal was not killed";

    auto store = LocalStore::onDisk(history);
    ASSERT_TRUE(store.has_value());
    const testing::FakeClock launch(Date::fromSecondsSince1970(1'800'000'000));
    const auto repair = repairInterruptedOperations(**store, launch.now(), TrashMover::itemExists);
    ASSERT_TRUE(repair.has_value());
    ASSERT_EQ(repair->repaired.size(), 1u);
    const OperationRecord& repaired = repair->repaired[0];
    EXPECT_EQ(repaired.id, record.id);
    EXPECT_EQ(repaired.status, Status::interrupted);
    EXPECT_EQ(repaired.failure->code, 1);
    std::vector<State> states;
    for (const OperationItem& item : repaired.items) {
        states.push_back(item.state);
    }
    EXPECT_EQ(states, (std::vector{State::movedToTrash, State::movedToTrash, State::notAttempted,
                                   State::notAttempted}));
    EXPECT_TRUE(repaired.canPutBack());

    const OperationRecord restored =
        OperationRestorer{home.trash()}.restore(repaired, launch.now());
    ASSERT_TRUE((*store)->saveOperation(restored));
    EXPECT_EQ(restored.status, Status::restored);
    for (const char* name : {"one", "two", "three", "four"}) {
        EXPECT_EQ(contentsOf(home.path(std::string("Photos/") + name)), name);
    }
    EXPECT_FALSE(TrashMover::itemExists(*repaired.items[0].trashPath));
    EXPECT_EQ((*store)->operations()->value, std::vector{restored});
}

} // namespace
} // namespace korvane::interrupted_removal_test
