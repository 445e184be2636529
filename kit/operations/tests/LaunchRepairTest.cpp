#include "operations/LaunchRepair.h"

#include "OperationsTesting.h"
#include "helper-core/TrashInfo.h"
#include "helper-core/TrashPlacement.h"
#include "store/LocalStore.h"
#include "store/SQLiteDatabase.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace korvane::launch_repair_test {
namespace {

namespace fs = std::filesystem;
using testing::operationItem;
using testing::operationRecord;
using State = OperationItem::State;
using Status = OperationRecord::Status;

const Date launch = Date::fromSecondsSince1970(1'800'000'000);

bool exists(const std::string& path)
{
    return TrashMover::itemExists(path);
}

TEST(LaunchRepairTest, everyItemIsSettledByWhereItIsFound)
{
    // Each item has its own original file and Trash place under the fixture
    // folder; "link" leaves a symbolic link to nothing at the original path,
    // which counts as something there.
    enum class At { nothing, file, link };
    struct Case {
        State before;
        At original;
        std::optional<bool> inTrash; // none: no trashPath in the record
        State after;
    };
    const Case cases[] = {
        {State::pending, At::file, true, State::notAttempted},
        {State::notAttempted, At::link, std::nullopt, State::notAttempted},
        {State::failed, At::file, std::nullopt, State::failed},
        {State::pending, At::nothing, true, State::movedToTrash},
        {State::failed, At::nothing, true, State::movedToTrash},
        {State::notAttempted, At::nothing, true, State::movedToTrash},
        {State::pending, At::nothing, std::nullopt, State::locationUnknown},
        {State::failed, At::nothing, false, State::locationUnknown},
        {State::movedToTrash, At::file, false, State::rolledBack},
        {State::rollbackFailed, At::link, std::nullopt, State::rolledBack},
        {State::movedToTrash, At::file, true, State::movedToTrash},
        {State::movedToTrash, At::nothing, true, State::movedToTrash},
        // Found in neither place: no longer in the Trash, never still in it.
        {State::rollbackFailed, At::nothing, false, State::goneFromTrash},
        {State::rolledBack, At::nothing, true, State::rolledBack},
        {State::restored, At::nothing, std::nullopt, State::restored},
        {State::locationUnknown, At::file, true, State::locationUnknown},
        {State::goneFromTrash, At::file, false, State::goneFromTrash},
        {State::permanentlyDeleted, At::nothing, false, State::permanentlyDeleted},
    };
    testing::TempDir dir;
    std::vector<OperationItem> items;
    std::vector<State> expected;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string original = (dir / ("original" + std::to_string(i))).string();
        if (c.original == At::file) {
            dir.writeFile("original" + std::to_string(i), "x");
        } else if (c.original == At::link) {
            fs::create_symlink(dir / "missing", original);
        }
        std::optional<std::string> trashPath;
        if (c.inTrash) {
            trashPath = (dir / ("trash" + std::to_string(i))).string();
            if (*c.inTrash) {
                dir.writeFile("trash" + std::to_string(i), "x");
            }
        }
        items.push_back(operationItem(original, c.before, trashPath));
        items.back().failure = OperationFailure{OperationFailureKind::other, "POSIX", 5,
                                                "Input/output error.", std::nullopt};
        expected.push_back(c.after);
    }

    const OperationRecord record = operationRecord(Status::committing, items);
    const OperationRecord repaired = reconciledAfterInterruption(record, launch, exists);
    ASSERT_EQ(repaired.items.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        EXPECT_EQ(repaired.items[i].state, expected[i]);
        // Only the state changes.
        OperationItem unchanged = repaired.items[i];
        unchanged.state = items[i].state;
        EXPECT_EQ(unchanged, items[i]);
    }
    EXPECT_EQ(repaired.status, Status::interrupted);
    EXPECT_EQ(
        repaired.failure,
        (OperationFailure{OperationFailureKind::interrupted, "app.korvane.Korvane.Operation", 1,
                          "Korvane quit before this operation finished. Item locations "
                          "were checked when Korvane opened again.",
                          std::nullopt}));
    EXPECT_EQ(repaired.updatedAt, launch);
    EXPECT_EQ(repaired.completedAt, launch);
}

// With the identity the record kept, each place counts only when it holds
// the item itself: another item that took its former place or its Trash name
// (as a second run of the same clean-up, or the application recreating a
// cache, may leave) decides nothing.
TEST(LaunchRepairTest, eachItemIsDecidedFromBothPlacesByItsIdentity)
{
    enum class At { nothing, item, other };
    struct Case {
        State before;
        At original;
        At trash;
        State after;
    };
    const Case cases[] = {
        {State::pending, At::other, At::item, State::movedToTrash},
        {State::pending, At::item, At::other, State::notAttempted},
        {State::failed, At::item, At::other, State::failed},
        {State::pending, At::other, At::other, State::locationUnknown},
        {State::pending, At::nothing, At::other, State::locationUnknown},
        {State::notAttempted, At::other, At::nothing, State::locationUnknown},
        {State::pending, At::nothing, At::item, State::movedToTrash},
        {State::movedToTrash, At::other, At::nothing, State::goneFromTrash},
        {State::movedToTrash, At::nothing, At::other, State::movedToTrash},
        {State::movedToTrash, At::item, At::nothing, State::rolledBack},
        {State::rollbackFailed, At::item, At::other, State::rolledBack},
        {State::movedToTrash, At::other, At::item, State::movedToTrash},
    };
    testing::TempDir dir;
    std::vector<OperationItem> items;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string n = std::to_string(i);
        const std::string item = dir.writeFile("item" + n, "item").string();
        struct stat status {};
        ASSERT_EQ(::lstat(item.c_str(), &status), 0);
        const std::string original = (dir / ("original" + n)).string();
        const std::string trashed = (dir / ("trash" + n)).string();
        for (const auto& [at, place] : {std::pair{c.original, original}, {c.trash, trashed}}) {
            if (at == At::item) {
                fs::rename(item, place);
            } else if (at == At::other) {
                dir.writeFile(fs::path(place).filename().string(), "other");
            }
        }
        items.push_back(operationItem(original, c.before, trashed));
        items.back().movedIdentity =
            ItemIdentity{static_cast<std::int64_t>(status.st_dev), status.st_ino};
    }
    const OperationRecord repaired = reconciledAfterInterruption(
        operationRecord(Status::committing, items), launch, InterruptionProbe::live(nullptr));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(repaired.items[i].state, cases[i].after) << "case " << i;
    }
}

// A move by link stopped between giving the old name its hidden name for
// the moment and unlinking it leaves that name beside the item's former
// place: the repair removes it while it is a second name of the item (moved
// to the Trash, its other name there), and nothing else of that kind: not
// the only name of a file with the identity of one deleted for good since
// (a file that took its inode would lose its one name), nor another
// program's file.
TEST(LaunchRepairTest, theHiddenNameAStoppedMoveLeftBesideAnItemGoes)
{
    testing::TempDir dir;
    const fs::path docs = dir / "Docs";
    const fs::path files = dir / "Trash/files";
    fs::create_directories(docs);
    fs::create_directories(files);
    const auto identityOf = [](const fs::path& path) {
        struct stat status {};
        EXPECT_EQ(::lstat(path.c_str(), &status), 0);
        return ItemIdentity{static_cast<std::int64_t>(status.st_dev), status.st_ino};
    };
    const auto aside = [&](char digit) {
        return docs / (".korvane-moved-" + std::string(32, digit));
    };
    // report.txt: in the Trash by link, its old name aside.
    dir.writeFile("Docs/report.txt", "report");
    const ItemIdentity report = identityOf(docs / "report.txt");
    fs::create_hard_link(docs / "report.txt", files / "report.txt");
    fs::rename(docs / "report.txt", aside('1'));
    // old.log: deleted for good, its old name left aside.
    dir.writeFile("Docs/old.log", "old");
    const ItemIdentity old = identityOf(docs / "old.log");
    fs::rename(docs / "old.log", aside('2'));
    // Another program's file under such a name stays.
    dir.writeFile("Docs/.korvane-moved-" + std::string(32, '3'), "theirs");

    std::vector<OperationItem> items{
        operationItem((docs / "report.txt").string(), State::movedToTrash,
                      (files / "report.txt").string()),
        operationItem((docs / "old.log").string(), State::permanentlyDeleted)};
    items[0].movedIdentity = report;
    items[1].movedIdentity = old;
    const OperationRecord repaired = repairedAfterInterruption(
        operationRecord(Status::committing, items), launch, InterruptionProbe::live(nullptr));

    EXPECT_EQ(repaired.items[0].state, State::movedToTrash);
    EXPECT_EQ(repaired.items[1].state, State::permanentlyDeleted);
    EXPECT_FALSE(fs::exists(aside('1')));
    EXPECT_EQ(testing::contentsOf(aside('2').string()), "old");
    EXPECT_TRUE(fs::exists(aside('3')));
    EXPECT_EQ(testing::contentsOf((files / "report.txt").string()), "report");
}

// A put back stopped between making the placeholder at an item's former
// place and the rename leaves that empty entry, which blocks the place for
// any program until Put Back is pressed again. The next start removes it as
// the item's Trash record names it, the item staying in the Trash with its
// record; nothing else at a former place goes, however empty:
//   app      its recorded empty folder                       -> goes
//   notes    its recorded empty file                         -> goes
//   game     an empty folder with no permission bits that no record names
//                                                            -> stays
//   tool     its recorded folder, filled since by its program -> stays
//   log      its recorded file, written since                 -> stays
//   music    the recorded placeholder, but the record names another place
//                                                            -> stays
TEST(LaunchRepairTest, thePlaceholderAStoppedPutBackLeftAtAFormerPlaceGoes)
{
    testing::TempDir dir;
    const fs::path home = fs::canonical(dir.path());
    fs::create_directories(home / "Trash/files");
    fs::create_directories(home / "Trash/info");
    fs::create_directories(home / "Data");
    struct Case {
        std::string name;
        std::string shape; // "folder", "file"
        bool recorded;
        std::string since; // "", "filled", "elsewhere"
        bool goes;
    };
    const std::vector<Case> cases{
        {"app", "folder", true, "", true},         {"notes", "file", true, "", true},
        {"game", "folder", false, "", false},      {"tool", "folder", true, "filled", false},
        {"log", "file", true, "filled", false},    {"music", "folder", true, "elsewhere", false},
    };
    std::vector<OperationItem> items;
    for (const Case& c : cases) {
        const fs::path place = home / "Data" / c.name;
        const fs::path trashed = home / "Trash/files" / c.name;
        fs::create_directories(trashed);
        dir.writeFile("Trash/files/" + c.name + "/inside", c.name);
        if (c.shape == "folder") {
            fs::create_directory(place);
        } else {
            std::ofstream(place).flush();
        }
        ::chmod(place.c_str(), c.recorded ? (c.shape == "folder" ? 0700 : 0600) : 0);
        std::string record =
            TrashInfo::contents(c.since == "elsewhere" ? (home / "Other" / c.name).string()
                                                       : place.string(),
                                Date::fromSecondsSince1970(0));
        if (c.recorded) {
            record += trash_placement::placeholderLine(
                trash_placement::PlaceholderPlace::formerPlace,
                platform::placeholderRecordOf(platform::freshEntry(AT_FDCWD, place).value()));
        }
        dir.writeFile("Trash/info/" + c.name + ".trashinfo", record);
        if (c.since == "filled") {
            if (c.shape == "folder") {
                dir.writeFile("Data/" + c.name + "/settings", "theirs");
            } else {
                dir.writeFile("Data/" + c.name, "theirs");
            }
        }
        items.push_back(operationItem(place.string(), State::movedToTrash, trashed.string()));
    }
    // Not in the Trash any more: what is at its former place is its own.
    items.push_back(operationItem((home / "Data/app").string(), State::restored,
                                  (home / "Trash/files/app").string()));

    const std::vector<OperationRecord> records{operationRecord(Status::succeeded, items)};
    settleStoppedPutBacks(records, InterruptionProbe::live(nullptr));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exists((home / "Data" / c.name).string()), !c.goes);
        EXPECT_EQ(testing::contentsOf((home / "Trash/files" / c.name / "inside").string()), c.name);
        EXPECT_TRUE(exists((home / "Trash/info" / (c.name + ".trashinfo")).string()));
        ::chmod((home / "Data" / c.name).c_str(), 0700);
    }
    EXPECT_EQ(testing::contentsOf((home / "Data/tool/settings").string()), "theirs");
    EXPECT_EQ(testing::contentsOf((home / "Data/log").string()), "theirs");
    // The record no longer names it: an entry made there later with its
    // inode is not taken for it.
    fs::create_directory(home / "Data/app");
    EXPECT_EQ(trash_placement::recordedPlaceholder(
                  testing::contentsOf((home / "Trash/info/app.trashinfo").string()),
                  trash_placement::PlaceholderPlace::formerPlace),
              std::nullopt);
}

// An item whose deletion for good had begun (its intent written) is
// settled from what is left at its Trash place: nothing there (its folder
// there to look in) is deleted; a folder still there was deleted part way; a
// file still there was not deleted at all (one unlink); anything else, or a
// place that cannot be looked at, decides nothing.
TEST(LaunchRepairTest, anItemWhoseDeletionBeganIsSettledFromWhatIsLeft)
{
    enum class At { nothing, file, folder, other, noFolder };
    struct Case {
        State before;
        At trash;
        State after;
        bool deletionBegun; // after
        std::optional<std::int64_t> failureCode;
    };
    const Case cases[] = {
        {State::movedToTrash, At::nothing, State::permanentlyDeleted, true, std::nullopt},
        {State::rollbackFailed, At::nothing, State::permanentlyDeleted, true, std::nullopt},
        {State::partlyDeleted, At::nothing, State::permanentlyDeleted, true, std::nullopt},
        {State::movedToTrash, At::folder, State::partlyDeleted, true, 2},
        {State::movedToTrash, At::file, State::movedToTrash, false, 5},
        {State::movedToTrash, At::other, State::movedToTrash, true, 5},
        {State::movedToTrash, At::noFolder, State::movedToTrash, true, 5},
    };
    testing::TempDir dir;
    std::vector<OperationItem> items;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string n = std::to_string(i);
        const std::string trashed =
            (dir / (c.trash == At::noFolder ? "unmounted/trash" + n : "trash" + n)).string();
        ItemIdentity identity{1, 1};
        if (c.trash == At::file || c.trash == At::folder || c.trash == At::other) {
            if (c.trash == At::folder) {
                dir.writeFile("trash" + n + "/left", "x");
            } else {
                dir.writeFile("trash" + n, "x");
            }
            struct stat status {};
            ASSERT_EQ(::lstat(trashed.c_str(), &status), 0);
            if (c.trash != At::other) {
                identity = {static_cast<std::int64_t>(status.st_dev), status.st_ino};
            }
        }
        items.push_back(operationItem((dir / ("original" + n)).string(), c.before, trashed));
        items.back().movedIdentity = identity;
        items.back().deletionBegun = true;
        // A failure the deletion gave keeps its place on a partly deleted one.
        if (c.before != State::partlyDeleted) {
            items.back().failure = OperationFailure{OperationFailureKind::other, "POSIX", 5,
                                                    "Input/output error.", std::nullopt};
        }
    }
    items[3].failure.reset();
    const OperationRecord repaired = reconciledAfterInterruption(
        operationRecord(Status::committing, items), launch, InterruptionProbe::live(nullptr));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        const OperationItem& item = repaired.items[i];
        EXPECT_EQ(item.state, cases[i].after);
        EXPECT_EQ(item.deletionBegun, cases[i].deletionBegun);
        EXPECT_EQ(item.failure ? std::optional(item.failure->code) : std::nullopt,
                  cases[i].failureCode);
    }
}

TEST(LaunchRepairTest, onlyRecordsInProgressAreRepairedAndAnEarlierFailureStays)
{
    const auto nowhere = [](const std::string&) { return false; };
    for (Status status : {Status::preparing, Status::committing, Status::rollingBack}) {
        SCOPED_TRACE(std::string(rawValue(status)));
        OperationRecord record = operationRecord(status, {operationItem("/x")});
        EXPECT_EQ(reconciledAfterInterruption(record, launch, nowhere).status, Status::interrupted);
        record.failure = OperationFailure{OperationFailureKind::journalUnavailable, "SQLite", 10,
                                          "Korvane couldn't save this operation.", std::nullopt};
        EXPECT_EQ(reconciledAfterInterruption(record, launch, nowhere).failure, record.failure);
    }
    for (Status status : {Status::succeeded, Status::failed, Status::cancelled, Status::rolledBack,
                          Status::partial, Status::interrupted, Status::restored}) {
        SCOPED_TRACE(std::string(rawValue(status)));
        const OperationRecord record = operationRecord(status, {operationItem("/x")});
        EXPECT_EQ(reconciledAfterInterruption(record, launch, nowhere), record);
    }
}

// The deletion folders a stop left are settled once, with the items of every
// record to repair, before any item is looked for; and not at all while a
// removal still runs (its record written by a store still open), whose
// deletion folder may be the one it works in now. Meanwhile a stopped record
// whose deletion for good had begun stays in progress as it was, for part of
// it may lie in a deletion folder, and the repair once that removal ended
// settles it; one that deleted nothing for good is repaired at once.
TEST(LaunchRepairTest, theDeletionFoldersAreSettledFirstAndOnlyWhileNoRemovalRuns)
{
    for (const bool anotherRuns : {false, true}) {
        SCOPED_TRACE(anotherRuns ? "another removal runs" : "none runs");
        testing::TempDir dir;
        const std::string path = (dir / "history.sqlite").string();
        const OperationRecord stopped =
            operationRecord(Status::committing, {operationItem("/a"), operationItem("/b")});
        OperationItem begun = operationItem("/d", State::movedToTrash, "/Trash/files/d");
        begun.deletionBegun = true;
        const OperationRecord deleting =
            operationRecord(Status::committing, {operationItem("/e", State::movedToTrash), begun});
        const OperationRecord running = operationRecord(Status::committing, {operationItem("/c")});
        {
            auto writer = LocalStore::onDisk(path);
            ASSERT_TRUE(writer.has_value());
            ASSERT_TRUE((*writer)->saveOperation(stopped));
            ASSERT_TRUE((*writer)->saveOperation(deleting));
        }
        auto runner = LocalStore::onDisk(path);
        ASSERT_TRUE(runner.has_value());
        if (anotherRuns) {
            ASSERT_TRUE((*runner)->saveOperation(running));
        }
        auto store = LocalStore::onDisk(path);
        ASSERT_TRUE(store.has_value());

        std::vector<std::string> heard;
        InterruptionProbe probe = InterruptionProbe::locating([&](const std::string& at) {
            heard.push_back("look at " + at);
            return false;
        });
        probe.settleDeletionFolders = [&](std::span<const OperationItem> items) {
            std::set<std::string> paths; // the records' order is not asserted
            for (const OperationItem& item : items) {
                paths.insert(item.originalPath);
            }
            std::string settled = "settle";
            for (const std::string& at : paths) {
                settled += " " + at;
            }
            heard.push_back(settled);
        };
        const auto settles = [](const std::string& h) { return h.starts_with("settle"); };
        const auto repairedIDs = [](const LaunchRepair& repair) {
            std::set<Uuid> ids;
            for (const OperationRecord& record : repair.repaired) {
                ids.insert(record.id);
            }
            return ids;
        };
        const auto repair = repairInterruptedOperations(**store, launch, probe);
        ASSERT_TRUE(repair.has_value());
        EXPECT_EQ(repair->running.size(), anotherRuns ? 1u : 0u);
        ASSERT_FALSE(heard.empty());
        if (!anotherRuns) {
            EXPECT_EQ(heard.front(), "settle /a /b /d /e");
            EXPECT_EQ(std::ranges::count_if(heard, settles), 1);
            EXPECT_EQ(repairedIDs(*repair), (std::set{stopped.id, deleting.id}));
            EXPECT_EQ(repair->unsettled, std::vector<Uuid>{});
            continue;
        }
        EXPECT_EQ(std::ranges::count_if(heard, settles), 0);
        EXPECT_EQ(repairedIDs(*repair), std::set{stopped.id});
        EXPECT_EQ(repair->unsettled, std::vector{deleting.id});
        const auto stored = (*store)->operations();
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(std::ranges::count(stored->value, deleting), 1);

        // The other removal ends: the next repair settles and repairs it.
        runner->reset();
        heard.clear();
        const auto later = repairInterruptedOperations(**store, launch, probe);
        ASSERT_TRUE(later.has_value());
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.front(), "settle /c /d /e");
        EXPECT_EQ(repairedIDs(*later), (std::set{running.id, deleting.id}));
        EXPECT_EQ(later->unsettled, std::vector<Uuid>{});
    }
}

TEST(LaunchRepairTest, theStoredHistoryIsRepairedPastAnUnreadableRow)
{
    testing::TempDir dir;
    const std::string path = (dir / "history.sqlite").string();
    OperationRecord running = operationRecord(Status::committing, {operationItem("/nowhere")});
    running.requestedAt = Date::fromSecondsSince1970(30);
    const OperationRecord done = operationRecord(Status::succeeded, {operationItem("/nowhere")});
    OperationRecord damaged = operationRecord(Status::committing, {});
    damaged.requestedAt = Date::fromSecondsSince1970(50);
    {
        // Written by a run that ended: its store, and with it the locks of
        // its records in progress, is gone before the next start repairs.
        auto writer = LocalStore::onDisk(path);
        ASSERT_TRUE(writer.has_value());
        for (const OperationRecord* record :
             std::initializer_list<const OperationRecord*>{&running, &done, &damaged}) {
            ASSERT_TRUE((*writer)->saveOperation(*record));
        }
    }
    auto store = LocalStore::onDisk(path);
    ASSERT_TRUE(store.has_value());
    {
        auto raw = SQLiteDatabase::open(path);
        ASSERT_TRUE(raw.has_value());
        ASSERT_TRUE(raw->run("UPDATE operations SET json = '{\"status\": 7}' WHERE id = ?",
                             {SQLValue::text(damaged.id.text())}));
    }

    const auto repair = repairInterruptedOperations(**store, launch, exists);
    ASSERT_TRUE(repair.has_value());
    ASSERT_EQ(repair->unreadable.size(), 1u);
    EXPECT_EQ(repair->unreadable[0].key, damaged.id.text());
    ASSERT_EQ(repair->repaired.size(), 1u);
    EXPECT_EQ(repair->repaired[0], reconciledAfterInterruption(running, launch, exists));
    EXPECT_TRUE(repair->unsaved.empty());

    const auto stored = (*store)->operations();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->value, (std::vector{done, repair->repaired[0]})); // newest first
}

} // namespace
} // namespace korvane::launch_repair_test
