#include "operations/RestoredElsewhere.h"

#include "OperationsTesting.h"
#include "support/Clock.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace korvane::restored_elsewhere_test {
namespace {

namespace fs = std::filesystem;
using testing::operationRecord;
using State = OperationItem::State;
using Status = OperationRecord::Status;
using Outcome = ReceiptPath::Outcome;

const Date later = Date::fromSecondsSince1970(1'800'000'600);

// What became of an item after it went to the Trash, outside Korvane.
enum class Fate {
    stillInTrash,
    putBack,                  // renamed back to where it was, its Trash record removed
    emptied,                  // deleted with its Trash record
    emptiedThenMadeAgain,     // emptied, and a new item made at its former place
    putBackButNoIdentityKept, // put back, but the record never kept its identity
};

struct Case {
    const char* name;
    std::vector<Fate> fates;
    bool changed;
    std::vector<bool> restored; // per item
    CleanupReceipt::Status receiptStatus;
    Status operationStatus;
};

class RestoredElsewhereTest : public ::testing::TestWithParam<Case> {
protected:
    // Item `index` of the fixture home, moved to the Trash.
    OperationItem movedItem(std::size_t index)
    {
        return m_home.movedItem(relative(index), "contents " + std::to_string(index));
    }
    static std::string relative(std::size_t index)
    {
        return "Documents/item-" + std::to_string(index);
    }
    static std::size_t indexOf(const OperationItem& item)
    {
        return std::stoul(item.originalPath.substr(item.originalPath.rfind('-') + 1));
    }

    // What becomes of the moved `item` outside Korvane.
    void give(OperationItem& item, Fate fate)
    {
        const std::string trashPath = item.trashPath.value_or("");
        switch (fate) {
        case Fate::stillInTrash:
            break;
        case Fate::putBackButNoIdentityKept:
            item.movedIdentity.reset();
            [[fallthrough]];
        case Fate::putBack:
            fs::rename(trashPath, item.originalPath);
            fs::remove(fs::path(trashPath).parent_path().parent_path() / "info" /
                       (fs::path(trashPath).filename().string() + ".trashinfo"));
            break;
        case Fate::emptied:
            m_home.emptyFromTrash(trashPath);
            break;
        case Fate::emptiedThenMadeAgain:
            m_home.emptyFromTrash(trashPath);
            m_home.write(relative(indexOf(item)), "grown again");
            break;
        }
    }

    static ReceiptPath receiptPath(const OperationItem& item)
    {
        ReceiptPath path;
        path.originalPath = item.originalPath;
        path.trashPath = item.trashPath;
        path.allocatedBytes = item.allocatedBytes;
        path.outcome = Outcome::movedToTrash;
        path.movedIdentity = item.movedIdentity;
        return path;
    }

    static TrashItemPresence presenceAt(const std::string& path) { return trashItemPresence(path); }

    testing::TrashHome m_home;
    PathContext m_context = PathContext::current();
};

TEST_P(RestoredElsewhereTest, anItemBackAtItsPlaceWithItsIdentityIsRecordedPutBack)
{
    const Case& test = GetParam();
    std::vector<OperationItem> items;
    for (std::size_t index = 0; index < test.fates.size(); ++index)
        items.push_back(movedItem(index));
    // The records are dated once the items moved, and what happens outside
    // Korvane comes later (past the file system's coarse clock).
    const Date recorded = SystemClock().now();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (std::size_t index = 0; index < test.fates.size(); ++index)
        give(items[index], test.fates[index]);

    CleanupReceipt receipt;
    receipt.id = Uuid::random();
    receipt.date = recorded;
    receipt.status = CleanupReceipt::Status::awaitingTrashEmpty;
    receipt.movedToTrash = true;
    for (const OperationItem& item : items)
        receipt.paths.push_back(receiptPath(item));
    const auto followedReceipt =
        RestoredElsewhere::followed(receipt, m_context, presenceAt, RestoredElsewhere::lookAtPath);
    OperationRecord record = operationRecord(Status::succeeded, items);
    record.requestedAt = recorded;
    const auto followedRecord = RestoredElsewhere::followed(record, m_context, presenceAt,
                                                            RestoredElsewhere::lookAtPath, later);

    ASSERT_EQ(followedReceipt.has_value(), test.changed);
    ASSERT_EQ(followedRecord.has_value(), test.changed);
    if (!test.changed)
        return;
    EXPECT_EQ(followedReceipt->status, test.receiptStatus);
    EXPECT_EQ(followedRecord->status, test.operationStatus);
    EXPECT_EQ(followedRecord->updatedAt, later);
    for (std::size_t index = 0; index < items.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(followedReceipt->paths[index].outcome,
                  test.restored[index] ? Outcome::restored : Outcome::movedToTrash);
        EXPECT_EQ(followedRecord->items[index].state,
                  test.restored[index] ? State::restored : State::movedToTrash);
    }
}

INSTANTIATE_TEST_SUITE_P(
    fates, RestoredElsewhereTest,
    ::testing::Values(
        Case{"putBack",
             {Fate::putBack},
             true,
             {true},
             CleanupReceipt::Status::restored,
             Status::restored},
        Case{"putBackBesideOneStillInTheTrash",
             {Fate::putBack, Fate::stillInTrash},
             true,
             {true, false},
             CleanupReceipt::Status::awaitingTrashEmpty,
             Status::partial},
        Case{"putBackBesideOneEmptied",
             {Fate::emptied, Fate::putBack},
             true,
             {false, true},
             CleanupReceipt::Status::awaitingTrashEmpty,
             Status::partial},
        Case{"emptied", {Fate::emptied}, false, {}, {}, {}},
        Case{"emptiedThenMadeAgain", {Fate::emptiedThenMadeAgain}, false, {}, {}, {}},
        Case{"stillInTheTrash", {Fate::stillInTrash}, false, {}, {}, {}},
        Case{"putBackButNoIdentityKept", {Fate::putBackButNoIdentityKept}, false, {}, {}, {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A put back that stopped part way leaves an item back at its place with
// something of it in the Trash: its record (stopped before the record went),
// or a second name under the hidden name a move by link gives the old one
// for that moment. Following the record takes both items for put back;
// what they left goes only when the caller asks for it.
TEST(restoredElsewhere, whatAStoppedPutBackLeftInTheTrashGoesWhenAsked)
{
    const testing::TrashHome home;
    OperationItem recordLeft = home.movedItem("Documents/record-left", "record left");
    OperationItem secondName = home.movedItem("Documents/second-name", "second name");
    const Date recorded = SystemClock().now();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    fs::rename(*recordLeft.trashPath, recordLeft.originalPath);
    fs::create_hard_link(*secondName.trashPath, secondName.originalPath);
    fs::rename(*secondName.trashPath, fs::path(*secondName.trashPath).parent_path() /
                                          ".korvane-moved-0123456789abcdef0123456789abcdef");
    OperationRecord record = operationRecord(Status::succeeded, {recordLeft, secondName});
    record.requestedAt = recorded;
    const fs::path trash = fs::path(home.trashed("x")).parent_path().parent_path();
    const auto follow = [&](const RestoredElsewhere::LeftInTrash& leftInTrash) {
        return RestoredElsewhere::followed(record, PathContext::current(), trashItemPresence,
                                           RestoredElsewhere::lookAtPath, later, leftInTrash);
    };

    const auto pure = follow({});
    ASSERT_TRUE(pure.has_value());
    EXPECT_EQ(pure->status, Status::restored);
    EXPECT_FALSE(fs::is_empty(trash / "files"));
    EXPECT_FALSE(fs::is_empty(trash / "info"));

    const auto tidied = follow(RestoredElsewhere::removedFrom(home.trash()));
    ASSERT_TRUE(tidied.has_value());
    EXPECT_EQ(*tidied, *pure);
    EXPECT_TRUE(fs::is_empty(trash / "files"));
    EXPECT_TRUE(fs::is_empty(trash / "info"));
    EXPECT_EQ(testing::contentsOf(recordLeft.originalPath), "record left");
    EXPECT_EQ(testing::contentsOf(secondName.originalPath), "second name");
}

// A file system may give a new item the inode that emptying the Trash freed:
// an item made at the former place after the move is never taken for the one
// put back, whatever its identity. Without a birth time the identity decides.
TEST(restoredElsewhere, anItemMadeAfterTheMoveIsAnotherOneEvenWithTheSameInode)
{
    const Date recorded = Date::fromSecondsSince1970(1'800'000'000);
    const ItemIdentity identity{64, 1234};
    const auto gone = [](const std::string&) { return TrashItemPresence::gone; };
    const PathContext context = PathContext::current();
    struct Row {
        const char* name;
        std::optional<RestoredElsewhere::Found> atFormerPlace;
        TrashItemPresence inTrash;
        bool putBack;
    };
    const std::vector<Row> rows{
        {"bornBeforeTheMove",
         RestoredElsewhere::Found{identity, recorded.addingSeconds(-3600)},
         {},
         true},
        {"bornAfterTheMove", RestoredElsewhere::Found{identity, later}, {}, false},
        {"noBirthTime", RestoredElsewhere::Found{identity, std::nullopt}, {}, true},
        {"anotherInode",
         RestoredElsewhere::Found{{64, 99}, recorded.addingSeconds(-3600)},
         {},
         false},
        {"nothingThere", std::nullopt, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto lookAt = [&](const std::string&) { return row.atFormerPlace; };
        EXPECT_EQ(RestoredElsewhere::isPutBack("/home/a/item", "/home/a/.Trash/item", identity,
                                               recorded, context, gone, lookAt),
                  row.putBack);
    }
    // Still in the Trash, or where the Trash cannot be looked in: never put back.
    const auto atPlace = [&](const std::string&) {
        return std::optional(RestoredElsewhere::Found{identity, recorded.addingSeconds(-3600)});
    };
    for (const TrashItemPresence presence :
         {TrashItemPresence::present, TrashItemPresence::unknown})
        EXPECT_FALSE(RestoredElsewhere::isPutBack(
            "/home/a/item", "/home/a/.Trash/item", identity, recorded, context,
            [&](const std::string&) { return presence; }, atPlace));
}

} // namespace
} // namespace korvane::restored_elsewhere_test
