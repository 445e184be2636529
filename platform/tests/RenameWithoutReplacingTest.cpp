#include "platform/RenameWithoutReplacing.h"

#include "testing/ChildProcess.h"
#include "testing/FuseMirror.h"
#include "testing/HiddenNameRacer.h"
#include "testing/TempDir.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvane::platform {
namespace {

namespace fs = std::filesystem;

// from<n>/ holding "item" (a folder with a file in it, or a file) and an
// empty to<n>/ below `root`.
std::pair<fs::path, fs::path> itemToMove(const fs::path& root, int n, bool folder)
{
    const fs::path from = root / ("from" + std::to_string(n));
    const fs::path to = root / ("to" + std::to_string(n));
    fs::create_directories(from);
    fs::create_directories(to);
    if (folder) {
        fs::create_directories(from / "item");
        std::ofstream(from / "item/inside") << "inside";
    } else {
        std::ofstream(from / "item") << "item";
    }
    return {from, to};
}

// from/item moved to to/item without replacing: "moved", "EEXIST" or the
// errno.
std::string movedItem(const fs::path& from, const fs::path& to)
{
    const int fromFd = ::open(from.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int toFd = ::open(to.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int error = renameWithoutReplacing(fromFd, "item", toFd, "item");
    ::close(fromFd);
    ::close(toFd);
    return error == 0 ? "moved" : error == EEXIST ? "EEXIST" : std::to_string(error);
}

// Every move of `root`'s from/ into to/, for each kind of move: a file and a
// folder reach a free name whole; a taken name (a file, an empty folder,
// which a plain rename would replace, a dangling link) fails with EEXIST and
// leaves both where they were. One line per case.
std::string movesBelow(const fs::path& root)
{
    struct Case {
        std::string name;
        bool folder;
        std::string taken; // "", "file", "empty folder", "dangling link"
    };
    const std::vector<Case> cases{
        {"a file to a free name", false, ""},
        {"a folder to a free name", true, ""},
        {"a file onto a file", false, "file"},
        {"a folder onto an empty folder", true, "empty folder"},
        {"a file onto an empty folder", false, "empty folder"},
        {"a file onto a dangling link", false, "dangling link"},
    };
    std::string text;
    int n = 0;
    {
        const std::string kindName = "any";
        for (const Case& c : cases) {
            const auto [from, to] = itemToMove(root, n++, c.folder);
            if (c.taken == "file") {
                std::ofstream(to / "item") << "taken";
            } else if (c.taken == "empty folder") {
                fs::create_directories(to / "item");
            } else if (c.taken == "dangling link") {
                fs::create_symlink(root / "nowhere", to / "item");
            }
            const std::string moved = movedItem(from, to);
            text += kindName + ", " + c.name + ": " + moved;
            const bool left = fs::exists(fs::symlink_status(from / "item"));
            const bool arrived = c.folder ? fs::exists(to / "item/inside")
                                          : fs::is_regular_file(fs::symlink_status(to / "item")) &&
                                                fs::file_size(to / "item") == 4 &&
                                                std::ifstream(to / "item").get() == 'i';
            text += left ? ", still in from/" : "";
            text += arrived ? ", whole in to/" : "";
            if (!c.taken.empty()) {
                const auto status = fs::symlink_status(to / "item");
                const bool kept = c.taken == "file" ? fs::is_regular_file(status) && !arrived
                                  : c.taken == "empty folder"
                                      ? fs::is_directory(status) && fs::is_empty(to / "item")
                                      : fs::is_symlink(status);
                text += kept ? ", the taken name kept" : ", the taken name replaced";
            }
            text += "; ";
        }
    }
    return text;
}

std::string expectedMoves()
{
    std::string text;
    for (const char* kind : {"any"}) {
        text +=
            std::string(kind) + ", a file to a free name: moved, whole in to/; " + kind +
            ", a folder to a free name: moved, whole in to/; " + kind +
            ", a file onto a file: EEXIST, still in from/, the taken name kept; " + kind +
            ", a folder onto an empty folder: EEXIST, still in from/, the taken name kept; " +
            kind + ", a file onto an empty folder: EEXIST, still in from/, the taken name kept; " +
            kind + ", a file onto a dangling link: EEXIST, still in from/, the taken name kept; ";
    }
    return text;
}

// On a local file system, with RENAME_NOREPLACE, and on a FUSE one (bindfs),
// which answers that flag with EINVAL: the same moves, nothing replaced.
TEST(RenameWithoutReplacingTest, neverReplacesWhetherOrNotTheFileSystemHasTheFlag)
{
    testing::TempDir local;
    EXPECT_EQ(movesBelow(fs::canonical(local.path())), expectedMoves());

    const auto seen = testing::runWithFreshFuseMirror(
        [&](const fs::path& /*disk*/, const fs::path& mirror) -> std::string {
            std::ofstream(mirror / "probe") << "probe";
            const bool hasFlag = ::renameat2(AT_FDCWD, (mirror / "probe").c_str(), AT_FDCWD,
                                             (mirror / "probe2").c_str(), RENAME_NOREPLACE) == 0;
            return std::string(hasFlag ? "the flag works; " : "") + movesBelow(mirror);
        });
    ASSERT_TRUE(seen) << "a private mount namespace could not be made";
    EXPECT_EQ(*seen, expectedMoves());
}

// What a move stopped between making its placeholder and the rename leaves
// at the destination is renamed over by the next move to that name only as
// the move's ledger recorded it (identity, and birth time where kept), on
// FUSE where placeholders are made and on a local file system alike; an
// empty entry nobody recorded is another program's, whatever its mode, and
// so is a recorded one with anything in it, or of the other kind.
TEST(RenameWithoutReplacingTest, onlyTheRecordedPlaceholderAStoppedMoveLeftIsMovedOver)
{
    struct Case {
        std::string name;
        bool folder;     // the item
        std::string at;  // "empty folder", "folder with a file", "empty file"
        std::string how; // "recorded", "not recorded", "born otherwise"
        unsigned mode;   // of what is at the destination
    };
    const std::vector<Case> cases{
        {"a folder onto its recorded placeholder", true, "empty folder", "recorded", 0700},
        {"a folder onto an old-style placeholder", true, "empty folder", "not recorded", 0},
        {"a folder onto another's empty folder", true, "empty folder", "not recorded", 0755},
        {"a folder onto a placeholder born otherwise", true, "empty folder", "born otherwise",
         0700},
        {"a folder onto its placeholder filled since", true, "folder with a file", "recorded",
         0700},
        {"a folder onto a recorded empty file", true, "empty file", "recorded", 0600},
        {"a file onto a recorded empty folder", false, "empty folder", "recorded", 0700},
    };
    const auto movesOnto = [&](const fs::path& root) {
        std::string text;
        int n = 0;
        for (const Case& c : cases) {
            const auto [from, to] = itemToMove(root, n++, c.folder);
            if (c.at == "empty file") {
                std::ofstream(to / "item").flush();
            } else {
                fs::create_directories(to / "item");
                if (c.at == "folder with a file") {
                    std::ofstream(to / "item/theirs") << "theirs";
                }
            }
            ::chmod((to / "item").c_str(), c.mode);
            const int fromFd = ::open(from.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const int toFd = ::open(to.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            PlaceholderLedger ledger;
            if (const auto there = freshEntry(toFd, "item"); there && c.how != "not recorded") {
                ledger.left = placeholderRecordOf(*there);
                if (c.how == "born otherwise") {
                    ledger.left->born = BirthTime{there->born ? there->born->seconds - 60 : 1, 0};
                }
            }
            const auto item = freshEntry(fromFd, "item");
            const auto moved = moveEntry(fromFd, "item", toFd, "item", item->identity, {}, ledger);
            ::close(fromFd);
            ::close(toFd);
            ::chmod((to / "item").c_str(), 0700);
            text += c.name + ": " +
                    (moved                           ? "moved"
                     : moved.error().error == EEXIST ? "EEXIST"
                                                     : std::to_string(moved.error().error));
            text += fs::exists(fs::symlink_status(from / "item")) ? ", still in from/" : "";
            text += c.at == "folder with a file" && fs::exists(to / "item/theirs")
                        ? ", their file kept"
                        : "";
            text += "; ";
        }
        return text;
    };

    const std::string expected =
        "a folder onto its recorded placeholder: moved; "
        "a folder onto an old-style placeholder: EEXIST, still in from/; "
        "a folder onto another's empty folder: EEXIST, still in from/; "
        "a folder onto a placeholder born otherwise: EEXIST, still in from/; "
        "a folder onto its placeholder filled since: EEXIST, still in from/, their file kept; "
        "a folder onto a recorded empty file: EEXIST, still in from/; "
        "a file onto a recorded empty folder: EEXIST, still in from/; ";
    testing::TempDir local;
    EXPECT_EQ(movesOnto(fs::canonical(local.path())), expected);

    const auto seen = testing::runWithFreshFuseMirror(
        [&](const fs::path& /*disk*/, const fs::path& mirror) -> std::string {
            return movesOnto(mirror);
        });
    ASSERT_TRUE(seen) << "a private mount namespace could not be made";
    EXPECT_EQ(*seen, expected);
}

// On FUSE a folder's move makes its placeholder and has the ledger record
// it before the rename, with the identity the file system gives it; a
// ledger that cannot record refuses the move, and its placeholder goes.
TEST(RenameWithoutReplacingTest, aPlaceholderIsRecordedBeforeAnythingIsRenamedOverIt)
{
    const auto seen = testing::runWithFreshFuseMirror(
        [&](const fs::path& disk, const fs::path& mirror) -> std::string {
            std::string text;
            for (const int answer : {0, EIO}) {
                const auto [from, to] = itemToMove(mirror, answer, true);
                const int fromFd = ::open(from.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                const int toFd = ::open(to.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                std::optional<PlaceholderRecord> recorded;
                std::string whenRecorded;
                PlaceholderLedger ledger;
                ledger.record = [&](const PlaceholderRecord& made) {
                    recorded = made;
                    const auto there = freshEntry(toFd, "item");
                    whenRecorded = there && isRecordedPlaceholder(*there, made) &&
                                           isPlaceholder(*there) &&
                                           fs::exists(from / "item/inside")
                                       ? "the empty placeholder there, the item at home"
                                       : "something else";
                    return answer;
                };
                const auto item = freshEntry(fromFd, "item");
                const auto moved =
                    moveEntry(fromFd, "item", toFd, "item", item->identity, {}, ledger);
                ::close(fromFd);
                ::close(toFd);
                text += std::string(answer == 0 ? "recorded: " : "not recordable: ") +
                        (moved ? "moved" : std::to_string(moved.error().error)) + ", " +
                        whenRecorded +
                        (recorded && recorded->identity != item->identity ? "" : ", no placeholder") +
                        (fs::exists(to / "item/inside") ? ", the item arrived" : "") +
                        (answer != 0 && !fs::exists(fs::symlink_status(to / "item"))
                             ? ", nothing left at the destination"
                             : "") +
                        "; ";
            }
            static_cast<void>(disk);
            return text;
        });
    ASSERT_TRUE(seen) << "a private mount namespace could not be made";
    EXPECT_EQ(*seen, "recorded: moved, the empty placeholder there, the item at home, the item "
                     "arrived; not recordable: " +
                         std::to_string(EIO) +
                         ", the empty placeholder there, the item at home, nothing left at the "
                         "destination; ");
}

// The hidden name a file's old name takes for the moment of its move by
// link is told apart from every other.
TEST(RenameWithoutReplacingTest, theAsideNameIsToldApart)
{
    const std::vector<std::pair<std::string, bool>> names{
        {".korvane-moved-0123456789abcdef0123456789abcdef", true},
        {".korvane-moved-0123456789abcdef0123456789abcde", false},
        {".korvane-moved-0123456789abcdef0123456789abcdef0", false},
        {".korvane-moved-0123456789ABCDEF0123456789abcdef", false},
        {"korvane-moved-0123456789abcdef0123456789abcdef", false},
        {"disk.iso", false},
    };
    for (const auto& [name, aside] : names) {
        EXPECT_EQ(isAsideName(name), aside) << name;
    }
}

std::string contentsOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Rounds of one move through a FUSE mirror (`root`, shown from `disk`)
// while another client works at the same moment in `disk` itself, as
// another computer does on a network home. Each round's racer does one
// thing once, at a random instant around the move; the checks are made in
// `disk`, where no cache of the mount hides anything. A line per fault.
//
//   takes the name     makes to/item (a file "other") exclusively
//   fills the folder   puts a file "other" into to/item, should it be a folder
//   swaps the item     exchanges from/item with from/other, a file "other"
//   replaces a placeholder  renames its own entry of the item's kind ("other",
//                      or a folder holding it) over an empty one it finds
//                      at to/item
std::string raceMoves(const fs::path& mirror, const fs::path& backing, bool folder,
                      const std::string& racer, int rounds)
{
    std::string faults;
    int moved = 0;
    int refused = 0;
    std::mt19937 random(7);
    for (int round = 0; round < rounds && faults.size() < 2000; ++round) {
        const std::string at = "round " + std::to_string(round) + ": ";
        // A folder of its own each round: the mount's cache then knows no
        // entry of another kind under the same name from an earlier round.
        const std::string own = racer + (folder ? " folder " : " file ") + std::to_string(round);
        const fs::path root = mirror / own;
        const fs::path disk = backing / own;
        fs::create_directories(disk / "from");
        fs::create_directories(disk / "to");
        if (folder) {
            fs::create_directories(disk / "from/item");
            std::ofstream(disk / "from/item/inside") << "item";
        } else {
            std::ofstream(disk / "from/item") << "item";
        }
        std::ofstream(disk / "from/other") << "other";
        // Seen through the mirror once, as the mover sees it, so its cache
        // holds the names from before the racer's change.
        const int fromFd = ::open((root / "from").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int toFd = ::open((root / "to").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const auto item = freshEntry(fromFd, "item");
        struct stat cached {};
        ::fstatat(toFd, "item", &cached, AT_SYMLINK_NOFOLLOW);
        if (fromFd < 0 || toFd < 0 || !item) {
            return faults + at + "could not prepare\n";
        }
        const int delay = static_cast<int>(random() % 400);
        bool raced = false;
        std::atomic<bool> moverDone = false;
        std::thread other([&] {
            for (volatile int spin = 0; spin < delay * 50; spin = spin + 1) {
            }
            if (racer == "takes the name") {
                const int fd = ::open((disk / "to/item").c_str(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                raced = fd >= 0 && ::write(fd, "other", 5) == 5;
                ::close(fd);
            } else if (racer == "fills the folder") {
                const int fd = ::open((disk / "to/item/other").c_str(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                raced = fd >= 0 && ::write(fd, "other", 5) == 5;
                ::close(fd);
            } else if (racer == "replaces a placeholder") {
                // An empty entry at the destination looks like nobody's:
                // another program's own is renamed over it, a file for a
                // file, a folder holding a file for a folder.
                const fs::path theirs = disk / "theirs";
                if (folder) {
                    fs::create_directories(theirs);
                    std::ofstream(theirs / "other") << "other";
                } else {
                    std::ofstream(theirs) << "other";
                }
                std::error_code gone;
                while (!moverDone && !raced) {
                    struct stat found {};
                    if (::lstat((disk / "to/item").c_str(), &found) == 0 &&
                        (folder ? S_ISDIR(found.st_mode) && fs::is_empty(disk / "to/item", gone)
                                : S_ISREG(found.st_mode) && found.st_size == 0)) {
                        raced = ::rename(theirs.c_str(), (disk / "to/item").c_str()) == 0;
                    }
                }
            } else {
                raced = ::renameat2(AT_FDCWD, (disk / "from/item").c_str(), AT_FDCWD,
                                    (disk / "from/other").c_str(), RENAME_EXCHANGE) == 0;
            }
        });
        const auto result = moveEntry(fromFd, "item", toFd, "item", item->identity);
        moverDone = true;
        other.join();
        ::close(fromFd);
        ::close(toFd);
        result ? ++moved : ++refused;

        const fs::path arrived = disk / (folder ? "to/item/inside" : "to/item");
        const bool itemThere = contentsOf(arrived) == "item";
        // The swap may give the item's old name another name of the folder
        // before or after the move: that one is the racer's to keep.
        const bool itemAtHome =
            contentsOf(disk / (folder ? "from/item/inside" : "from/item")) == "item" ||
            (!itemThere &&
             contentsOf(disk / (folder ? "from/other/inside" : "from/other")) == "item");
        if (result && !itemThere) {
            faults += at + "reported moved, yet the item is not there\n";
        }
        if (!result && !itemAtHome) {
            faults += at + "refused, yet the item left its place\n";
        }
        if (itemThere == itemAtHome) {
            faults += at + (itemThere ? "the item has two names" : "the item is lost") + " (" +
                      (result ? "moved" : std::to_string(result.error().error)) + ", from/item " +
                      contentsOf(disk / "from/item") + ", from/other " +
                      contentsOf(disk / "from/other") + ", to/item " +
                      contentsOf(disk / "to/item") + ")\n";
        }
        if (racer == "takes the name" && raced && contentsOf(disk / "to/item") != "other") {
            faults += at + "the other client's file was replaced\n";
        }
        if (racer == "fills the folder" && raced && contentsOf(disk / "to/item/other") != "other") {
            faults += at + "the other client's file was lost\n";
        }
        if (racer == "replaces a placeholder" && raced &&
            contentsOf(disk / (folder ? "to/item/other" : "to/item")) != "other") {
            faults += at + "the other client's entry put over the placeholder was replaced\n";
        }
        if (racer == "swaps the item" && raced) {
            const bool otherKept = contentsOf(disk / "from/item") == "other" ||
                                   (folder ? false : contentsOf(disk / "to/item") == "other");
            if (!otherKept || (result && contentsOf(disk / "to/item") == "other")) {
                faults += at + "the other file moved or was lost\n";
            }
        }
        fs::remove_all(disk);
    }
    return std::string(moved > 0 ? "" : "never moved\n") + faults;
}

// Where the file system has no RENAME_NOREPLACE (FUSE here, as on NFS), a
// file moves by link() and a folder over an empty folder of its own, each
// checked as the file system itself tells it: whatever another client does
// at that instant in the folder behind the mount, the move replaces nothing,
// moves nothing but the item, and reports success only with the item at its
// new name. A thousand rounds of each race.
TEST(RenameWithoutReplacingTest, anotherClientRacingTheMoveOnFuseLosesNothing)
{
    const auto seen = testing::runWithFreshFuseMirror(
        [&](const fs::path& disk, const fs::path& mirror) -> std::string {
            std::string text;
            const std::vector<std::pair<bool, std::string>> races{
                {false, "takes the name"},  {false, "replaces a placeholder"},
                {false, "swaps the item"},  {true, "takes the name"},
                {true, "fills the folder"}, {true, "replaces a placeholder"},
            };
            for (const auto& [folder, racer] : races) {
                const std::string found = raceMoves(mirror, disk, folder, racer, 1000);
                if (!found.empty()) {
                    text += std::string(folder ? "a folder, " : "a file, ") + racer + ":\n" + found;
                }
            }
            return text;
        });
    ASSERT_TRUE(seen) << "a private mount namespace could not be made";
    EXPECT_EQ(*seen, "");
}

// How many files below `root` hold `bytes`.
int filesHolding(const fs::path& root, const std::string& bytes)
{
    int count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::error_code ignored;
        if (entry.is_regular_file(ignored) && !entry.is_symlink(ignored) &&
            contentsOf(entry.path()) == bytes) {
            ++count;
        }
    }
    return count;
}

// Rounds of a file's move through a FUSE mirror (`mirror`, shown from
// `disk`) by link, the way a move into the Trash and a put back both go
// there, while another client in `disk` learns by inotify the hidden name
// the file's old name takes for the moment and exchanges a file of its own
// into it. A line per fault, and one when the other client never made its
// exchange where inotify hears the mirror's changes.
std::string raceHiddenNames(const fs::path& mirror, const fs::path& backing, int rounds)
{
    std::string faults;
    int exchanged = 0;
    for (int round = 0; round < rounds && faults.size() < 2000; ++round) {
        const std::string at = "round " + std::to_string(round) + ": ";
        const std::string own = "hidden " + std::to_string(round);
        const fs::path root = mirror / own;
        const fs::path disk = backing / own;
        fs::create_directories(disk / "from");
        fs::create_directories(disk / "to");
        std::ofstream(disk / "from/item") << "item";
        std::ofstream(disk / "theirs") << "other";
        const int fromFd = ::open((root / "from").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int toFd = ::open((root / "to").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const auto item = freshEntry(fromFd, "item");
        if (fromFd < 0 || toFd < 0 || !item) {
            return faults + at + "could not prepare\n";
        }
        testing::HiddenNameRacer racer(disk / "from", ".korvane-moved-", disk / "theirs");
        const auto result = moveEntry(fromFd, "item", toFd, "item", item->identity);
        exchanged += racer.stop() ? 1 : 0;
        ::close(fromFd);
        ::close(toFd);
        if (filesHolding(disk, "other") != 1) {
            faults += at + "the other client's file was lost\n";
        }
        if (filesHolding(disk, "item") == 0) {
            faults += at + "the item was lost\n";
        }
        if (result && contentsOf(disk / "to/item") != "item") {
            faults += at + "reported moved, yet the item is not there\n";
        }
        fs::remove_all(disk);
    }
    const bool heard = exchanged > 0 || !testing::HiddenNameRacer::hearsOtherMounts(backing);
    return std::string(heard ? "" : "the other client never exchanged\n") + faults;
}

// Where the file system has no RENAME_NOREPLACE, a file's old name goes by
// names no one knows, the last of which is looked at before it is
// unlinked: another client that learns the first of them by inotify and
// exchanges its own file into it loses nothing, and the item is never lost
// either. Bounded rounds.
TEST(RenameWithoutReplacingTest, aFileExchangedIntoTheHiddenNameOnFuseIsNeverDeleted)
{
    const auto seen = testing::runWithFreshFuseMirror(
        [&](const fs::path& disk, const fs::path& mirror) -> std::string {
            return raceHiddenNames(mirror, disk, 400);
        });
    ASSERT_TRUE(seen) << "a private mount namespace could not be made";
    EXPECT_EQ(*seen, "");
}

// A name another client gave another entry after this client's cache saw
// it: the move compares what the file system says, not the cache, and
// moves nothing.
TEST(RenameWithoutReplacingTest, aMoveOnFuseChecksTheFileSystemNotTheCache)
{
    const auto seen = testing::runWithFreshFuseMirror(
        [&](const fs::path& disk, const fs::path& mirror) -> std::string {
            std::string text;
            for (const bool folder : {false, true}) {
                fs::create_directories(disk / "to");
                if (folder) {
                    fs::create_directories(disk / "item");
                } else {
                    std::ofstream(disk / "item") << "item";
                }
                const int fd = ::open(mirror.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                const int to = ::open((mirror / "to").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                const auto checked = freshEntry(fd, "item");
                struct stat cached {};
                ::fstatat(fd, "item", &cached, AT_SYMLINK_NOFOLLOW);
                // The other client puts another entry of the same kind there.
                fs::rename(disk / "item", disk / "aside");
                if (folder) {
                    fs::create_directories(disk / "item");
                } else {
                    std::ofstream(disk / "item") << "other";
                }
                const auto moved = moveEntry(fd, "item", to, "item", checked->identity);
                text += std::string(folder ? "folder: " : "file: ") +
                        (moved                           ? "moved"
                         : moved.error().error == ESTALE ? "refused as another"
                                                         : std::to_string(moved.error().error)) +
                        (fs::exists(disk / "to/item") ? ", something moved" : "") +
                        (fs::exists(disk / "item") ? "" : ", the other entry gone") + "; ";
                ::close(fd);
                ::close(to);
                fs::remove_all(disk / "item");
                fs::remove_all(disk / "aside");
                fs::remove_all(disk / "to");
            }
            return text;
        });
    ASSERT_TRUE(seen) << "a private mount namespace could not be made";
    EXPECT_EQ(*seen, "file: refused as another; folder: refused as another; ");
}

} // namespace
} // namespace korvane::platform
