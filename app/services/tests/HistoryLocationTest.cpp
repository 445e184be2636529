/*
 * Checks where the history database lies, how an earlier product's history folder is taken over,
 * and how a damaged history is moved aside. The order matters at each start: openLiveHistory first
 * lets LegacyHistoryMigration move the "Pellune" folder to "Korvane", and opens a database only if
 * that did not fail. Each test builds a small support folder, runs one step and compares the names
 * found afterwards, since a refused or failed step must leave them as they were. A fixed stampTime
 * makes the names of damaged histories predictable.
 */
#include "services/HistoryLocation.h"

#include "services/LegacyHistoryMigration.h"
#include "testing/ChildProcess.h"
#include "testing/FuseMirror.h"
#include "testing/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace korvane::app::history_location_test {
namespace {

namespace fs = std::filesystem;
using Outcome = LegacyHistoryMigration::Outcome;

// Names of one level only, without going into subfolders. A set makes the comparison independent
// of the order in which the file system lists them.
std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// 2026-12-15 04:11:14 UTC
const auto stampTime = std::chrono::system_clock::time_point(std::chrono::seconds(1797307874));

TEST(HistoryLocationTest, databaseLiesInTheKorvaneFolder)
{
    EXPECT_EQ(historyDatabaseLocation("/data"), "/data/Korvane/history.sqlite");
    // Without an argument the base folder depends on the environment, so only the end of the path
    // is checked.
    EXPECT_TRUE(historyDatabaseLocation().ends_with("/Korvane/history.sqlite"));
}

TEST(LegacyHistoryMigrationTest, outcomesOfTheEarlierFolder)
{
    struct Case {
        const char* name;
        std::vector<std::string> earlierFiles; // empty: no earlier folder
        bool currentExists;
        Outcome::Kind expected;
    };
    // The folder moves only if it holds a history and nothing unknown: the log and .DS_Store are
    // accepted, notes.txt is not. An unrelated file without a history counts as nothing to move.
    // When the new folder exists too, that decides the outcome, whatever else the earlier one
    // holds.
    const Case cases[] = {
        {"history with its log",
         {"history.sqlite", "history.sqlite-wal", ".DS_Store"},
         false,
         Outcome::Kind::moved},
        {"no earlier folder", {}, false, Outcome::Kind::nothingToMove},
        {"only an unrelated file", {"notes.txt"}, false, Outcome::Kind::nothingToMove},
        {"history and an unrelated file",
         {"history.sqlite", "notes.txt"},
         false,
         Outcome::Kind::unrecognisedContents},
        {"both present", {"history.sqlite", "notes.txt"}, true, Outcome::Kind::bothPresent},
    };
    for (const Case& c : cases) {
        korvane::testing::TempDir support;
        for (const std::string& file : c.earlierFiles) {
            support.writeFile("Pellune/" + file, "data");
        }
        // An empty folder is enough to count as present.
        if (c.currentExists) {
            support.makeFolder("Korvane");
        }
        const auto before = namesIn(support.path());
        EXPECT_EQ(LegacyHistoryMigration::run(support.path().string()).kind, c.expected) << c.name;
        // The earlier folder must be gone and all its files must lie in the new one. For every
        // other outcome the top level must be unchanged.
        if (c.expected == Outcome::Kind::moved) {
            EXPECT_EQ(namesIn(support.path()), std::set<std::string>{"Korvane"});
            EXPECT_EQ(namesIn(support / "Korvane"),
                      std::set<std::string>(c.earlierFiles.begin(), c.earlierFiles.end()));
        } else {
            EXPECT_EQ(namesIn(support.path()), before) << c.name;
        }
    }
}

// A home on FUSE (bindfs here), NFS or 9p refuses the rename flag that
// never replaces; the earlier history still moves, by what such a file
// system offers that is as safe.
TEST(LegacyHistoryMigrationTest, theEarlierHistoryMovesOnAFuseHome)
{
    korvane::testing::TempDir dir;
    const std::string disk = dir.makeFolder("disk").string();
    const std::string support = dir.makeFolder("support").string();
    const auto seen = korvane::testing::runWithFuseMirror(disk, support, [&] {
        // Written on the disk side but looked for through the support side, so its name in the
        // result proves that the mirror was really mounted during the move.
        std::ofstream(disk + "/placeholder");
        fs::create_directories(support + "/Pellune");
        std::ofstream(support + "/Pellune/history.sqlite") << "data";
        const Outcome moved = LegacyHistoryMigration::run(support);
        // On failure the description takes the place of "moved", so the comparison in the parent
        // prints the reason.
        std::string text = moved.kind == Outcome::Kind::moved ? "moved" : moved.description();
        for (const std::string& name : namesIn(support))
            text += " " + name;
        return text;
    });
    ASSERT_TRUE(seen) << "a private mount namespace could not be made";
    EXPECT_EQ(*seen, "moved Korvane placeholder");
}

TEST(LegacyHistoryMigrationTest, earlierNameThatIsNoFolderIsLeftAlone)
{
    korvane::testing::TempDir support;
    // Makes a plain file called "Pellune"; "history.sqlite" is only its content.
    support.writeFile("Pellune", "history.sqlite");
    EXPECT_EQ(LegacyHistoryMigration::run(support.path().string()).kind,
              Outcome::Kind::unrecognisedContents);
    support.makeFolder("target");
    support.writeFile("target/history.sqlite");
    // Now the name is a link to a folder that does hold a history, and it must still be refused.
    // The link is made under another name and renamed once the plain file is out of the way.
    fs::create_directory_symlink(support / "target", support / "Link");
    fs::rename(support / "Pellune", support / "file");
    fs::rename(support / "Link", support / "Pellune");
    EXPECT_EQ(LegacyHistoryMigration::run(support.path().string()).kind,
              Outcome::Kind::unrecognisedContents);
}

TEST(LegacyHistoryMigrationTest, failedMoveStopsTheOpeningAndIsRetriedNextStart)
{
    korvane::testing::TempDir support;
    support.writeFile("Pellune/history.sqlite", "old data");
    // Takes the place of the renaming step and always answers EXDEV, the error for a rename
    // between two file systems, so the failure needs no special mount.
    const auto refuse = [](int, const char*, const char*) { return EXDEV; };

    EXPECT_EQ(LegacyHistoryMigration::run(support.path().string(), refuse),
              (Outcome{Outcome::Kind::failed, "POSIX", EXDEV}));
    const auto opened = openLiveHistory(support.path().string(), refuse);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind, HistoryOpenError::Kind::earlierHistoryNotMoved);
    // No empty history was made beside the earlier one.
    EXPECT_EQ(namesIn(support.path()), std::set<std::string>{"Pellune"});

    // The next start moves it; the moved file is then the one opened.
    fs::remove(support / "Pellune/history.sqlite");
    {
        // The text file from before is no database, so a real one is made in the earlier place.
        // The inner scope lets go of it before its folder is moved.
        auto earlier = LocalStore::onDisk((support / "Pellune/history.sqlite").string());
        ASSERT_TRUE(earlier);
    }
    const auto reopened = openLiveHistory(support.path().string());
    ASSERT_TRUE(reopened) << reopened.error().description();
    // The history was opened at the new place, and the earlier folder is gone, so it was moved and
    // not copied.
    EXPECT_EQ((*reopened)->fileURL(), historyDatabaseLocation(support.path().string()));
    EXPECT_FALSE(fs::exists(support / "Pellune"));
}

TEST(HistoryLocationTest, openingMakesTheHistoryAndRefusesOrphanedLogs)
{
    korvane::testing::TempDir support;
    const std::string database = historyDatabaseLocation(support.path().string());
    {
        const auto opened = openLiveHistory(support.path().string());
        ASSERT_TRUE(opened) << opened.error().description();
    }
    EXPECT_TRUE(fs::exists(database));

    // Leaves a log without its database. A new database made under the same name would be paired
    // with a log that belongs to another one, so opening must refuse and make no file.
    fs::remove(database);
    support.writeFile("Korvane/history.sqlite-wal", "log of another database");
    const auto refused = openLiveHistory(support.path().string());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, HistoryOpenError::Kind::orphanedCompanions);
    EXPECT_FALSE(fs::exists(database));
}

TEST(HistoryLocationTest, damagedNameCarriesTheUtcStamp)
{
    // The stamp goes before the extension, or at the end if there is none. The time is written
    // without colons: 04:11:14 becomes 041114.
    EXPECT_EQ(damagedHistoryName("history.sqlite", stampTime),
              "history (damaged 2026-12-15T041114).sqlite");
    EXPECT_EQ(damagedHistoryName("history", stampTime), "history (damaged 2026-12-15T041114)");
}

TEST(HistoryLocationTest, movesTheDatabaseWithItsCompanions)
{
    for (const bool withCompanions : {false, true}) {
        korvane::testing::TempDir folder;
        folder.writeFile("history.sqlite", "db");
        if (withCompanions) {
            folder.writeFile("history.sqlite-wal", "wal");
            folder.writeFile("history.sqlite-shm", "shm");
        }
        const auto moved = moveDamagedHistoryAside((folder / "history.sqlite").string(), stampTime);
        ASSERT_TRUE(moved) << moved.error().description();
        EXPECT_EQ(*moved, (folder / "history (damaged 2026-12-15T041114).sqlite").string());
        std::set<std::string> expected = {"history (damaged 2026-12-15T041114).sqlite"};
        if (withCompanions) {
            // The suffix follows the whole new name, extension included. SQLite finds a log by
            // adding "-wal" to the database's name, so the moved files still belong together.
            expected.insert("history (damaged 2026-12-15T041114).sqlite-wal");
            expected.insert("history (damaged 2026-12-15T041114).sqlite-shm");
        }
        EXPECT_EQ(namesIn(folder.path()), expected);
    }
}

// A history whose database is gone but whose log stayed behind never opens
// again; moving it aside must clear the way, and with nothing there at all
// the move says so instead of claiming success.
TEST(HistoryLocationTest, companionsWithoutTheirDatabaseMoveAlone)
{
    korvane::testing::TempDir support;
    support.writeFile("Korvane/history.sqlite-wal", "log of a lost database");
    support.writeFile("Korvane/history.sqlite-shm", "index");
    const std::string database = historyDatabaseLocation(support.path().string());
    // Confirms the starting point: with only the companions there, the history does not open.
    ASSERT_FALSE(openLiveHistory(support.path().string()));

    const auto moved = moveDamagedHistoryAside(database, stampTime);
    // The move counts as done although the database itself was missing, because the companions did
    // move.
    ASSERT_TRUE(moved) << moved.error().description();
    EXPECT_EQ(namesIn(support.path() / "Korvane"),
              (std::set<std::string>{"history (damaged 2026-12-15T041114).sqlite-wal",
                                     "history (damaged 2026-12-15T041114).sqlite-shm"}));
    const auto opened = openLiveHistory(support.path().string());
    EXPECT_TRUE(opened) << opened.error().description();

    korvane::testing::TempDir empty;
    const auto nothing = moveDamagedHistoryAside((empty / "history.sqlite").string(), stampTime);
    ASSERT_FALSE(nothing);
    EXPECT_EQ(nothing.error().kind, HistoryMoveError::Kind::moveFailed);
    // With neither database nor companions there, the error is that of a missing file.
    EXPECT_EQ(nothing.error().code, ENOENT);
}

TEST(HistoryLocationTest, takenNameMovesNothing)
{
    korvane::testing::TempDir folder;
    folder.writeFile("history.sqlite", "db");
    folder.writeFile("history.sqlite-wal", "wal");
    // Has exactly the name that stampTime leads to. The earlier damaged history must not be
    // overwritten, and the database and its log stay where they are.
    folder.writeFile("history (damaged 2026-12-15T041114).sqlite", "earlier");
    const auto before = namesIn(folder.path());
    const auto moved = moveDamagedHistoryAside((folder / "history.sqlite").string(), stampTime);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().kind, HistoryMoveError::Kind::fileExists);
    // The error names the taken path, not the history that was to be moved.
    EXPECT_EQ(moved.error().path, (folder / "history (damaged 2026-12-15T041114).sqlite").string());
    EXPECT_EQ(namesIn(folder.path()), before);
}

TEST(HistoryLocationTest, failedCompanionMoveIsUndone)
{
    // The log's new name is taken ("-shm" for the second companion): the
    // moves already made are put back, so the database stays with its log.
    for (const char* taken : {"-wal", "-shm"}) {
        korvane::testing::TempDir folder;
        folder.writeFile("history.sqlite", "db");
        folder.writeFile("history.sqlite-wal", "wal");
        folder.writeFile("history.sqlite-shm", "shm");
        // With "-wal" taken, only the database has moved and must come back; with "-shm" taken,
        // both the database and the log must.
        folder.writeFile(std::string("history (damaged 2026-12-15T041114).sqlite") + taken,
                         "other");
        const auto before = namesIn(folder.path());
        const auto moved = moveDamagedHistoryAside((folder / "history.sqlite").string(), stampTime);
        ASSERT_FALSE(moved) << taken;
        // This differs from fileExists, which is given when the database's own new name is taken
        // and nothing has moved yet.
        EXPECT_EQ(moved.error().kind, HistoryMoveError::Kind::companionMoved) << taken;
        EXPECT_EQ(moved.error().code, EEXIST);
        EXPECT_EQ(namesIn(folder.path()), before) << taken;
    }
}

} // namespace
} // namespace korvane::app::history_location_test
