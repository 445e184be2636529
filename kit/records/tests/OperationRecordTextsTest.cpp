/*
 * Checks the wording that title() and summary() produce for an operation record. item() and
 * record() build the input by hand, and mixedItems() gives a list whose moved, in-Trash and
 * deleted counts all differ, so a text built from the wrong count fails. Titles are checked by
 * kind, status and method, then with zero, one and two items. Summaries come last, because they
 * also depend on item roles and on a recorded failure.
 */
#include "records/OperationRecordTexts.h"

#include "HistoryRecordTesting.h"

#include <gtest/gtest.h>

namespace korvane::operation_record_texts_test {
namespace {

using korvane::testing::uuidNumber;
using Kind = OperationRecord::Kind;
using Status = OperationRecord::Status;
using Role = OperationItem::Role;
using State = OperationItem::State;

// The number feeds both the id and the path, so give each item in one record its own number.
// std::to_string takes the uint8_t as an int, so item 3 gets the path /home/u/f3.
OperationItem item(std::uint8_t number, State state, Role role = Role::selectedFile)
{
    return OperationItem{
        uuidNumber(number), role,  std::nullopt, "/home/u/f" + std::to_string(number),
        std::nullopt,       1'000, state,        std::nullopt};
}

// Each record is named Xcode whatever its kind, so a file removal title that showed the name would
// fail its row. The method defaults to the Trash; a record without a method needs an explicit
// std::nullopt.
OperationRecord record(Kind kind, Status status, std::vector<OperationItem> items,
                       std::optional<RemovalMethod> method = RemovalMethod::trash)
{
    // The status is handed straight to begin(), so a finished or interrupted record is made in one
    // step, without passing through the earlier statuses.
    return OperationRecord::begin(uuidNumber(0xEE), kind, method, "Xcode", std::nullopt,
                                  std::nullopt, Date{1'700'000'000}, status, std::move(items),
                                  std::nullopt, {}, false);
}

// Two items in the Trash, one put back automatically, one permanently deleted:
// moved 4, in the Trash 2, deleted 1.
std::vector<OperationItem> mixedItems()
{
    // Items 1 to 4 count as moved, including the one put back and the one deleted later. Items 1
    // and 2 count as in the Trash, because a failed rollback leaves its item there. Item 5 never
    // moved and only adds to the total of five. Changing a state here shifts the numbers expected
    // in both tables below.
    return {item(1, State::movedToTrash), item(2, State::rollbackFailed),
            item(3, State::rolledBack), item(4, State::permanentlyDeleted), item(5, State::failed)};
}

// While an operation runs, its title has no count, and an uninstall keeps the same wording even
// when it is rolling back. Once it has succeeded, file, copy and Trash titles state a count, while
// an uninstall names the app instead.
TEST(OperationRecordTextsTest, titlesByKindStatusAndMethod)
{
    const auto permanent = RemovalMethod::permanent;
    // A row with std::nullopt expects the Trash wording. For files and copies, the permanent
    // method turns "Moving" into "Deleting" and, after success, makes the title use the deleted
    // count instead of the moved one.
    const struct {
        const char* name;
        Kind kind;
        Status status;
        std::optional<RemovalMethod> method;
        const char* title;
    } cases[] = {
        {"uninstalling", Kind::appUninstall, Status::rollingBack, std::nullopt,
         "Uninstalling Xcode"},
        {"moving files", Kind::fileRemoval, Status::committing, std::nullopt,
         "Moving selected files"},
        {"deleting files", Kind::fileRemoval, Status::preparing, permanent,
         "Deleting selected files"},
        {"moving copies", Kind::duplicateRemoval, Status::committing, std::nullopt,
         "Moving duplicate copies"},
        {"deleting copies", Kind::duplicateRemoval, Status::committing, permanent,
         "Deleting duplicate copies"},
        {"deleting from Trash", Kind::trashDeletion, Status::committing, permanent,
         "Deleting from the Trash"},
        {"uninstalled", Kind::appUninstall, Status::succeeded, std::nullopt, "Uninstalled Xcode"},
        {"moved files", Kind::fileRemoval, Status::succeeded, std::nullopt,
         "Moved 4 items to Trash"},
        {"deleted files", Kind::fileRemoval, Status::succeeded, permanent,
         "Permanently deleted 1 item"},
        {"moved copies", Kind::duplicateRemoval, Status::succeeded, RemovalMethod::trash,
         "Moved 4 copies of Xcode to Trash"},
        {"deleted copies", Kind::duplicateRemoval, Status::succeeded, permanent,
         "Permanently deleted 1 copy of Xcode"},
        {"deleted from Trash", Kind::trashDeletion, Status::succeeded, permanent,
         "Deleted 1 item from the Trash"},
        {"uninstall failed", Kind::appUninstall, Status::failed, std::nullopt,
         "Uninstall of Xcode failed"},
        {"duplicates cancelled", Kind::duplicateRemoval, Status::cancelled, std::nullopt,
         "Duplicate removal cancelled"},
        {"uninstall undone", Kind::appUninstall, Status::rolledBack, std::nullopt,
         "Uninstall of Xcode undone after an error"},
        {"Trash undone", Kind::trashDeletion, Status::rolledBack, permanent,
         "Deleting from the Trash undone"},
        {"partly uninstalled", Kind::appUninstall, Status::partial, std::nullopt,
         "Xcode partly uninstalled"},
        {"files partial", Kind::fileRemoval, Status::partial, std::nullopt,
         "Some selected files were not removed"},
        {"Trash partial", Kind::trashDeletion, Status::partial, permanent,
         "Some items weren't deleted from the Trash"},
        {"files interrupted", Kind::fileRemoval, Status::interrupted, std::nullopt,
         "File removal interrupted"},
        {"uninstall put back", Kind::appUninstall, Status::restored, std::nullopt,
         "Put back Xcode"},
        {"copies put back", Kind::duplicateRemoval, Status::restored, std::nullopt,
         "Put back duplicate copies of Xcode"},
        {"Trash put back", Kind::trashDeletion, Status::restored, permanent,
         "Put back from the Trash"},
    };
    // The same five items go into each row, so only kind, status and method can change the title.
    // A succeeded file removal reads "Moved 4 items to Trash", since items that have left the
    // Trash again still count as moved; with the permanent method the count is 1 and the noun
    // becomes singular.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(title(record(c.kind, c.status, mixedItems(), c.method)), c.title);
    }
}

TEST(OperationRecordTextsTest, countedTitlesUseThePluralAndZero)
{
    // Zero takes the plural, and an empty item list still gives a full sentence.
    EXPECT_EQ(title(record(Kind::fileRemoval, Status::succeeded, {})), "Moved 0 items to Trash");
    // Exactly one is the only count that takes the singular.
    EXPECT_EQ(title(record(Kind::fileRemoval, Status::succeeded, {item(1, State::movedToTrash)})),
              "Moved 1 item to Trash");
    // Absent method reads like the Trash.
    EXPECT_EQ(
        title(record(Kind::fileRemoval, Status::succeeded,
                     {item(1, State::movedToTrash), item(2, State::movedToTrash)}, std::nullopt)),
        "Moved 2 items to Trash");
}

// Summaries count what is in the Trash now, not what was ever moved. For mixedItems(), a succeeded
// file removal is therefore titled with 4 items but summarised with 2.
TEST(OperationRecordTextsTest, summaries)
{
    auto failedWith = record(Kind::fileRemoval, Status::failed, {item(1, State::failed)});
    // record() has no parameter for a failure, so it is added afterwards. The optional must hold a
    // value before the next line writes through it.
    failedWith.failure = OperationFailure{};
    failedWith.failure->localizedDescription = "The disk is locked.";

    // Rows carry whole records because the items matter here. An uninstall counts support items
    // apart from the app: of three, one moved, one failed to roll back and one failed, which gives
    // 2. With none in the Trash, that part of the sentence is dropped. A Trash deletion reads as
    // permanent even without a method, unlike a file removal.
    const struct {
        const char* name;
        OperationRecord record;
        const char* summary;
    } cases[] = {
        {"preparing", record(Kind::fileRemoval, Status::preparing, {}),
         "This operation is still running."},
        {"rolling back", record(Kind::fileRemoval, Status::rollingBack, {}),
         "Korvane is putting moved items back."},
        {"permanent",
         record(Kind::fileRemoval, Status::succeeded, mixedItems(), RemovalMethod::permanent),
         "1 item permanently deleted. This cannot be undone."},
        {"uninstall with support items",
         record(Kind::appUninstall, Status::succeeded,
                {item(1, State::movedToTrash, Role::applicationBundle),
                 item(2, State::movedToTrash, Role::supportData),
                 item(3, State::rollbackFailed, Role::supportData),
                 item(4, State::failed, Role::supportData)}),
         "The app and 2 selected support items moved to Trash. Other files the app created "
         "elsewhere may remain."},
        {"uninstall without support items",
         record(Kind::appUninstall, Status::succeeded,
                {item(1, State::movedToTrash, Role::applicationBundle),
                 item(2, State::failed, Role::supportData),
                 item(3, State::notAttempted, Role::supportData)}),
         "The app moved to Trash. Other files it created elsewhere may remain."},
        {"file removal", record(Kind::fileRemoval, Status::succeeded, mixedItems()),
         "2 items moved to Trash."},
        {"duplicate removal", record(Kind::duplicateRemoval, Status::succeeded, mixedItems()),
         "2 items moved to Trash. At least one verified copy remains in place."},
        {"Trash deletion without a method",
         record(Kind::trashDeletion, Status::succeeded, mixedItems(), std::nullopt),
         "1 item permanently deleted. This cannot be undone."},
        {"failed without failure", record(Kind::fileRemoval, Status::failed, {}),
         "Nothing was moved."},
        {"failed with failure", failedWith, "Nothing was moved. The disk is locked."},
        {"cancelled", record(Kind::fileRemoval, Status::cancelled, {}),
         "Cancelled before anything moved."},
        {"rolled back",
         record(Kind::fileRemoval, Status::rolledBack,
                {item(1, State::rolledBack), item(2, State::rolledBack)}),
         "Something failed after 2 items moved, so Korvane put them back. Nothing was left in the "
         "Trash."},
        {"partial permanent",
         record(Kind::fileRemoval, Status::partial, mixedItems(), RemovalMethod::permanent),
         "1 item permanently deleted; 2 items remain in the Trash. Review the exact result below."},
        {"partial, 2 of 5 in the Trash", record(Kind::fileRemoval, Status::partial, mixedItems()),
         "2 items are in the Trash and 3 items are not. The exact location of each item is "
         "listed."},
        {"partial, 1 of 2 in the Trash",
         record(Kind::fileRemoval, Status::partial,
                {item(1, State::movedToTrash), item(2, State::failed)}),
         "1 item is in the Trash and 1 item is not. The exact location of each item is listed."},
        {"interrupted", record(Kind::fileRemoval, Status::interrupted, mixedItems()),
         "Korvane quit before this finished. 2 items are in the Trash."},
        {"restored", record(Kind::fileRemoval, Status::restored, {}),
         "Everything that had moved to the Trash was put back."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The partial text splits all the items in two: with mixedItems(), 2 are in the Trash and
        // 5 - 2 = 3 are not, whether deleted, put back or failed. The two-item row gives 1 and 1,
        // which checks the singular verb on both sides.
        EXPECT_EQ(summary(c.record), c.summary);
    }
}

} // namespace
} // namespace korvane::operation_record_texts_test
