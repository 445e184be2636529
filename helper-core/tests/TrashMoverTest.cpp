#include "helper-core/TrashMover.h"

#include "helper-core/TrashInfo.h"
#include "helper-core/TrashPlacement.h"
#include "platform/EntryMount.h"
#include "platform/MountTable.h"
#include "platform/XdgTrash.h"
#include "support/PathNesting.h"
#include "testing/ChildProcess.h"
#include "testing/FakeClock.h"
#include "testing/FuseMirror.h"
#include "testing/LayeredOverlay.h"
#include "testing/TempDir.h"

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <span>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace korvane::trash_mover_test {

inline void PrintTo(const TrashMoveError& error, std::ostream* out)
{
    *out << rawValue(error.kind) << " " << error.systemError;
}

inline void PrintTo(TrashMoveError::Kind kind, std::ostream* out)
{
    *out << rawValue(kind);
}

namespace {

namespace fs = std::filesystem;
using Kind = TrashMoveError::Kind;

// Always names one Trash folder, whatever the item: lets a test put the Trash
// on another file system than the item.
class FixedTrashLocations final : public platform::TrashLocations {
public:
    explicit FixedTrashLocations(platform::TrashFolder folder)
        : m_folder(std::move(folder))
    {
    }
    platform::TrashFolder homeTrash() const override { return m_folder; }
    std::expected<platform::TrashFolder, platform::TrashError>
    trashFor(const std::string&) const override
    {
        return m_folder;
    }
    std::vector<platform::TrashFolder> trashFolders() const override { return {m_folder}; }
    std::expected<std::vector<platform::TrashFolder>, int> trashFolderCandidates() const override
    {
        return std::vector<platform::TrashFolder>{};
    }
    uid_t userID() const override { return ::geteuid(); }
    platform::TrashPlacement placement(std::string_view) const override
    {
        return platform::TrashPlacement::outside;
    }

private:
    platform::TrashFolder m_folder;
};

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// The mount points of this process's mount table at or below `folder`.
std::vector<std::string> mountsAtOrBelow(const std::string& folder)
{
    std::vector<std::string> found;
    for (const platform::MountPoint& mount : platform::currentMountTable()) {
        if (isAtOrBelow(mount.path, folder)) {
            found.push_back(mount.path);
        }
    }
    return found;
}

// Whether a mount begins at `path`.
bool isMountRoot(const std::string& path)
{
    const auto entry = platform::entryMount(AT_FDCWD, path);
    return entry && entry->isMountRoot;
}

// Gives everything at and below `folder` to the unprivileged test user, and
// lets that user open the folders above it, `reachable`, as the Trash is
// opened: one folder at a time from "/".
void giveToUnprivilegedUser(const fs::path& folder, const std::vector<fs::path>& reachable)
{
    for (const fs::path& above : reachable) {
        fs::permissions(above, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
    }
    ::lchown(folder.c_str(), testing::unprivilegedUserID, testing::unprivilegedUserID);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        ::lchown(entry.path().c_str(), testing::unprivilegedUserID, testing::unprivilegedUserID);
    }
}

// Switches this process (a child) to the unprivileged test user.
bool becomeUnprivilegedUser()
{
    return ::setgroups(0, nullptr) == 0 &&
           ::setresgid(testing::unprivilegedUserID, testing::unprivilegedUserID,
                       testing::unprivilegedUserID) == 0 &&
           ::setresuid(testing::unprivilegedUserID, testing::unprivilegedUserID,
                       testing::unprivilegedUserID) == 0;
}

// The fixture: a home folder whose data folder does not exist yet, so the
// first move makes home/.local/share/Trash/{files,info}.
//
//   home/Caches/app/data
//   home/Caches/report.pdf
class TrashMoverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir.writeFile("home/Caches/app/data", "data");
        m_dir.writeFile("home/Caches/report.pdf", "pdf");
    }

    std::string path(std::string_view relative) const
    {
        return (fs::canonical(m_dir.path()) / relative).string();
    }
    std::string trashPath() const { return path("home/.local/share/Trash"); }

    TrashMover mover() const
    {
        return TrashMover(std::make_shared<platform::XdgTrash>(platform::XdgTrash::Environment{
                              path("home"), std::nullopt, ::geteuid(), {}}),
                          std::make_shared<testing::FakeClock>());
    }

    int openFolder(const std::string& folder)
    {
        const int descriptor = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        EXPECT_GE(descriptor, 0) << folder;
        m_descriptors.push_back(descriptor);
        return descriptor;
    }

    static ItemIdentity identity(const std::string& item)
    {
        struct stat status {};
        EXPECT_EQ(::lstat(item.c_str(), &status), 0) << item;
        return ItemIdentity{static_cast<std::int64_t>(status.st_dev), status.st_ino};
    }

    std::expected<TrashMover::TrashedItem, TrashMoveError> trash(const std::string& relative)
    {
        const std::string item = path(relative);
        const fs::path itemPath(item);
        return mover().trashItem(openFolder(itemPath.parent_path()), itemPath.filename(),
                                 identity(item), item);
    }

    void expectASwappedObjectThatCannotGoBackNamedInTheError();
    void expectASwappedObjectNeverMoved(const std::string& disk);

    void TearDown() override
    {
        for (int descriptor : m_descriptors) {
            ::close(descriptor);
        }
    }

    testing::TempDir m_dir;
    std::vector<int> m_descriptors;
};

TEST_F(TrashMoverTest, movesTheItemWithItsRecordIntoAFreshTrash)
{
    const std::string original = path("home/Caches/app");
    const ItemIdentity before = identity(original);

    const auto trashed = trash("home/Caches/app");

    ASSERT_TRUE(trashed) << trashed.error().description();
    EXPECT_EQ(trashed->path, trashPath() + "/files/app");
    EXPECT_EQ(trashed->recordPath, trashPath() + "/info/app.trashinfo");
    EXPECT_FALSE(fs::exists(original));
    EXPECT_EQ(identity(trashed->path), before);
    EXPECT_EQ(readFile(trashed->path + "/data"), "data");
    EXPECT_EQ(TrashInfo::pathValue(readFile(trashed->recordPath)), original);
    for (const char* folder : {"", "/files", "/info"}) {
        struct stat status {};
        ASSERT_EQ(::lstat((trashPath() + folder).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u) << folder;
    }
}

TEST_F(TrashMoverTest, theCallerHearsThePlaceBeforeTheMoveAndMayStopIt)
{
    const std::string original = path("home/Caches/report.pdf");
    const fs::path folder = fs::path(original).parent_path();
    m_dir.writeFile("home/.local/share/Trash/files/report.pdf", "older");

    // Heard with the record written and the item still in place.
    std::vector<TrashMover::TrashedItem> heard;
    const auto trashed = mover().trashItem(
        openFolder(folder), "report.pdf", identity(original), original,
        [&](const TrashMover::TrashedItem& destination) {
            heard.push_back(destination);
            EXPECT_TRUE(fs::exists(original));
            EXPECT_EQ(TrashInfo::pathValue(readFile(destination.recordPath)), original);
            return true;
        });
    ASSERT_TRUE(trashed) << trashed.error().description();
    EXPECT_EQ(heard, std::vector<TrashMover::TrashedItem>{*trashed});
    EXPECT_EQ(trashed->path, trashPath() + "/files/report.2.pdf");

    // Refused: nothing moves and no record stays.
    m_dir.writeFile("home/Caches/notes.txt", "notes");
    const std::string notes = path("home/Caches/notes.txt");
    const auto stopped = mover().trashItem(openFolder(folder), "notes.txt", identity(notes), notes,
                                           [](const TrashMover::TrashedItem&) { return false; });
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error(), (TrashMoveError{TrashMoveError::Kind::systemError, ECANCELED}));
    EXPECT_EQ(readFile(notes), "notes");
    EXPECT_FALSE(fs::exists(trashPath() + "/info/notes.txt.trashinfo"));
    EXPECT_FALSE(fs::exists(trashPath() + "/files/notes.txt"));
}

TEST_F(TrashMoverTest, aTakenNameInFilesOrInfoGivesTheNextFreeName)
{
    // files/report.pdf has no record (left by something else) and
    // info/report.2.pdf.trashinfo has no item: both names count as taken.
    m_dir.writeFile("home/.local/share/Trash/files/report.pdf", "older");
    m_dir.writeFile("home/.local/share/Trash/info/report.2.pdf.trashinfo", "[Trash Info]\n");

    const auto trashed = trash("home/Caches/report.pdf");

    ASSERT_TRUE(trashed) << trashed.error().description();
    EXPECT_EQ(trashed->path, trashPath() + "/files/report.3.pdf");
    EXPECT_EQ(readFile(trashPath() + "/files/report.pdf"), "older");
    EXPECT_FALSE(fs::exists(trashPath() + "/info/report.pdf.trashinfo"));
    EXPECT_EQ(readFile(trashPath() + "/info/report.2.pdf.trashinfo"), "[Trash Info]\n");
}

TEST(TrashMoverNamesTest, candidatesKeepTheExtensionAndFitWithTheRecordSuffix)
{
    const std::string accented = "\xC3\xA9"; // two bytes
    std::string longName;
    for (int i = 0; i < 200; ++i) {
        longName += accented;
    }
    struct Case {
        const char* name;
        std::string item;
        int attempt;
        std::string expected;
    };
    const Case cases[] = {
        {"first attempt", "report.pdf", 1, "report.pdf"},
        {"extension kept", "report.pdf", 2, "report.2.pdf"},
        {"last dot only", "archive.tar.gz", 3, "archive.tar.3.gz"},
        {"hidden name has no extension", ".cache", 2, ".cache.2"},
        {"no extension", "Folder", 12, "Folder.12"},
        {"long name cut on a character boundary", longName, 1, longName.substr(0, 244)},
        {"long name with suffix", longName + ".log", 2, longName.substr(0, 238) + ".2.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string candidate = TrashMover::candidateName(c.item, c.attempt);
        EXPECT_EQ(candidate, c.expected);
        EXPECT_LE(candidate.size() + std::string(".trashinfo").size(), 255u);
    }
}

TEST_F(TrashMoverTest, anItemThatChangedAfterTheCheckIsNotMoved)
{
    const std::string original = path("home/Caches/report.pdf");
    const ItemIdentity checked = identity(original);
    // Another file takes the name between the check and the move.
    fs::rename(original, path("home/Caches/report.old"));
    m_dir.writeFile("home/Caches/report.pdf", "new");

    const auto trashed =
        mover().trashItem(openFolder(path("home/Caches")), "report.pdf", checked, original);

    ASSERT_FALSE(trashed);
    EXPECT_EQ(trashed.error().kind, Kind::itemChanged);
    EXPECT_EQ(readFile(original), "new");
    EXPECT_FALSE(fs::exists(trashPath() + "/files/report.pdf"));

    fs::remove(original);
    const auto missing =
        mover().trashItem(openFolder(path("home/Caches")), "report.pdf", checked, original);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, Kind::itemMissing);
}

// The item is swapped for a link to a file outside right before the move,
// and its name is taken again right after it: the link cannot go back. It
// stays in the Trash with its record, and the error names its place so the
// user can see it; the outside file and the new item are left alone.
//   home/Caches/report.pdf -> ../outside.txt   (swapped in, moved)
//   home/Caches/report.pdf                     (new, after the rename)
void TrashMoverTest::expectASwappedObjectThatCannotGoBackNamedInTheError()
{
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch" : "single");
        const std::string original = path("home/Caches/report.pdf");
        m_dir.writeFile("home/Caches/report.pdf", "pdf");
        m_dir.writeFile("home/outside.txt", "outside");
        const ItemIdentity checked = identity(original);
        const auto swap = [&] {
            // Kept aside, so the link cannot be given its inode number.
            fs::rename(original, path(batch ? "home/aside-batch" : "home/aside"));
            fs::create_symlink(path("home/outside.txt"), original);
        };
        TrashMover moving = mover();
        moving.setAfterRenameForTesting([&] { m_dir.writeFile("home/Caches/report.pdf", "new"); });
        const int folder = openFolder(path("home/Caches"));
        std::expected<TrashMover::TrashedItem, TrashMoveError> moved;
        if (batch) {
            const TrashMover::Item item{folder, "report.pdf", checked, original};
            moved = moving.trashItems(std::span(&item, 1), [&](auto) {
                swap();
                return true;
            })[0];
        } else {
            moved = moving.trashItem(folder, "report.pdf", checked, original, [&](const auto&) {
                swap();
                return true;
            });
        }
        ASSERT_FALSE(moved);
        EXPECT_EQ(moved.error().kind, Kind::itemChanged);
        ASSERT_TRUE(moved.error().leftInTrash);
        const std::string left = *moved.error().leftInTrash;
        EXPECT_TRUE(fs::is_symlink(left)) << left;
        EXPECT_EQ(TrashMover::recordedOrigin(left), original);
        EXPECT_NE(moved.error().description().find(left), std::string::npos);
        EXPECT_EQ(readFile(original), "new");
        EXPECT_EQ(readFile(path("home/outside.txt")), "outside");
        fs::remove(left);
        fs::remove(fs::path(left).parent_path().parent_path() / "info" /
                   (fs::path(left).filename().string() + ".trashinfo"));
    }
}

TEST_F(TrashMoverTest, aSwappedObjectThatCannotGoBackIsNamedInTheError)
{
    // The suite runs on FUSE homes too, where no rename takes the link along.
    m_dir.writeFile("probe", "probe");
    const bool hasTheFlag = ::renameat2(AT_FDCWD, path("probe").c_str(), AT_FDCWD,
                                        path("probe2").c_str(), RENAME_NOREPLACE) == 0;
    if (!hasTheFlag) {
        expectASwappedObjectNeverMoved(path("home"));
        return;
    }
    expectASwappedObjectThatCannotGoBackNamedInTheError();
}

// On a FUSE home (bindfs), which has no RENAME_NOREPLACE, a file moves by
// link(), checked before its old name goes: the same swap is found before
// anything moves, in a copy of this test run in a private mount namespace.
// Nothing reaches the Trash, no record stays, and the link and the outside
// file are left as they are.
// Where the file system has no RENAME_NOREPLACE, a file moves by link(),
// and is checked before its old name goes: the same swap, made in `disk`
// (the folder the home shows, where another client works), is found before
// anything moves. Nothing reaches the Trash, no record stays, and the link
// and the outside file are left as they are.
void TrashMoverTest::expectASwappedObjectNeverMoved(const std::string& disk)
{
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch" : "single");
        // A name of its own each time: the mount's cache knows nothing of it.
        const std::string itemName = batch ? "notes.pdf" : "report.pdf";
        const std::string original = path("home/Caches/" + itemName);
        std::ofstream(disk + "/Caches/" + itemName) << "pdf";
        std::ofstream(disk + "/outside.txt") << "outside";
        const ItemIdentity checked = identity(original);
        // Made in the folder behind the mount, as another client does.
        const std::string behind = disk + "/Caches/" + itemName;
        const auto swap = [&] {
            fs::rename(behind, disk + (batch ? "/aside-batch" : "/aside"));
            fs::create_symlink(path("home/outside.txt"), behind);
        };
        const int folder = openFolder(path("home/Caches"));
        std::expected<TrashMover::TrashedItem, TrashMoveError> moved;
        if (batch) {
            const TrashMover::Item item{folder, itemName, checked, original};
            moved = mover().trashItems(std::span(&item, 1), [&](auto) {
                swap();
                return true;
            })[0];
        } else {
            moved = mover().trashItem(folder, itemName, checked, original, [&](const auto&) {
                swap();
                return true;
            });
        }
        ASSERT_FALSE(moved);
        EXPECT_EQ(moved.error().kind, Kind::itemChanged);
        EXPECT_FALSE(moved.error().leftInTrash);
        EXPECT_TRUE(fs::is_symlink(behind));
        EXPECT_EQ(readFile(disk + "/outside.txt"), "outside");
        EXPECT_TRUE(fs::is_empty(trashPath() + "/files"));
        EXPECT_TRUE(fs::is_empty(trashPath() + "/info"));
        fs::remove(behind);
    }
}

TEST_F(TrashMoverTest, aSwappedObjectIsNeverMovedOnFuse)
{
    if (!testing::insideMountNamespace()) {
        return;
    }
    const std::string home = path("home");
    const std::string disk = (fs::path(home).parent_path() / "disk").string();
    fs::rename(home, disk);
    fs::create_directories(home);
    const testing::FuseMirror mirror(disk, home);
    ASSERT_TRUE(mirror.mounted()) << mirror.failure();
    expectASwappedObjectNeverMoved(disk);
}

// A run stopped between writing an item's record and moving the item leaves
// a record without an item; one stopped between making the record and
// writing its text leaves it empty. Removing unused records takes exactly
// those of the items given that are still in place; every other record stays:
//   info/kept.trashinfo        names home/Caches/kept, still there: removed
//   info/kept.2.trashinfo      names it too: removed
//   info/kept.3.trashinfo      empty, a name a move of kept claims: removed
//   info/notes.4.txt.trashinfo holds no Path, a name notes.txt claims: removed
//   info/notes.txt.trashinfo   empty, but files/ holds notes.txt: stays
//   info/keeper.trashinfo      empty, a name kept never claims: stays
//   info/moved.trashinfo       names home/Caches/moved, which is in files/: stays
//   info/other.trashinfo       names home/Caches/other, not asked about: stays
//   info/gone.trashinfo        names home/Caches/gone, no longer there: stays
TEST_F(TrashMoverTest, unusedRecordsOfItemsStillInPlaceAreRemoved)
{
    m_dir.writeFile("home/Caches/kept", "k");
    m_dir.writeFile("home/Caches/moved", "m");
    m_dir.writeFile("home/Caches/other", "o");
    m_dir.writeFile("home/Caches/notes.txt", "n");
    ASSERT_TRUE(trash("home/Caches/moved"));
    const std::string info = trashPath() + "/info/";
    const auto record = [&](const std::string& name, const std::string& original) {
        std::ofstream(info + name + ".trashinfo")
            << TrashInfo::contents(path(original), Date::fromSecondsSince1970(0));
    };
    record("kept", "home/Caches/kept");
    record("kept.2", "home/Caches/kept");
    record("other", "home/Caches/other");
    record("gone", "home/Caches/gone");
    std::ofstream(info + "kept.3.trashinfo");
    std::ofstream(info + "notes.4.txt.trashinfo") << "[Trash Info]\nDeletionDa";
    std::ofstream(info + "notes.txt.trashinfo");
    m_dir.writeFile("home/.local/share/Trash/files/notes.txt", "someone's");
    std::ofstream(info + "keeper.trashinfo");

    const std::vector<std::string> asked{path("home/Caches/kept"), path("home/Caches/moved"),
                                         path("home/Caches/gone"), path("home/Caches/notes.txt")};
    EXPECT_EQ(mover().removeUnusedRecords(asked), 4u);
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(info)) {
        left.insert(entry.path().filename().string());
    }
    EXPECT_EQ(left, (std::set<std::string>{"moved.trashinfo", "other.trashinfo", "gone.trashinfo",
                                           "notes.txt.trashinfo", "keeper.trashinfo"}));
    EXPECT_EQ(mover().removeUnusedRecords(asked), 0u);
}

// The records of items deleted for good go once their name in files/ holds
// nothing; a record whose name an item holds again stays, and a place that
// is no Trash's files/ folder is never touched.
// A move on a file system without RENAME_NOREPLACE renames a folder (or a
// file where no hard links are made) over an empty entry made at its
// claimed name first, and writes that entry's identity into the record
// before the rename; a stop between the two leaves that entry with a record
// that names the item's identity while the item is still whole at its
// place. Removing unused records takes exactly those placeholders with their
// records; an entry that could be anything else stays, however empty:
//   files/app        empty folder, recorded, record names app as it is: both go
//   files/new.txt    empty file, recorded, record names new.txt: both go
//   files/app.2      empty folder, recorded, record names app by another
//                    identity (an earlier app, trashed when empty): both stay
//   files/app.3      empty folder, record without an identity (another
//                    program's): both stay
//   files/app.4      a folder with a file, recorded: stay
//   files/new.2.txt  a file with bytes, recorded: stay
//   files/new.3.txt  a second name of new.txt itself (a move by link()
//                    stopped before the old name went): both go, new.txt
//                    keeps its name
//   files/app.5      another program's empty folder at the claimed name, the
//                    record naming no placeholder: both stay
//   files/new.4.txt  another program's empty file likewise: both stay
//   files/app.6      empty folder, the record naming another placeholder
//                    (this one was put there after it went): both stay
TEST_F(TrashMoverTest, aPlaceholderLeftByAStoppedMoveGoesWithItsRecord)
{
    m_dir.writeFile("home/Caches/new.txt", "new");
    // The Trash as a first move makes it.
    ASSERT_TRUE(trash("home/Caches/report.pdf"));
    const std::string files = trashPath() + "/files/";
    const std::string info = trashPath() + "/info/";
    const ItemIdentity app = identity(path("home/Caches/app"));
    const ItemIdentity text = identity(path("home/Caches/new.txt"));
    struct Left {
        std::string name;
        std::string original;
        std::string shape; // "empty folder", "empty file", "folder", "file", "second name"
        std::optional<ItemIdentity> recorded;
        std::string placeholder; // "this", "none", "another"
        bool goes;
    };
    const std::vector<Left> cases{
        {"app", "home/Caches/app", "empty folder", app, "this", true},
        {"new.txt", "home/Caches/new.txt", "empty file", text, "this", true},
        {"app.2", "home/Caches/app", "empty folder", ItemIdentity{app.device, app.inode + 7},
         "this", false},
        {"app.3", "home/Caches/app", "empty folder", std::nullopt, "this", false},
        {"app.4", "home/Caches/app", "folder", app, "this", false},
        {"new.2.txt", "home/Caches/new.txt", "file", text, "this", false},
        {"new.3.txt", "home/Caches/new.txt", "second name", text, "none", true},
        {"app.5", "home/Caches/app", "empty folder", app, "none", false},
        {"new.4.txt", "home/Caches/new.txt", "empty file", text, "none", false},
        {"app.6", "home/Caches/app", "empty folder", app, "another", false},
    };
    using trash_placement::PlaceholderPlace;
    for (const Left& left : cases) {
        if (left.shape.ends_with("folder")) {
            fs::create_directories(files + left.name);
            if (left.shape == "folder") {
                std::ofstream(files + left.name + "/inside") << "inside";
            }
        } else if (left.shape == "second name") {
            fs::create_hard_link(path(left.original), files + left.name);
        } else {
            std::ofstream(files + left.name) << (left.shape == "file" ? "bytes" : "");
        }
        std::string record = TrashInfo::contents(path(left.original), Date::fromSecondsSince1970(0)) +
                             (left.recorded ? trash_placement::itemLine(*left.recorded) : "");
        if (left.placeholder != "none") {
            auto made = platform::freshEntry(AT_FDCWD, files + left.name);
            ASSERT_TRUE(made) << left.name;
            if (left.placeholder == "another") {
                made->identity.inode += 11;
            }
            record += trash_placement::placeholderLine(PlaceholderPlace::claimedName,
                                                       platform::placeholderRecordOf(*made));
        }
        std::ofstream(info + left.name + ".trashinfo") << record;
    }
    const std::vector<std::string> asked{path("home/Caches/app"), path("home/Caches/new.txt")};
    EXPECT_EQ(mover().removeUnusedRecords(asked), 3u);
    for (const Left& left : cases) {
        SCOPED_TRACE(left.name);
        EXPECT_EQ(fs::exists(fs::symlink_status(files + left.name)), !left.goes);
        EXPECT_EQ(fs::exists(info + left.name + ".trashinfo"), !left.goes);
    }
    EXPECT_EQ(readFile(path("home/Caches/app/data")), "data");
    EXPECT_EQ(readFile(path("home/Caches/new.txt")), "new");
    EXPECT_TRUE(fs::exists(files + "report.pdf"));
}

// Every record a move writes names the identity of its item, and of a
// placeholder made for it, read back as written; anything but that form, or
// such a line outside the record's "[Trash Info]" group, names none.
TEST(TrashPlacementTest, aRecordNamesItsItemsIdentity)
{
    using trash_placement::PlaceholderPlace;
    const ItemIdentity item{0x10300000002LL, 18446744073709551557ULL};
    const std::string record = TrashInfo::contents("/home/a", Date::fromSecondsSince1970(0));
    EXPECT_EQ(trash_placement::recordedItem(record + trash_placement::itemLine(item)), item);
    EXPECT_EQ(trash_placement::recordedItem(record), std::nullopt);
    const std::vector<std::string> refused{
        "X-Korvane-Item=12\n",
        "X-Korvane-Item=1:2x\n",
        "X-Korvane-Item=:2\n",
        "X-Korvane-Item=1:-2\n",
        "X-Korvane-Item=+1:2\n",
        "X-Korvane-Item=01:2\n",
        "X-Korvane-Item=1:02\n",
        "X-Korvane-Item=1:0\n",                    // inode 0
        "X-Korvane-Item=18446744073709551615:2\n", // device -1
        "X-Korvane-Item=9223372036854775808:2\n",  // 2^63, read as negative before
        "X-Korvane-Item=1:18446744073709551616\n", // past 64 bits
        "X-Korvane-Item=1:2:3.000000000\n",
        "[Other]\nX-Korvane-Item=1:2\n", // outside the group
    };
    for (const std::string& damaged : refused) {
        EXPECT_EQ(trash_placement::recordedItem(record + damaged), std::nullopt) << damaged;
    }
    EXPECT_EQ(trash_placement::recordedItem("X-Korvane-Item=1:2\n" + record), std::nullopt);
    EXPECT_EQ(trash_placement::recordedItem(record + "X-Korvane-Item=9223372036854775807:1\n"),
              (ItemIdentity{INT64_MAX, 1}));
    EXPECT_TRUE(TrashInfo::pathValue(record + trash_placement::itemLine(item)));

    const platform::PlaceholderRecord made{{2049, 77}, platform::BirthTime{1767000000, 5}};
    const platform::PlaceholderRecord unborn{{2049, 78}, std::nullopt};
    const std::string both =
        record + trash_placement::placeholderLine(PlaceholderPlace::claimedName, made) +
        trash_placement::placeholderLine(PlaceholderPlace::formerPlace, unborn);
    EXPECT_EQ(trash_placement::recordedPlaceholder(both, PlaceholderPlace::claimedName), made);
    EXPECT_EQ(trash_placement::recordedPlaceholder(both, PlaceholderPlace::formerPlace), unborn);
    // The last line tells: one saying the placeholder is gone names none.
    EXPECT_EQ(trash_placement::recordedPlaceholder(
                  both + trash_placement::placeholderLine(PlaceholderPlace::formerPlace,
                                                          std::nullopt),
                  PlaceholderPlace::formerPlace),
              std::nullopt);
    for (const char* damaged : {"2049:77:1767000000.5", "2049:77:1767000000.0000000050",
                                "2049:77:-1.000000000", "2049:77:01.000000000", "2049:0",
                                "2049:77:", "2049:77:1.00000000x"}) {
        EXPECT_EQ(platform::placeholderFromText(damaged), std::nullopt) << damaged;
    }
}

// The readers of these lines, given damaged forms of good ones: whatever
// they accept is exactly what the writer writes for it, so nothing damaged
// is ever taken for an identity. A fixed number of inputs from a fixed seed.
TEST(TrashPlacementTest, damagedIdentityLinesAreNeverTakenForOthers)
{
    using trash_placement::PlaceholderPlace;
    std::mt19937_64 random(92);
    const std::string record = TrashInfo::contents("/home/a", Date::fromSecondsSince1970(0));
    const std::string alphabet = "0123456789:.-+ \t\n\r[]=xX\0";
    const auto damaged = [&](std::string text) {
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int edit = 0; edit < edits; ++edit) {
            const std::size_t at = text.empty() ? 0 : random() % text.size();
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 4) {
            case 0:
                if (!text.empty()) {
                    text[at] = c;
                }
                break;
            case 1:
                text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c);
                break;
            case 2:
                if (!text.empty()) {
                    text.erase(at, 1);
                }
                break;
            default:
                text.insert(at, std::to_string(random()));
                break;
            }
        }
        return text;
    };
    int accepted = 0;
    for (int round = 0; round < 40000; ++round) {
        const ItemIdentity item{static_cast<std::int64_t>(random() >> (random() % 64)),
                                (random() >> (random() % 64)) | 1};
        const std::string itemText = damaged(trash_placement::itemLine(item));
        const std::string withItem = record + itemText;
        if (const auto read = trash_placement::recordedItem(withItem)) {
            ++accepted;
            const auto values = TrashInfo::groupValues(withItem, "X-Korvane-Item");
            ASSERT_FALSE(values.empty()) << itemText;
            EXPECT_EQ("X-Korvane-Item=" + std::string(values.front()) + "\n",
                      trash_placement::itemLine(*read))
                << itemText;
            EXPECT_GE(read->device, 0) << itemText;
            EXPECT_NE(read->inode, 0u) << itemText;
        }
        const platform::PlaceholderRecord made{
            {random() >> 1, random() | 1},
            random() % 2 == 0 ? std::optional<platform::BirthTime>{}
                              : platform::BirthTime{static_cast<std::int64_t>(random() >> 34),
                                                    static_cast<std::uint32_t>(random() % 1000000000)}};
        const std::string text = damaged(platform::placeholderText(made));
        if (const auto read = platform::placeholderFromText(text)) {
            EXPECT_EQ(platform::placeholderText(*read), text);
            EXPECT_LT(read->identity.device, std::uint64_t{1} << 63) << text;
            EXPECT_NE(read->identity.inode, 0u) << text;
        }
    }
    // Damage that leaves a good line is taken, as it should be.
    EXPECT_GT(accepted, 0);
}

TEST_F(TrashMoverTest, recordsOfDeletedItemsAreRemoved)
{
    m_dir.writeFile("home/a", "a");
    m_dir.writeFile("home/b", "b");
    const auto a = trash("home/a");
    const auto b = trash("home/b");
    ASSERT_TRUE(a && b);
    fs::remove(a->path); // deleted, its record left behind
    const std::string stray = m_dir.writeFile("elsewhere/info/x.trashinfo", "x").string();
    m_dir.makeFolder("elsewhere/other");

    const std::vector<std::string> deleted{a->path, b->path, (m_dir / "elsewhere/other/x").string(),
                                           "files/a", ""};
    EXPECT_EQ(mover().removeRecordsOfDeleted(deleted), 1u);
    EXPECT_FALSE(fs::exists(a->recordPath));
    EXPECT_TRUE(fs::exists(b->recordPath));
    EXPECT_TRUE(fs::exists(stray));
}

TEST_F(TrashMoverTest, aTrashFolderThatIsALinkOrAFileIsRefused)
{
    struct Case {
        const char* name;
        std::function<void(testing::TempDir&)> prepare;
    };
    const Case cases[] = {
        {"Trash is a link",
         [](testing::TempDir& dir) {
             dir.makeFolder("elsewhere");
             dir.makeFolder("home/.local/share");
             fs::create_symlink(dir / "elsewhere", dir / "home/.local/share/Trash");
         }},
        {"files is a link",
         [](testing::TempDir& dir) {
             dir.makeFolder("elsewhere");
             dir.makeFolder("home/.local/share/Trash");
             fs::create_symlink(dir / "elsewhere", dir / "home/.local/share/Trash/files");
         }},
        {"info is a file",
         [](testing::TempDir& dir) { dir.writeFile("home/.local/share/Trash/info", "x"); }},
        {"Trash is another user's",
         [](testing::TempDir& dir) {
             dir.makeFolder("home/.local/share/Trash");
             ASSERT_EQ(::chown((dir / "home/.local/share/Trash").c_str(), 1234, 1234), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        dir.writeFile("home/item", "item");
        c.prepare(dir);
        const std::string home = fs::canonical(dir / "home").string();
        TrashMover mover(std::make_shared<platform::XdgTrash>(
                             platform::XdgTrash::Environment{home, std::nullopt, ::geteuid(), {}}),
                         std::make_shared<testing::FakeClock>());

        const auto trashed =
            mover.trashItem(openFolder(home), "item", identity(home + "/item"), home + "/item");

        ASSERT_FALSE(trashed);
        EXPECT_EQ(trashed.error().kind, Kind::trashUnusable);
        EXPECT_TRUE(fs::exists(home + "/item"));
        EXPECT_TRUE(!fs::exists(dir / "elsewhere") || fs::is_empty(dir / "elsewhere"));
    }
}

TEST_F(TrashMoverTest, aFailedMoveTakesItsRecordBack)
{
    // The Trash lies inside the item, and a folder cannot move into itself.
    m_dir.makeFolder("home/.local/share/Trash/files");
    const auto trashed = trash("home/.local");

    ASSERT_FALSE(trashed);
    EXPECT_EQ(trashed.error().kind, Kind::systemError);
    EXPECT_EQ(trashed.error().systemError, EINVAL);
    EXPECT_TRUE(fs::is_empty(trashPath() + "/info"));
    EXPECT_TRUE(fs::is_empty(trashPath() + "/files"));
}

TEST_F(TrashMoverTest, anItemOnAnotherFileSystemIsNeverCopied)
{
    const std::string volume = path("volume");
    fs::create_directory(volume);
    const std::string trash = trashPath();
    const auto result = testing::runWithPrivateMounts(
        [&] {
            return ::mount("tmpfs", volume.c_str(), "tmpfs", 0, "size=1m") == 0 &&
                   std::ofstream(volume + "/item") << "item";
        },
        [&]() -> std::string {
            TrashMover mover(
                std::make_shared<FixedTrashLocations>(platform::TrashFolder{trash, {}}),
                std::make_shared<testing::FakeClock>());
            const int folder = ::open(volume.c_str(), O_PATH | O_DIRECTORY);
            struct stat status {};
            ::lstat((volume + "/item").c_str(), &status);
            const auto trashed = mover.trashItem(
                folder, "item",
                ItemIdentity{static_cast<std::int64_t>(status.st_dev), status.st_ino},
                volume + "/item");
            ::close(folder);
            std::string outcome = trashed ? "moved" : std::string(rawValue(trashed.error().kind));
            outcome += fs::exists(volume + "/item") ? " kept" : " gone";
            outcome += fs::is_empty(trash + "/info") ? " no-record" : " record";
            return outcome;
        });
    if (!result) {
        GTEST_SKIP() << "no private mount namespace for a second file system";
    }
    EXPECT_EQ(*result, "otherVolume kept no-record");
}

// A folder with a live mount inside, or an item that is a mount itself, is
// refused before anything is written: in the Trash, whatever empties it
// would delete through the mount. The mounts are made in a private mount
// namespace:
//   home/Caches/app/disk/           a tmpfs                     (refused at disk)
//   home/Caches/app/deep/er/docs/   a bind of home/Documents    (refused at deep/er/docs)
//   home/Caches/app/letter          a bind of a file of the user's
//   home/Caches/app/a b\c<TAB>d      a tmpfs, at a name the mount table escapes
//   home/Caches/bound/              itself a bind of home/Documents
//   home/Documents/{a,b}            the user's files, never touched
TEST_F(TrashMoverTest, anItemWithAMountOnItOrInsideIsRefusedNamingTheMount)
{
    struct Case {
        std::string name;
        std::string item;  // below home/Caches
        std::string mount; // where the mount is made, below home/Caches
        bool bindsDocuments = false;
        std::string refusedAt;
    };
    m_dir.writeFile("home/Documents/a", "mine");
    m_dir.writeFile("home/Documents/b", "mine");
    const std::string documents = path("home/Documents");
    const std::vector<Case> cases{
        {"a file system inside", "app", "app/disk", false, "disk"},
        {"the user's folder bound deep inside", "app", "app/deep/er/docs", true, "deep/er/docs"},
        {"a file bound inside", "app", "app/letter", true, "letter"},
        {"a name the mount table escapes", "app", "app/a b\\c\td", false, "a b\\c\td"},
        {"the item bound itself", "bound", "bound", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = path("home/Caches") + "/" + c.mount;
        if (c.mount.ends_with("letter")) {
            m_dir.writeFile("home/Caches/" + c.mount, "");
        } else {
            fs::create_directories(target);
        }
        const std::string item = path("home/Caches") + "/" + c.item;
        const auto seen = testing::runWithPrivateMounts(
            [&] {
                if (!c.bindsDocuments) {
                    return ::mount("korvane-test", target.c_str(), "tmpfs", 0, "size=1m") == 0;
                }
                const std::string source =
                    c.mount.ends_with("letter") ? documents + "/a" : documents;
                return ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
            },
            [&] {
                std::string text;
                const auto alone = trash("home/Caches/" + c.item);
                const TrashMover::Item batch{openFolder(path("home/Caches")), c.item,
                                             identity(item), item};
                const auto together = mover().trashItems(std::span(&batch, 1));
                for (const auto& moved : {alone, together.at(0)}) {
                    text += moved
                                ? std::string("moved")
                                : std::string(rawValue(moved.error().kind)) + " at '" +
                                      moved.error().mountPath + "': " + moved.error().description();
                    text += ";";
                }
                text += fs::exists(item) ? " kept" : " gone";
                text += fs::exists(trashPath() + "/info") && !fs::is_empty(trashPath() + "/info")
                            ? " record"
                            : " no record";
                return text;
            });
        ASSERT_TRUE(seen) << "a private mount namespace could not be made";
        const std::string refusal =
            c.refusedAt.empty()
                ? "mountInside at '': Another disk or folder is mounted on the item, so Korvane "
                  "didn't move it to the Trash. Unmount it first.;"
                : "mountInside at '" + c.refusedAt + "': Another disk or folder is mounted at " +
                      c.refusedAt +
                      " inside the item, so Korvane didn't move it to the Trash, where emptying "
                      "the Trash would delete what is mounted there. Unmount it first.;";
        EXPECT_EQ(*seen, refusal + refusal + " kept no record");
        fs::remove_all(path("home/Caches") + "/" + c.item);
        m_dir.writeFile("home/Caches/app/data", "data");
    }
    EXPECT_EQ(readFile(documents + "/a"), "mine");
    EXPECT_EQ(readFile(documents + "/b"), "mine");
}

// A folder holding a folder its owner may not list, with nothing mounted in
// it, still moves: the mount table tells so without a look inside. Run as an
// ordinary user, whom permissions bind:
//   home/Caches/app/locked/   mode 0, holding a file
TEST_F(TrashMoverTest, aFolderHoldingOneTheUserMayNotListStillMoves)
{
    const auto seen = testing::runWithoutPrivileges([] {
        char pattern[] = "/tmp/korvane-trash-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            return std::string("no folder");
        }
        const std::string home = std::string(pattern) + "/home";
        fs::create_directories(home + "/Caches/app/locked");
        std::ofstream(home + "/Caches/app/locked/inside") << "x";
        fs::permissions(home + "/Caches/app/locked", fs::perms::none);
        const TrashMover mover(std::make_shared<platform::XdgTrash>(platform::XdgTrash::Environment{
                                   home, std::nullopt, ::geteuid(), {}}),
                               std::make_shared<testing::FakeClock>());
        const std::string item = home + "/Caches/app";
        struct stat status {};
        ::lstat(item.c_str(), &status);
        const int folder = ::open((home + "/Caches").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const auto trashed = mover.trashItem(
            folder, "app", ItemIdentity{static_cast<std::int64_t>(status.st_dev), status.st_ino},
            item);
        ::close(folder);
        std::string text = trashed ? "moved" : std::string(rawValue(trashed.error().kind));
        std::error_code ignored;
        for (const std::string& locked :
             {home + "/.local/share/Trash/files/app/locked", home + "/Caches/app/locked"}) {
            fs::permissions(locked, fs::perms::owner_all, ignored);
        }
        fs::remove_all(pattern, ignored);
        return text;
    });
    ASSERT_TRUE(seen) << "could not run as an ordinary user";
    EXPECT_EQ(*seen, "moved");
}

// A folder of the user's that no one may list can still hold a mount (made
// before the folder was closed, or by root): the mount table shows it where
// a look inside cannot, and once in the Trash the owner could open the
// folder again and delete through the mount. Run as an ordinary user who
// owns it all:
//   home/Caches/app/locked/        mode 0
//   home/Caches/app/locked/disk/   a tmpfs, mounted by root   (found at locked/disk)
TEST_F(TrashMoverTest, aMountBelowAFolderTheUserMayNotListIsFound)
{
    const std::string item = path("home/Caches/app");
    const std::string locked = item + "/locked";
    fs::create_directories(locked + "/disk");
    giveToUnprivilegedUser(path("home"), {m_dir.path()});
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            return ::mount("korvane-test", (locked + "/disk").c_str(), "tmpfs", 0, "size=1m") ==
                       0 &&
                   ::chmod(locked.c_str(), 0) == 0;
        },
        [&]() -> std::string {
            if (!becomeUnprivilegedUser()) {
                return "could not switch user";
            }
            std::string text;
            const auto alone = trash("home/Caches/app");
            const TrashMover::Item batch{openFolder(path("home/Caches")), "app", identity(item),
                                         item};
            const auto together = mover().trashItems(std::span(&batch, 1));
            for (const auto& moved : {alone, together.at(0)}) {
                text += moved ? std::string("moved")
                              : std::string(rawValue(moved.error().kind)) + " at '" +
                                    moved.error().mountPath + "'";
                text += "; ";
            }
            std::error_code noTrash;
            text += fs::exists(item) ? "kept" : "gone";
            text += fs::is_empty(trashPath() + "/info", noTrash) || noTrash ? ", no record"
                                                                            : ", record";
            return text;
        });
    ASSERT_TRUE(seen) << "a private mount namespace could not be made";
    EXPECT_EQ(*seen, "mountInside at 'locked/disk'; mountInside at 'locked/disk'; kept, no record");
}

// A folder reached through another path to it (a bound home, as linked and
// bound homes give) holds a mount made through its usual path: both paths
// lead to the one folder, and a move through either would carry the mount
// along. Made in a private mount namespace:
//   alias/                     a bind of home/, made first
//   home/Caches/app/disk/      a tmpfs, mounted through home/   (found at disk)
TEST_F(TrashMoverTest, aMountMadeThroughAnotherPathToTheFolderIsFound)
{
    const std::string alias = m_dir.makeFolder("alias").string();
    fs::create_directories(path("home/Caches/app/disk"));
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            return ::mount(path("home").c_str(), alias.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                   ::mount("korvane-test", path("home/Caches/app/disk").c_str(), "tmpfs", 0,
                           "size=1m") == 0;
        },
        [&] {
            const TrashMover throughAlias(
                std::make_shared<platform::XdgTrash>(
                    platform::XdgTrash::Environment{alias, std::nullopt, ::geteuid(), {}}),
                std::make_shared<testing::FakeClock>());
            const std::string item = alias + "/Caches/app";
            std::string text = isMountRoot(item + "/disk") ? "seen through the alias; " : "";
            const auto moved =
                throughAlias.trashItem(openFolder(alias + "/Caches"), "app", identity(item), item);
            text += moved ? std::string("moved")
                          : std::string(rawValue(moved.error().kind)) + " at '" +
                                moved.error().mountPath + "'";
            text += fs::exists(item) ? "; kept" : "; gone";
            text += mountsAtOrBelow(trashPath()).empty() ? "" : "; a mount in the Trash";
            return text;
        });
    ASSERT_TRUE(seen) << "a private mount namespace could not be made";
    EXPECT_EQ(*seen, "mountInside at 'disk'; kept");
}

// A mount made inside a folder after the mover looked at it and before the
// rename goes along with the folder: the mover looks again once the folder
// is in the Trash and takes it back, mount and all, its record gone. The
// mounts are made in a private mount namespace when the caller hears the
// item's place, right before the rename:
//   home/Caches/app/deep/docs/   a bind of home/Documents   (found at deep/docs)
//   home/Caches/app/disk/        a tmpfs                    (found at disk)
//   home/Caches/app/layered/     an overlay of two tmpfs    (found at layered)
TEST_F(TrashMoverTest, aMountMadeBetweenTheCheckAndTheMoveComesBackWithTheItem)
{
    struct Case {
        std::string name;
        std::string at; // below the item
        std::function<bool(const std::string& target)> mount;
    };
    m_dir.writeFile("home/Documents/a", "mine");
    const std::string documents = path("home/Documents");
    const std::string layers = m_dir.makeFolder("layers").string();
    const std::vector<Case> cases{
        {"a bind of the user's folder", "deep/docs",
         [&](const std::string& target) {
             return ::mount(documents.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
         }},
        {"a file system", "disk",
         [](const std::string& target) {
             return ::mount("korvane-test", target.c_str(), "tmpfs", 0, "size=1m") == 0;
         }},
        {"an overlay", "layered",
         [&](const std::string& target) {
             return testing::mountLayeredOverlay(layers, target, [](const std::string& lower) {
                 std::ofstream(lower + "/lower") << "lower";
             });
         }},
    };
    const std::string item = path("home/Caches/app");
    for (const Case& c : cases) {
        for (const bool batch : {false, true}) {
            SCOPED_TRACE(c.name + (batch ? ", batch" : ", single"));
            const std::string target = item + "/" + c.at;
            fs::create_directories(target);
            const auto seen = testing::runWithPrivateMounts(
                [] { return true; },
                [&] {
                    const ItemIdentity checked = identity(item);
                    const int folder = openFolder(path("home/Caches"));
                    bool mounted = false;
                    std::expected<TrashMover::TrashedItem, TrashMoveError> moved;
                    if (batch) {
                        const TrashMover::Item one{folder, "app", checked, item};
                        moved = mover().trashItems(std::span(&one, 1), [&](auto) {
                            mounted = c.mount(target);
                            return true;
                        })[0];
                    } else {
                        moved = mover().trashItem(folder, "app", checked, item, [&](const auto&) {
                            mounted = c.mount(target);
                            return true;
                        });
                    }
                    std::string text = mounted ? "" : "not mounted; ";
                    text += moved ? std::string("moved")
                                  : std::string(rawValue(moved.error().kind)) + " at '" +
                                        moved.error().mountPath + "'";
                    text += isMountRoot(target) ? "; mount in place" : "; no mount in place";
                    text += mountsAtOrBelow(trashPath()).empty() ? "" : "; a mount in the Trash";
                    text +=
                        fs::is_empty(trashPath() + "/files") && fs::is_empty(trashPath() + "/info")
                            ? "; Trash empty"
                            : "; something in the Trash";
                    return text;
                });
            ASSERT_TRUE(seen) << "a private mount namespace could not be made";
            EXPECT_EQ(*seen, "mountInside at '" + c.at + "'; mount in place; Trash empty");
            // Whatever the child did stays on disk; its mounts went with it.
            if (!fs::exists(item)) {
                fs::rename(trashPath() + "/files/app", item);
            }
            fs::remove_all(trashPath());
            fs::remove_all(item + "/" + c.at.substr(0, c.at.find('/')));
        }
    }
    EXPECT_EQ(readFile(documents + "/a"), "mine");
    EXPECT_EQ(readFile(item + "/data"), "data");
}

// A folder that a mount went along with cannot go back when its name was
// taken again right after the rename: it stays in the Trash with its record,
// and the error names the mount and the folder's place there, so the user
// can unmount it before emptying the Trash; the new item at its name is left
// alone. Made in a private mount namespace:
//   home/Caches/app/disk/   a tmpfs mounted right before the rename
//   home/Caches/app         a new file, made right after it
TEST_F(TrashMoverTest, aFolderAMountWentAlongWithWhoseNameWasTakenStaysInTheTrashNamed)
{
    const std::string item = path("home/Caches/app");
    fs::create_directories(item + "/disk");
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch" : "single");
        const auto seen = testing::runWithPrivateMounts(
            [] { return true; },
            [&] {
                TrashMover moving = mover();
                moving.setAfterRenameForTesting([&] { std::ofstream(item) << "new"; });
                const ItemIdentity checked = identity(item);
                const int folder = openFolder(path("home/Caches"));
                const auto mountInside = [&] {
                    return ::mount("korvane-test", (item + "/disk").c_str(), "tmpfs", 0,
                                   "size=1m") == 0;
                };
                std::expected<TrashMover::TrashedItem, TrashMoveError> moved;
                if (batch) {
                    const TrashMover::Item one{folder, "app", checked, item};
                    moved = moving.trashItems(std::span(&one, 1),
                                              [&](auto) { return mountInside(); })[0];
                } else {
                    moved = moving.trashItem(folder, "app", checked, item,
                                             [&](const auto&) { return mountInside(); });
                }
                if (moved) {
                    return std::string("moved");
                }
                const TrashMoveError& error = moved.error();
                const std::string left = error.leftInTrash.value_or("nowhere");
                std::string text = std::string(rawValue(error.kind)) + " at '" + error.mountPath +
                                   "', left at " + left.substr(trashPath().size());
                text += isMountRoot(left + "/disk") ? ", mounted" : ", not mounted";
                text += TrashMover::recordedOrigin(left) == item ? ", recorded" : ", no record";
                text += readFile(item) == "new" ? ", the new file kept" : ", the new file touched";
                return text + "; " + error.description();
            });
        ASSERT_TRUE(seen) << "a private mount namespace could not be made";
        const std::string place = trashPath() + "/files/app";
        EXPECT_EQ(*seen,
                  "mountInside at 'disk', left at /files/app, mounted, recorded, the new file "
                  "kept; Another disk or folder was mounted at disk inside the item as "
                  "Korvane moved it to the Trash, and it couldn't be put back: it is in "
                  "the Trash at " +
                      place +
                      ". Unmount it before emptying the Trash, which would delete what is "
                      "mounted there.");
        fs::remove(item);
        fs::rename(place, item);
        fs::remove_all(trashPath());
    }
}

// The same race as it comes: another thread mounts a file system inside the
// folder while the mover moves it, round after round. However the two meet,
// no mount made before the rename ever stays in the Trash, and every round
// ends in one clear state: moved (the folder in the Trash with its record,
// the mount refused for want of its place), or taken back (the folder in
// place with the mount, no record), or left in the Trash with its record and
// named in the error. A mount still being made as the folder is renamed (its
// place looked up before, the new file system attached after) is attached
// wherever the folder then is, at a moment no look of the mover's can follow:
// when it lands in the Trash after the move was done, the round counts it
// apart, and emptying the Trash refuses the folder for it.
//   home/Caches/app/inner/   where the other thread mounts
TEST_F(TrashMoverTest, aMountRacingTheMoveNeverStaysInTheTrash)
{
    const std::string item = path("home/Caches/app");
    const std::string target = item + "/inner";
    const std::string files = trashPath() + "/files";
    const std::string info = trashPath() + "/info";
    const auto seen = testing::runWithPrivateMounts(
        [] { return true; },
        [&] {
            std::map<std::string, int> outcomes;
            for (int round = 0; round < 200; ++round) {
                fs::create_directories(target);
                const ItemIdentity checked = identity(item);
                const int folder = openFolder(path("home/Caches"));
                std::atomic<bool> go = false;
                std::atomic<bool> renamed = false;
                bool mounted = false;
                bool mountedAfterTheRename = false;
                std::thread mounter([&] {
                    while (!go) {
                    }
                    mounted = ::mount("korvane-race", target.c_str(), "tmpfs", 0, "size=64k") == 0;
                    mountedAfterTheRename = renamed;
                });
                TrashMover moving = mover();
                moving.setAfterRenameForTesting([&] { renamed = true; });
                go = true;
                const auto moved = moving.trashItem(folder, "app", checked, item);
                mounter.join();
                const bool inTrash = fs::exists(files + "/app");
                const bool recorded = fs::exists(info + "/app.trashinfo");
                std::string outcome;
                if (!mountsAtOrBelow(trashPath()).empty()) {
                    outcome = moved && mountedAfterTheRename ? "mounted once the move was done"
                                                             : "a mount in the Trash";
                } else if (moved && inTrash && recorded && !fs::exists(item)) {
                    outcome = "moved";
                } else if (!moved && moved.error().kind == Kind::mountInside &&
                           moved.error().mountPath == "inner" && !moved.error().leftInTrash &&
                           mounted && isMountRoot(target) && !inTrash && !recorded) {
                    outcome = "taken back";
                } else if (!moved && moved.error().kind == Kind::mountInside &&
                           moved.error().leftInTrash == files + "/app" && inTrash && recorded) {
                    outcome = "left in the Trash";
                } else {
                    outcome = std::string("unclear: ") +
                              (moved ? "moved" : std::string(rawValue(moved.error().kind))) +
                              (mounted ? ", mounted" : "") + (inTrash ? ", in the Trash" : "") +
                              (recorded ? ", recorded" : "");
                }
                ++outcomes[outcome];
                // The next round starts from the folder in place, nothing mounted.
                for (const std::string& mount : mountsAtOrBelow(path("home"))) {
                    ::umount2(mount.c_str(), MNT_DETACH);
                }
                if (inTrash) {
                    fs::remove_all(item);
                    fs::rename(files + "/app", item);
                }
                fs::remove(info + "/app.trashinfo");
            }
            std::string text;
            for (const auto& [outcome, count] : outcomes) {
                if (outcome != "moved" && outcome != "taken back" &&
                    outcome != "mounted once the move was done") {
                    text += outcome + ": " + std::to_string(count) + "; ";
                }
            }
            return text;
        });
    ASSERT_TRUE(seen) << "a private mount namespace could not be made";
    EXPECT_EQ(*seen, "");
}

// A folder with a mount inside that took the item's name right before the
// move went along with the rename where a rename takes whatever the name
// holds: the mount is what the look after the move reports (mountInside),
// not the changed identity, and that folder goes back, mount and all. Where
// a folder moves over an empty folder of its own (FUSE), the swap is found
// before anything moves.
//   home/Caches/app          the item, swapped away for
//   home/Caches/other/disk   a folder with a tmpfs mounted inside
TEST_F(TrashMoverTest, aMountThatArrivedIsReportedBeforeAChangedIdentity)
{
    const std::string item = path("home/Caches/app");
    const std::string other = path("home/Caches/other");
    fs::create_directories(other + "/disk");
    m_dir.writeFile("probe", "probe");
    const bool hasTheFlag = ::renameat2(AT_FDCWD, path("probe").c_str(), AT_FDCWD,
                                        path("probe2").c_str(), RENAME_NOREPLACE) == 0;
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            return ::mount("korvane-test", (other + "/disk").c_str(), "tmpfs", 0, "size=1m") == 0;
        },
        [&] {
            const ItemIdentity checked = identity(item);
            const int folder = openFolder(path("home/Caches"));
            const auto moved = mover().trashItem(folder, "app", checked, item, [&](const auto&) {
                fs::rename(item, path("home/Caches/app-aside"));
                fs::rename(other, item);
                return true;
            });
            std::string text = moved ? std::string("moved")
                                     : std::string(rawValue(moved.error().kind)) + " at '" +
                                           moved.error().mountPath + "'";
            text += moved || !moved.error().leftInTrash ? "" : "; left in the Trash";
            text += isMountRoot(item + "/disk") ? "; mount in place" : "; no mount in place";
            text += fs::is_empty(trashPath() + "/files") && fs::is_empty(trashPath() + "/info")
                        ? "; Trash empty"
                        : "; something in the Trash";
            return text;
        });
    ASSERT_TRUE(seen) << "a private mount namespace could not be made";
    EXPECT_EQ(*seen, hasTheFlag ? "mountInside at 'disk'; mount in place; Trash empty"
                                : "itemChanged at ''; mount in place; Trash empty");
}

// A home on an overlay whose layers lie on two file systems (a live session
// with persistence): its files report their layer's device, unlike its
// folders and its Trash, yet they lie in the Trash's mount and move there.
//   home/                 the overlay
//     Caches/report.pdf   from the lower layer
//     Caches/app/data     from the lower layer, in a folder of the lower layer
//     Caches/new.txt      written through the overlay (the upper layer)
TEST_F(TrashMoverTest, filesOfAnOverlayWithLayersOnTwoFileSystemsMoveToItsTrash)
{
    const std::string home = path("home");
    const std::string layers = m_dir.makeFolder("layers").string();
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            return testing::mountLayeredOverlay(layers, home, [](const std::string& lower) {
                fs::create_directories(lower + "/Caches/app");
                std::ofstream(lower + "/Caches/report.pdf") << "pdf";
                std::ofstream(lower + "/Caches/app/data") << "data";
            });
        },
        [&] {
            std::ofstream(home + "/Caches/new.txt") << "new";
            struct stat folder {};
            ::stat((home + "/Caches").c_str(), &folder);
            std::string text = identity(home + "/Caches/report.pdf").device ==
                                       static_cast<std::int64_t>(folder.st_dev)
                                   ? "one device;"
                                   : "";
            for (const char* item : {"Caches/report.pdf", "Caches/new.txt"}) {
                const auto trashed = trash(std::string("home/") + item);
                text += trashed ? "moved to " + trashed->path.substr(home.size())
                                : "refused: " + std::string(rawValue(trashed.error().kind));
                text += ";";
            }
            return text;
        });
    ASSERT_TRUE(seen) << "a private mount namespace could not be made";
    EXPECT_EQ(*seen, "moved to /.local/share/Trash/files/report.pdf;"
                     "moved to /.local/share/Trash/files/new.txt;");
}

// A home on a FUSE file system (bindfs), which has no RENAME_NOREPLACE:
// files and folders move into its Trash with their records and back, a
// taken name in files/ gives the next, and neither way replaces anything (a
// third report.pdf at the old place stays, and so does the trashed one).
//   disk/                  the home's own folder, shown at home/
//     Caches/report.pdf, Caches/app/data
TEST_F(TrashMoverTest, aFuseHomeMovesToItsTrashAndBackNeverReplacing)
{
    const std::string home = path("home");
    const std::string disk = path("") + "/disk";
    fs::rename(home, disk);
    fs::create_directories(home);
    const auto seen = testing::runWithFuseMirror(disk, home, [&]() -> std::string {
        std::string text;
        const auto note = [&](const std::string& what,
                              const std::expected<TrashMover::TrashedItem, TrashMoveError>& moved) {
            text += what + ": " +
                    (moved ? moved->path.substr(trashPath().size()) +
                                 (TrashInfo::pathValue(readFile(moved->recordPath)) ? " with record"
                                                                                    : " no record")
                           : "refused " + std::string(rawValue(moved.error().kind))) +
                    "; ";
        };
        const ItemIdentity app = identity(home + "/Caches/app");
        note("report", trash("home/Caches/report.pdf"));
        note("app", trash("home/Caches/app"));
        text += identity(trashPath() + "/files/app") == app ? "same folder; " : "another folder; ";
        m_dir.writeFile("home/Caches/report.pdf", "second");
        note("second report", trash("home/Caches/report.pdf"));
        m_dir.writeFile("home/Caches/report.pdf", "third");

        const int files = openFolder(trashPath() + "/files");
        const int caches = openFolder(home + "/Caches");
        const auto back = mover().moveItem(files, "app", app, caches, "app", home + "/Caches/app");
        text += back ? "app back" : "app not back";
        text += readFile(home + "/Caches/app/data") == "data" ? " whole; " : " not whole; ";
        const auto taken =
            mover().moveItem(files, "report.pdf", identity(trashPath() + "/files/report.pdf"),
                             caches, "report.pdf", home + "/Caches/report.pdf");
        text += !taken && taken.error().kind == Kind::destinationExists
                    ? "report refused"
                    : "report " + (taken ? std::string("moved")
                                         : std::string(rawValue(taken.error().kind)));
        text += readFile(home + "/Caches/report.pdf") == "third" &&
                        readFile(trashPath() + "/files/report.pdf") == "pdf"
                    ? ", both kept"
                    : ", one replaced";
        return text;
    });
    ASSERT_TRUE(seen) << "a private mount namespace could not be made";
    EXPECT_EQ(*seen, "report: /files/report.pdf with record; app: /files/app with record; same "
                     "folder; second report: /files/report.2.pdf with record; app back whole; "
                     "report refused, both kept");
}

TEST_F(TrashMoverTest, puttingBackRestoresTheItemAndRemovesItsRecord)
{
    const std::string original = path("home/Caches/app");
    const ItemIdentity item = identity(original);
    const auto trashed = trash("home/Caches/app");
    ASSERT_TRUE(trashed);

    const auto restored = mover().moveItem(openFolder(trashPath() + "/files"), "app", item,
                                           openFolder(path("home/Caches")), "app", original);

    ASSERT_TRUE(restored) << restored.error().description();
    EXPECT_EQ(identity(original), item);
    EXPECT_FALSE(fs::exists(trashed->path));
    EXPECT_FALSE(fs::exists(trashed->recordPath));
}

TEST_F(TrashMoverTest, puttingBackNeverReplacesAndOnlyTakesTheItemTheRecordNames)
{
    const std::string original = path("home/Caches/app");
    const ItemIdentity item = identity(original);
    ASSERT_TRUE(trash("home/Caches/app"));
    const int files = openFolder(trashPath() + "/files");
    const int caches = openFolder(path("home/Caches"));

    struct Case {
        const char* name;
        std::function<void()> prepare;
        ItemIdentity identity;
        std::string originalPath;
        Kind expected;
        std::function<void()> undo;
    };
    const std::string record = trashPath() + "/info/app.trashinfo";
    const std::string recordText = readFile(record);
    const Case cases[] = {
        {"a new item at the old place", [&] { m_dir.writeFile("home/Caches/app", "new"); }, item,
         original, Kind::destinationExists, [&] { fs::remove(original); }},
        {"a link at the old place, even a dangling one",
         [&] { fs::create_symlink(path("missing"), original); }, item, original,
         Kind::destinationExists, [&] { fs::remove(original); }},
        {"another item than the one moved", [] {}, ItemIdentity{item.device, item.inode + 1},
         original, Kind::itemChanged, [] {}},
        {"the record names another place", [] {}, item, path("home/Caches/other"),
         Kind::notTrashedItem, [] {}},
        {"the record is gone", [&] { fs::remove(record); }, item, original, Kind::notTrashedItem,
         [&] { std::ofstream(record) << recordText; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        const auto restored =
            mover().moveItem(files, "app", c.identity, caches, "app", c.originalPath);
        ASSERT_FALSE(restored);
        EXPECT_EQ(restored.error().kind, c.expected);
        EXPECT_EQ(identity(trashPath() + "/files/app"), item);
        c.undo();
    }
    EXPECT_TRUE(mover().moveItem(files, "app", item, caches, "app", original));
}

TEST_F(TrashMoverTest, theTrashOfAMountRecordsThePathFromItsTopDirectory)
{
    m_dir.writeFile("mount/Projects/big file.iso", "iso");
    const std::string top = path("mount");
    const std::string original = top + "/Projects/big file.iso";
    const ItemIdentity item = identity(original);
    const TrashMover mover(
        std::make_shared<FixedTrashLocations>(platform::TrashFolder{top + "/.Trash-0", top}),
        std::make_shared<testing::FakeClock>());

    const auto trashed =
        mover.trashItem(openFolder(top + "/Projects"), "big file.iso", item, original);

    ASSERT_TRUE(trashed) << trashed.error().description();
    EXPECT_EQ(trashed->path, top + "/.Trash-0/files/big file.iso");
    EXPECT_NE(readFile(trashed->recordPath).find("\nPath=Projects/big%20file.iso\n"),
              std::string::npos);
    const auto restored = mover.moveItem(openFolder(top + "/.Trash-0/files"), "big file.iso", item,
                                         openFolder(top + "/Projects"), "big file.iso", original);
    ASSERT_TRUE(restored) << restored.error().description();
    EXPECT_EQ(identity(original), item);
}

TEST_F(TrashMoverTest, aDanglingLinkExistsAndAMissingPathDoesNot)
{
    fs::create_symlink(path("nowhere"), path("home/dangling"));
    EXPECT_TRUE(TrashMover::itemExists(path("home/dangling")));
    EXPECT_TRUE(TrashMover::itemExists(path("home/Caches/report.pdf")));
    EXPECT_FALSE(TrashMover::itemExists(path("home/nowhere")));
}

} // namespace
} // namespace korvane::trash_mover_test
