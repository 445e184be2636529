#include "operations/OperationRestorer.h"

#include "OperationsTesting.h"
#include "helper-core/TrashPlacement.h"
#include "platform/RenameWithoutReplacing.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace korvane::operation_restorer_test {
namespace {

namespace fs = std::filesystem;
using testing::contentsOf;
using testing::operationItem;
using testing::operationRecord;
using State = OperationItem::State;
using Status = OperationRecord::Status;
using Kind = OperationFailureKind;

const Date later = Date::fromSecondsSince1970(1'800'000'000);

// Says that nothing is at any path outside the Trash, so that put back goes
// on to the move even where the former place is taken.
class BlindTrash final : public TrashOperating {
public:
    explicit BlindTrash(std::shared_ptr<const TrashOperating> inner)
        : m_inner(std::move(inner))
    {
    }
    std::expected<std::optional<std::string>, TrashOperationError>
    trashItem(const ValidatedTarget& target, const BeforeMove& beforeMove = {}) const override
    {
        return m_inner->trashItem(target, beforeMove);
    }
    std::optional<std::string> recordedOrigin(const std::string& trashPath) const override
    {
        return m_inner->recordedOrigin(trashPath);
    }
    std::expected<void, TrashOperationError>
    moveItem(const ValidatedRestore& restore) const override
    {
        return m_inner->moveItem(restore);
    }
    bool itemExists(const std::string& path) const override
    {
        return path.find("/Trash/") != std::string::npos && m_inner->itemExists(path);
    }

private:
    std::shared_ptr<const TrashOperating> m_inner;
};

class OperationRestorerTest : public ::testing::Test {
protected:
    OperationRestorer restorer() const { return OperationRestorer{m_home.trash()}; }

    testing::TrashHome m_home;
};

TEST_F(OperationRestorerTest, everyOutcomeOfPutBackOnOneRecord)
{
    // back:      moved, its place free                -> restored
    // unknown:   moved, Trash place never reported    -> code 20, stays
    // emptied:   moved, deleted from the Trash since  -> goneFromTrash, 21
    // occupied:  moved, something new at its place    -> code 22, stays
    // orphan:    moved, its folder removed since      -> move refused, stays
    // impostor:  moved, then the Trash emptied, and a new file made at the
    //            same place and trashed under the same name
    //                                                 -> goneFromTrash, 21
    // untouched: never moved                          -> left alone
    // stopped:   moved, then back at its place by a put back stopped before
    //            its record was written, its Trash record left
    //                                                 -> restored, the
    //                                                    record removed
    // replaced:  moved, then a new file at its place and the Trash emptied
    //                                                 -> goneFromTrash, 21
    // linked:    moved, then given its former name back by link() by a put
    //            back stopped before its Trash name went
    //                                                 -> restored, its
    //                                                    Trash name and
    //                                                    record gone
    // aside:     the same stopped a step later, its Trash name renamed to
    //            the hidden name a move by link takes for that moment
    //                                                 -> restored, that
    //                                                    name and the
    //                                                    record gone
    // claimed:   a folder moved, then its place given the empty placeholder
    //            a put back stopped before its rename leaves, recorded in
    //            the item's Trash record      -> restored over it
    // squatted:  a folder moved, then another program's empty folder with
    //            no permission bits at its place, which no record names
    //                                         -> code 22, both stay
    OperationItem back = m_home.movedItem("Docs/back.txt", "back");
    OperationItem unknown = m_home.movedItem("Docs/unknown.txt", "unknown");
    unknown.trashPath.reset();
    OperationItem emptied = m_home.movedItem("Docs/emptied.txt", "emptied");
    m_home.emptyFromTrash(*emptied.trashPath);
    OperationItem occupied = m_home.movedItem("Docs/occupied.txt", "old");
    m_home.write("Docs/occupied.txt", "new");
    OperationItem orphan = m_home.movedItem("Gone/orphan.txt", "orphan");
    fs::remove_all(m_home.path("Gone"));
    OperationItem impostor = m_home.movedItem("Docs/report.txt", "mine");
    // Made before the Trash is emptied, so that it cannot be given the inode
    // that emptying frees.
    const std::string newcomer = m_home.write("Docs/report.txt", "someone else's");
    m_home.emptyFromTrash(*impostor.trashPath);
    ASSERT_EQ(m_home.moveToTrash(newcomer)->trashPath, *impostor.trashPath);
    OperationItem untouched = operationItem(m_home.path("Docs/untouched.txt"), State::failed);
    OperationItem stopped = m_home.movedItem("Docs/stopped.txt", "stopped");
    fs::rename(*stopped.trashPath, stopped.originalPath);
    const fs::path stoppedRecord =
        fs::path(*stopped.trashPath).parent_path().parent_path() / "info" / "stopped.txt.trashinfo";
    ASSERT_TRUE(fs::exists(stoppedRecord));
    OperationItem replaced = m_home.movedItem("Docs/replaced.txt", "replaced");
    m_home.write("Docs/replaced.txt", "new");
    m_home.emptyFromTrash(*replaced.trashPath);
    const auto recordOf = [](const OperationItem& item) {
        const fs::path trashed(*item.trashPath);
        return trashed.parent_path().parent_path() / "info" /
               (trashed.filename().string() + ".trashinfo");
    };
    OperationItem linked = m_home.movedItem("Docs/linked.txt", "linked");
    fs::create_hard_link(*linked.trashPath, linked.originalPath);
    OperationItem aside = m_home.movedItem("Docs/aside.txt", "aside");
    fs::create_hard_link(*aside.trashPath, aside.originalPath);
    const fs::path asideName = fs::path(*aside.trashPath).parent_path() /
                               ".korvane-moved-0123456789abcdef0123456789abcdef";
    fs::rename(*aside.trashPath, asideName);
    // A folder moved to the Trash, an empty folder made at its place since.
    const auto movedFolder = [&](const std::string& name) {
        m_home.write("Docs/" + name + "/inside.txt", name);
        const auto moved = m_home.moveToTrash(m_home.path("Docs/" + name));
        EXPECT_TRUE(moved.has_value());
        OperationItem item =
            operationItem(m_home.path("Docs/" + name), State::movedToTrash, moved->trashPath);
        item.movedIdentity = moved->identity;
        fs::create_directory(item.originalPath);
        return item;
    };
    OperationItem claimed = movedFolder("claimed");
    fs::permissions(claimed.originalPath, fs::perms::owner_all);
    {
        const auto made = platform::freshEntry(AT_FDCWD, claimed.originalPath);
        ASSERT_TRUE(made.has_value());
        std::ofstream(recordOf(claimed), std::ios::app) << trash_placement::placeholderLine(
            trash_placement::PlaceholderPlace::formerPlace, platform::placeholderRecordOf(*made));
    }
    OperationItem squatted = movedFolder("squatted");
    fs::permissions(squatted.originalPath, fs::perms::none);

    const OperationRecord before = operationRecord(
        Status::partial, {back, unknown, emptied, occupied, orphan, impostor, untouched, stopped,
                          replaced, linked, aside, claimed, squatted});
    const OperationRecord after = restorer().restore(before, later);

    EXPECT_EQ(after.status, Status::partial);
    EXPECT_EQ(after.updatedAt, later);
    EXPECT_EQ(after.completedAt, before.completedAt);
    const auto& items = after.items;

    EXPECT_EQ(items[0].state, State::restored);
    EXPECT_EQ(items[0].failure, std::nullopt);
    EXPECT_EQ(contentsOf(back.originalPath), "back");
    EXPECT_FALSE(fs::exists(*back.trashPath));

    EXPECT_EQ(items[1].state, State::movedToTrash);
    EXPECT_EQ(items[1].failure,
              (OperationFailure{Kind::fileDisappeared, "app.korvane.Korvane.Operation", 20,
                                "Korvane doesn't know where this item went in the Trash.",
                                "Open the Trash in Files and look for unknown.txt."}));

    EXPECT_EQ(items[2].state, State::goneFromTrash);
    EXPECT_EQ(
        items[2].failure,
        (OperationFailure{Kind::fileDisappeared, "app.korvane.Korvane.Operation", 21,
                          "This item is no longer in the Trash. The Trash may have been emptied.",
                          std::nullopt}));

    EXPECT_EQ(items[3].state, State::movedToTrash);
    EXPECT_EQ(items[3].failure,
              (OperationFailure{Kind::restoreConflict, "app.korvane.Korvane.Operation", 22,
                                "Something is already at " + occupied.originalPath +
                                    ", so Korvane left this item in the Trash.",
                                "Move or rename the existing item, then put this one back "
                                "again."}));
    EXPECT_EQ(contentsOf(occupied.originalPath), "new");
    EXPECT_EQ(contentsOf(*occupied.trashPath), "old");

    EXPECT_EQ(items[4].state, State::movedToTrash);
    ASSERT_TRUE(items[4].failure.has_value());
    EXPECT_EQ(items[4].failure->kind, Kind::fileDisappeared);
    EXPECT_EQ(items[4].failure->localizedDescription,
              "The folder it came from, " + m_home.path("Gone") + ", no longer exists.");
    EXPECT_EQ(items[4].failure->recoverySuggestion,
              "Open the Trash in Files and drag orphan.txt to " + m_home.path("Gone") +
                  ". Files asks for an administrator password when one is needed.");
    EXPECT_TRUE(fs::exists(*orphan.trashPath));

    EXPECT_EQ(items[5].state, State::goneFromTrash);
    EXPECT_EQ(items[5].failure, items[2].failure);
    EXPECT_FALSE(fs::exists(impostor.originalPath));
    EXPECT_EQ(contentsOf(*impostor.trashPath), "someone else's");

    EXPECT_EQ(items[6], untouched);

    EXPECT_EQ(items[7].state, State::restored);
    EXPECT_EQ(items[7].failure, std::nullopt);
    EXPECT_EQ(contentsOf(stopped.originalPath), "stopped");
    EXPECT_FALSE(fs::exists(stoppedRecord));

    EXPECT_EQ(items[8].state, State::goneFromTrash);
    EXPECT_EQ(items[8].failure, items[2].failure);
    EXPECT_EQ(contentsOf(replaced.originalPath), "new");

    for (const std::size_t k : {9u, 10u}) {
        const OperationItem& item = before.items[k];
        EXPECT_EQ(items[k].state, State::restored) << item.originalPath;
        EXPECT_EQ(items[k].failure, std::nullopt) << item.originalPath;
        // Asked of the file system: through FUSE a cached count lags.
        EXPECT_EQ(platform::freshEntry(AT_FDCWD, item.originalPath).value().links, 1u)
            << item.originalPath;
        EXPECT_FALSE(fs::exists(fs::symlink_status(*item.trashPath))) << item.originalPath;
        EXPECT_FALSE(fs::exists(recordOf(item))) << item.originalPath;
    }
    EXPECT_EQ(contentsOf(linked.originalPath), "linked");
    EXPECT_EQ(contentsOf(aside.originalPath), "aside");
    EXPECT_FALSE(fs::exists(asideName));

    EXPECT_EQ(items[11].state, State::restored);
    EXPECT_EQ(contentsOf(claimed.originalPath + "/inside.txt"), "claimed");
    EXPECT_FALSE(fs::exists(*claimed.trashPath));
    EXPECT_FALSE(fs::exists(recordOf(claimed)));

    EXPECT_EQ(items[12].state, State::movedToTrash);
    EXPECT_EQ(items[12].failure->code, 22);
    EXPECT_EQ(contentsOf(*squatted.trashPath + "/inside.txt"), "squatted");
    EXPECT_TRUE(fs::exists(recordOf(squatted)));
    EXPECT_TRUE(fs::is_empty(squatted.originalPath));
    fs::permissions(squatted.originalPath, fs::perms::owner_all);
}

TEST_F(OperationRestorerTest, aSecondPutBackTriesOnlyWhatIsLeft)
{
    const OperationItem first = m_home.movedItem("a.txt", "first");
    const OperationItem second = m_home.movedItem("b.txt", "second");
    m_home.write("b.txt", "in the way");

    const OperationRecord once = restorer().restore(
        operationRecord(Status::succeeded, {first, second}), Date::fromSecondsSince1970(5));
    EXPECT_EQ(once.status, Status::partial);
    EXPECT_EQ(once.items[0].state, State::restored);
    EXPECT_EQ(once.items[1].failure->code, 22);

    // The user moves the other file away; the restored file was changed
    // meanwhile and must not be touched again.
    fs::remove(second.originalPath);
    m_home.write("a.txt", "edited since");
    const OperationRecord twice = restorer().restore(once, later);
    EXPECT_EQ(twice.status, Status::restored);
    EXPECT_EQ(twice.items[0], once.items[0]);
    EXPECT_EQ(twice.items[1].state, State::restored);
    EXPECT_EQ(twice.items[1].failure, std::nullopt);
    EXPECT_EQ(contentsOf(first.originalPath), "edited since");
    EXPECT_EQ(contentsOf(second.originalPath), "second");
}

TEST_F(OperationRestorerTest, theStatusSaysWhetherEverythingThatMovedIsBack)
{
    struct Case {
        const char* name;
        std::vector<State> others; // beside one item that comes back
        Status before;
        Status after;
    };
    const Case cases[] = {
        {"alone", {}, Status::succeeded, Status::restored},
        {"beside items put back automatically or never moved",
         {State::rolledBack, State::failed, State::notAttempted},
         Status::partial,
         Status::restored},
        {"beside a support item deleted for good",
         {State::permanentlyDeleted},
         Status::succeeded,
         Status::partial},
        {"beside one whose place is unknown",
         {State::locationUnknown},
         Status::interrupted,
         Status::partial},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<OperationItem> items{
            m_home.movedItem("case" + std::to_string(++number), "contents")};
        for (State state : c.others) {
            items.push_back(operationItem(m_home.path("elsewhere"), state));
        }
        EXPECT_EQ(restorer().restore(operationRecord(c.before, items), later).status, c.after);
    }

    // Nothing came back: the status stays, only the dates and failures change.
    OperationItem emptied = m_home.movedItem("emptied", "x");
    m_home.emptyFromTrash(*emptied.trashPath);
    const OperationRecord gone =
        restorer().restore(operationRecord(Status::succeeded, {emptied}), later);
    EXPECT_EQ(gone.status, Status::succeeded);
    EXPECT_EQ(gone.items[0].state, State::goneFromTrash);
}

TEST_F(OperationRestorerTest, anItemThatAppearsAtItsPlaceAtTheLastMomentIsNeverOverwritten)
{
    OperationItem item = m_home.movedItem("Docs/race.txt", "from the Trash");
    m_home.write("Docs/race.txt", "arrived meanwhile");
    item.role = OperationItem::Role::applicationBundle;

    const OperationRestorer blind{std::make_shared<BlindTrash>(m_home.trash())};
    const OperationRecord after = blind.restore(operationRecord(Status::succeeded, {item}), later);
    EXPECT_EQ(after.items[0].state, State::movedToTrash);
    EXPECT_EQ(after.items[0].failure->kind, Kind::restoreConflict);
    EXPECT_EQ(after.items[0].failure->code, 22);
    EXPECT_EQ(contentsOf(item.originalPath), "arrived meanwhile");
    EXPECT_EQ(contentsOf(*item.trashPath), "from the Trash");
    EXPECT_EQ(after.status, Status::succeeded);
}

TEST_F(OperationRestorerTest, aRecordWithoutIdentitiesStillPutsBack)
{
    OperationItem item = m_home.movedItem("old.txt", "written before identities were kept");
    item.movedIdentity.reset();
    const OperationRecord after =
        restorer().restore(operationRecord(Status::succeeded, {item}), later);
    EXPECT_EQ(after.status, Status::restored);
    EXPECT_EQ(contentsOf(item.originalPath), "written before identities were kept");
}

// The caller hears the record after each item tried, with the status the
// items give it so far; a stop asked for meanwhile leaves the items not
// reached in the Trash.
TEST_F(OperationRestorerTest, eachTriedItemIsHeardAndAStopEndsThePutBackBetweenItems)
{
    OperationItem first = m_home.movedItem("Docs/first.txt", "first");
    OperationItem second = m_home.movedItem("Docs/second.txt", "second");
    const OperationRecord before = operationRecord(Status::succeeded, {first, second});
    std::stop_source stop;
    std::vector<OperationRecord> heard;

    const OperationRecord after =
        restorer().restore(before, later, stop.get_token(), [&](const OperationRecord& record) {
            heard.push_back(record);
            stop.request_stop();
        });

    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].items[0].state, State::restored);
    EXPECT_EQ(heard[0].items[1].state, State::movedToTrash);
    EXPECT_EQ(heard[0].status, Status::partial);
    EXPECT_EQ(heard[0].updatedAt, later);
    EXPECT_EQ(after, heard[0]);
    EXPECT_EQ(contentsOf(first.originalPath), "first");
    EXPECT_EQ(contentsOf(*second.trashPath), "second");
}

} // namespace
} // namespace korvane::operation_restorer_test
