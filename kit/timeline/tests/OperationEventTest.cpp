/*
 * Checks how operationEvent turns the record of a clean-up into a StorageEvent. The item and
 * record helpers build the input, the tests vary kind, status, item states and removal method, and
 * the resulting event is compared field by field. The expected size change depends on the outcome
 * and on where the items ended up, not simply on the sum of the items' bytes. The tests share no
 * changing state, so their order does not matter.
 */
#include "timeline/OperationEvent.h"

#include "testing/HistoryBuilders.h"

#include <gtest/gtest.h>

namespace korvane::operation_event_test {
namespace {

using namespace korvane::testing;
using Kind = OperationRecord::Kind;
using Status = OperationRecord::Status;
using State = OperationItem::State;

// State and size are the inputs the tests vary. The path is the same for every item, so items
// cannot be told apart by it.
OperationItem item(State state, std::int64_t bytes)
{
    OperationItem value;
    value.state = state;
    value.allocatedBytes = bytes;
    value.originalPath = "/home/u/file";
    return value;
}

// The fixed UUID gives two separately built records the same id, which the relatedOperationID
// check relies on. The method defaults to trash, so a case about permanent deletion has to pass it
// explicitly.
OperationRecord record(Kind kind, Status status, std::vector<OperationItem> items,
                       std::optional<RemovalMethod> method = RemovalMethod::trash)
{
    OperationRecord value = OperationRecord::begin(
        *Uuid::fromText("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), kind, method, "Xcode",
        std::nullopt, std::nullopt, at(start), status, std::move(items), std::nullopt, {}, false);
    // Set whatever the status is, even for a record still in progress. The 60 seconds after the
    // request let a test tell which of the two dates an event took.
    value.completedAt = at(start + 60);
    return value;
}

TEST(OperationEventTest, fieldsOfARemovalThatSucceeded)
{
    const StorageEvent event = operationEvent(
        record(Kind::fileRemoval, Status::succeeded,
               {item(State::movedToTrash, 2 * GB), item(State::movedToTrash, 500 * MB)}));
    EXPECT_EQ(event.id, "operation-E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(event.date, at(start + 60));
    EXPECT_EQ(event.kind, StorageEvent::Kind::fileRemoval);
    EXPECT_EQ(event.title, "Moved 2 items to Trash");
    EXPECT_EQ(event.detail, "2 items moved to Trash. 2.5 GB is in the Trash until it is emptied.");
    // Removal is a negative change: 2 GB + 500 MB moved to the Trash gives -2,500 MB, although the
    // detail says the space is still held there.
    EXPECT_EQ(event.deltaBytes, -2'500 * MB);
    EXPECT_EQ(event.relatedOperationID, record(Kind::fileRemoval, Status::succeeded, {}).id);
    EXPECT_FALSE(event.isMeasured);
    EXPECT_FALSE(event.needsAttention);
    EXPECT_EQ(event.attribution, AttributionKind::identified);
    EXPECT_EQ(event.confidence, Confidence::high);
}

TEST(OperationEventTest, sizeTrashSentenceAndAttentionByOutcome)
{
    const auto permanent = RemovalMethod::permanent;
    struct Case {
        const char* name;
        OperationRecord record;
        StorageEvent::Kind kind;
        // nullopt means the event must carry no size at all, which is different from a change of 0
        // bytes.
        std::optional<std::int64_t> delta;
        bool trashSentence;
        bool attention;
    };
    // With the permanent method, bytes still in the Trash are left out of the size: 3 GB deleted
    // and 1 GB in the Trash give -3 GB, plus the Trash sentence. An item whose rollback failed
    // also counts as being in the Trash. trashDeletion has no event kind of its own here and is
    // reported as fileRemoval.
    const Case cases[] = {
        {"put back: no size, no Trash sentence",
         record(Kind::appUninstall, Status::restored, {item(State::restored, GB)}),
         StorageEvent::Kind::appUninstall, std::nullopt, false, false},
        {"permanent: the deleted items' bytes; Trash sentence for what stayed",
         record(Kind::duplicateRemoval, Status::partial,
                {item(State::permanentlyDeleted, 3 * GB), item(State::movedToTrash, GB)},
                permanent),
         StorageEvent::Kind::duplicateRemoval, -3 * GB, true, true},
        {"permanent with nothing left in the Trash",
         record(Kind::trashDeletion, Status::succeeded, {item(State::permanentlyDeleted, GB)},
                permanent),
         StorageEvent::Kind::fileRemoval, -GB, false, false},
        {"failed: no size however much moved",
         record(Kind::fileRemoval, Status::failed, {item(State::rollbackFailed, GB)}),
         StorageEvent::Kind::fileRemoval, std::nullopt, true, true},
        {"cancelled", record(Kind::fileRemoval, Status::cancelled, {item(State::notAttempted, GB)}),
         StorageEvent::Kind::fileRemoval, std::nullopt, false, false},
        {"succeeded with nothing removed",
         record(Kind::fileRemoval, Status::succeeded, {item(State::failed, GB)}),
         StorageEvent::Kind::fileRemoval, std::nullopt, false, false},
        {"rolling back", record(Kind::fileRemoval, Status::rollingBack, {}),
         StorageEvent::Kind::fileRemoval, std::nullopt, false, true},
        {"interrupted", record(Kind::fileRemoval, Status::interrupted, {}),
         StorageEvent::Kind::fileRemoval, std::nullopt, false, true},
        {"an item whose place is unknown",
         record(Kind::fileRemoval, Status::succeeded, {item(State::locationUnknown, GB)}),
         StorageEvent::Kind::fileRemoval, std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StorageEvent event = operationEvent(c.record);
        EXPECT_EQ(event.kind, c.kind);
        EXPECT_EQ(event.deltaBytes, c.delta);
        // Compares the presence of the sentence with the expected flag, so a sentence that should
        // be absent fails as well. The whole detail is printed on failure.
        EXPECT_EQ(event.detail->ends_with(" is in the Trash until it is emptied."), c.trashSentence)
            << *event.detail;
        EXPECT_EQ(event.needsAttention, c.attention);
    }
}

TEST(OperationEventTest, datedByTheRequestWhileNotCompleted)
{
    OperationRecord value = record(Kind::fileRemoval, Status::committing, {});
    // record() always fills in the completion date, so it has to be cleared here to reach the
    // fallback to the request's date.
    value.completedAt.reset();
    EXPECT_EQ(operationEvent(value).date, at(start));
}

} // namespace
} // namespace korvane::operation_event_test
