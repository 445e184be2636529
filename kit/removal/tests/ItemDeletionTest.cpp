#include "removal/ItemDeletion.h"

#include "helper-core/TrashInfo.h"
#include "testing/ChildProcess.h"
#include "testing/FuseMirror.h"
#include "testing/HiddenNameRacer.h"
#include "testing/LayeredOverlay.h"
#include "testing/TempDir.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvane::item_deletion_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void write(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

nlink_t linksOf(int pinned)
{
    struct stat status {};
    return ::fstat(pinned, &status) == 0 ? status.st_nlink : 0;
}

// A staged copy in the Trash, deleted for good as the staged removals delete
// it, while another thread keeps swapping its name in files/ with a second
// name of the copy being kept (a hard link beside it), all below `root`:
//
//   home/Photos/a.jpg      the kept copy ─┐ one file
//   home/link              ───────────────┘ (swapped, again and again, with
//   Trash/files/b.jpg      the staged copy   the staged copy's name)
//   Trash/info/b.jpg.trashinfo
//
// The findings: whether both ends were reached (some deletions went, some
// were refused), then each attempt that went wrong: the kept file lost a
// name, a deletion reported success with the staged copy still there, a
// refusal that was not `changed` or left the copy without its name, or
// something of the deletion's own folder stayed beside files/ and info/.
// The swaps are made, and the files' links counted, where the files really
// lie: below `disk`, the folder a FUSE file system shows at `root` (else
// `root` itself), as another program on the file server would; no cache of
// the file system under test hides a lost name there.
std::string raceStagedDeletions(const fs::path& root, const fs::path& disk)
{
    const fs::path kept = root / "home/Photos/a.jpg";
    const fs::path link = root / "home/link";
    const fs::path files = root / "Trash/files";
    const fs::path staged = files / "b.jpg";
    const fs::path record = root / "Trash/info/b.jpg.trashinfo";
    write(kept, "the same bytes");
    fs::create_directories(files);

    int deleted = 0;
    int refused = 0;
    std::string faults;
    constexpr int attempts = 500;
    for (int attempt = 0; attempt < attempts && faults.size() < 2000; ++attempt) {
        const std::string at = "attempt " + std::to_string(attempt) + ": ";
        std::error_code ignored;
        fs::remove(staged, ignored);
        fs::remove(link, ignored);
        write(staged, "the same bytes");
        write(record, TrashInfo::contents((root / "home/Photos/b.jpg").string(), {}));
        fs::create_hard_link(kept, link);
        const int stagedCopy =
            ::open((disk / staged.lexically_relative(root)).c_str(), O_PATH | O_CLOEXEC);
        const int keptFile =
            ::open((disk / kept.lexically_relative(root)).c_str(), O_PATH | O_CLOEXEC);
        const auto snapshot = FileSnapshot::ofPath(staged.string());
        if (stagedCopy < 0 || keptFile < 0 || !snapshot) {
            return faults + at + "could not prepare\n";
        }

        std::atomic<bool> racing{true};
        std::atomic<bool> started{false};
        std::thread swapper([&] {
            started = true;
            const fs::path a = disk / staged.lexically_relative(root);
            const fs::path b = disk / link.lexically_relative(root);
            while (racing) {
                ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
            }
        });
        while (!started) {
            std::this_thread::yield();
        }
        const auto outcome =
            deleteTrashItem(files.string(), "b.jpg", ItemExpectation{*snapshot, true});
        racing = false;
        swapper.join();

        if (linksOf(keptFile) != 2u) {
            faults += at + "the kept file lost a name\n";
        }
        if (outcome) {
            ++deleted;
            if (linksOf(stagedCopy) != 0u) {
                faults += at + "reported deleted, yet the staged copy is there\n";
            }
        } else {
            ++refused;
            if (outcome.error() != ItemDeletionFailure{ItemDeletionError::changed}) {
                const auto* error = std::get_if<int>(&outcome.error().reason);
                faults += at + "refused otherwise than as changed: " +
                          (error ? std::to_string(*error) : "another refusal") + "\n";
            }
            if (linksOf(stagedCopy) != 1u) {
                faults += at + "refused, yet the staged copy lost its name\n";
            }
        }
        if (std::distance(fs::directory_iterator(root / "Trash"), fs::directory_iterator()) != 2) {
            faults += at + "something stayed beside files/ and info/\n";
        }
        ::close(stagedCopy);
        ::close(keptFile);
    }
    return std::string(deleted > 0 && refused > 0
                           ? "both ends reached\n"
                           : "deleted " + std::to_string(deleted) + ", refused " +
                                 std::to_string(refused) + "\n") +
           faults;
}

// Whatever instant the swaps hit, the kept file never loses a name, and the
// deletion reports success only when the staged copy itself is gone: on a
// local file system, on a FUSE one (no RENAME_NOREPLACE there), and on an
// overlay with its layers on two file systems.
TEST(ItemDeletionTest, aStagedCopySwappedWithTheKeptFileAtAnyInstantIsTheOnlyFileDeleted)
{
    {
        // A tmpfs of its own, wherever the temporary folder lies: through a
        // FUSE file system a file's links are counted from its cache.
        SCOPED_TRACE("a local file system");
        testing::TempDir dir;
        const fs::path root = fs::canonical(dir.path());
        const auto found = testing::runWithPrivateMounts(
            [&] { return ::mount("tmpfs", root.c_str(), "tmpfs", 0, nullptr) == 0; },
            [&] { return raceStagedDeletions(root, root); });
        ASSERT_TRUE(found) << "a private mount namespace could not be made";
        EXPECT_EQ(*found, "both ends reached\n");
    }
    {
        SCOPED_TRACE("FUSE");
        const auto found = testing::runWithFreshFuseMirror(
            [&](const fs::path& disk, const fs::path& mirror) {
                return raceStagedDeletions(mirror, disk);
            },
            [](const fs::path& disk) {
                return ::mount("tmpfs", disk.c_str(), "tmpfs", 0, nullptr) == 0;
            });
        ASSERT_TRUE(found) << "a private mount namespace could not be made";
        EXPECT_EQ(*found, "both ends reached\n");
    }
    {
        SCOPED_TRACE("an overlay with layers on two file systems");
        testing::TempDir dir;
        const fs::path root = fs::canonical(dir.path());
        const std::string layers = dir.makeFolder("layers").string();
        const std::string overlay = dir.makeFolder("overlay").string();
        const auto found = testing::runWithPrivateMounts(
            [&] {
                return testing::mountLayeredOverlay(layers, overlay, [](const std::string& lower) {
                    write(lower + "/home/Photos/a.jpg", "the same bytes");
                });
            },
            [&] { return raceStagedDeletions(overlay, overlay); });
        ASSERT_TRUE(found) << "a private mount namespace could not be made";
        EXPECT_EQ(*found, "both ends reached\n");
    }
}

// A Trash item goes with its record, whatever its shape, and the record only
// once the item is gone: a deletion that ends whole never reports a part
// deleted (deleteItem's hook), so a folder found in files/ with its record
// is whole; a folder refused before anything went keeps its record.
TEST(ItemDeletionTest, aTrashItemGoesWithItsRecordOnceTheItemIsGone)
{
    testing::TempDir dir;
    const fs::path files = fs::canonical(dir.makeFolder("Trash/files"));
    const fs::path info = fs::canonical(dir.makeFolder("Trash/info"));
    const auto stage = [&](const std::string& name) {
        write(info / TrashInfo::recordName(name), "[Trash Info]\nPath=/home/ann/" + name + "\n");
        return *FileSnapshot::ofPath((files / name).string());
    };
    const auto entriesBelow = [](const fs::path& folder) {
        return std::distance(fs::recursive_directory_iterator(folder),
                             fs::recursive_directory_iterator());
    };

    struct Case {
        std::string name;
        std::function<void(const fs::path&)> make;
    };
    const std::vector<Case> cases{
        {"a file", [](const fs::path& p) { write(p, "x"); }},
        {"an empty folder", [](const fs::path& p) { fs::create_directories(p); }},
        {"a folder",
         [](const fs::path& p) {
             write(p / "inner/deep", "d");
             write(p / "top", "t");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(files / c.name);
        DeletionSteps steps;
        steps.apartIn = files.parent_path().string();
        bool toldPartlyDeleted = false;
        steps.whenPartlyDeleted = [&] { toldPartlyDeleted = true; };
        ASSERT_TRUE(deleteItem(files.string(), c.name, {stage(c.name), true}, steps));
        EXPECT_FALSE(toldPartlyDeleted);
        EXPECT_FALSE(fs::exists(fs::symlink_status(files / c.name)));
        fs::remove(info / TrashInfo::recordName(c.name));

        c.make(files / c.name);
        ASSERT_TRUE(deleteTrashItem(files.string(), c.name, {stage(c.name), true}));
        EXPECT_FALSE(fs::exists(fs::symlink_status(files / c.name)));
        EXPECT_FALSE(fs::exists(info / TrashInfo::recordName(c.name)));
    }
    EXPECT_EQ(entriesBelow(files.parent_path()), 2) << "only files/ and info/ are left";

    // Changed since it was staged: refused before anything went, the folder
    // and its record stay.
    write(files / "changed/file", "f");
    const FileSnapshot before = stage("changed");
    write(files / "changed/new", "n");
    EXPECT_EQ(deleteTrashItem(files.string(), "changed", {before, true}).error(),
              (ItemDeletionFailure{ItemDeletionError::changed}));
    EXPECT_TRUE(fs::exists(files / "changed/file"));
    EXPECT_TRUE(fs::exists(info / "changed.trashinfo"));
}

// A folder deleted for good is refused whole when a mount lies in it where a
// walk through the folder cannot see it: below a folder of the owner's that
// no one may list, or made through another path to the same folder. The
// mount table shows both; nothing of the item is deleted. Made in a private
// mount namespace:
//   home/box/mine              the item's own file
//   home/box/locked/disk/      a tmpfs mounted by root, then locked/ closed
//                              (mode 0); the owner, an ordinary user, deletes
//   alias/                     a bind of home/, made first
//   home/box/inner/disk/       a tmpfs mounted through home/; the deletion
//                              goes through alias/, where the folder's own
//     hidden                   file under the mount shows
TEST(ItemDeletionTest, aMountOnlyTheMountTableShowsRefusesTheWholeFolder)
{
    struct Case {
        std::string name;
        std::string mountAt;  // below the item
        bool asOwner = false; // the folder holding the mount closed, the owner deleting
    };
    const std::vector<Case> cases{
        {"below a folder no one may list", "locked/disk", true},
        {"made through another path to the folder", "inner/disk", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const fs::path root = fs::canonical(dir.path());
        const fs::path home = root / "home";
        const fs::path alias = root / "alias";
        write(home / "box/mine", "mine");
        write(home / "box" / c.mountAt / "hidden", "mine");
        fs::create_directories(alias);
        const fs::path closed = (home / "box" / c.mountAt).parent_path();
        if (c.asOwner) {
            fs::permissions(root,
                            fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
            for (const auto& entry : fs::recursive_directory_iterator(home)) {
                ::lchown(entry.path().c_str(), testing::unprivilegedUserID,
                         testing::unprivilegedUserID);
            }
            ::lchown(home.c_str(), testing::unprivilegedUserID, testing::unprivilegedUserID);
        }
        const auto seen = testing::runWithPrivateMounts(
            [&] {
                if (c.asOwner) {
                    return ::mount("korvane-test", (home / "box" / c.mountAt).c_str(), "tmpfs", 0,
                                   "size=1m") == 0 &&
                           ::chmod(closed.c_str(), 0) == 0;
                }
                return ::mount(home.c_str(), alias.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                       ::mount("korvane-test", (home / "box" / c.mountAt).c_str(), "tmpfs", 0,
                               "size=1m") == 0;
            },
            [&]() -> std::string {
                if (c.asOwner &&
                    (::setgroups(0, nullptr) != 0 ||
                     ::setresgid(testing::unprivilegedUserID, testing::unprivilegedUserID,
                                 testing::unprivilegedUserID) != 0 ||
                     ::setresuid(testing::unprivilegedUserID, testing::unprivilegedUserID,
                                 testing::unprivilegedUserID) != 0)) {
                    return "could not switch user";
                }
                const fs::path folder = c.asOwner ? home : alias;
                const auto snapshot = FileSnapshot::ofPath((folder / "box").string());
                if (!snapshot) {
                    return "no snapshot";
                }
                const auto deleted = deleteItem(folder.string(), "box", {*snapshot, true});
                std::string text;
                if (deleted) {
                    text = "deleted";
                } else if (const auto* error =
                               std::get_if<ItemDeletionError>(&deleted.error().reason);
                           error && *error == ItemDeletionError::mountInside) {
                    text = "refused at " + deleted.error().mountPath;
                } else {
                    text = "failed: " + std::to_string(std::get<int>(deleted.error().reason));
                }
                text += !deleted && deleted.error().deletedSome ? ", some deleted" : "";
                text += fs::exists(folder / "box/mine") ? ", mine kept" : ", mine deleted";
                if (!c.asOwner) {
                    text += fs::exists(folder / "box" / c.mountAt / "hidden") ? ", hidden kept"
                                                                              : ", hidden deleted";
                }
                return text;
            });
        ASSERT_TRUE(seen) << "a private mount namespace could not be made";
        EXPECT_EQ(*seen,
                  "refused at " + c.mountAt + ", mine kept" + (c.asOwner ? "" : ", hidden kept"));
        ::chmod(closed.c_str(), 0700);
    }
}

} // namespace
} // namespace korvane::item_deletion_test

namespace korvane::item_deletion_test {
namespace {

// What a stop left in a Trash's deletion folders, settled from the records
// of the interrupted removals' items:
//   .korvane-deleting-1/report.pdf   deletion begun, its identity: deleted
//   .korvane-deleting-2/project/a    a folder deleted part way, begun: deleted
//   .korvane-deleting-3/notes.txt    its record says not begun: back in files/
//   .korvane-deleting-4/photo.jpg    another file than the recorded one: back
//   .korvane-deleting-5/taken.txt    not begun, its name taken in files/: stays
//   .korvane-deleting-6/             empty: goes
//   .korvane-deleting-7/project2/    empty, files/ holds project2 itself (the
//                                    folder made for it to be renamed over): goes
//   .korvane-deleting-8/.korvane-entry-8    scan.pdf by identity, begun: deleted
//   .korvane-deleting-9/.korvane-entry-9    draft.txt by identity, not begun:
//                                           back in files/ as draft.txt
//   .korvane-deleting-10/.korvane-entry-10  no item's: stays
//   .korvane-deleting-12/.korvane-moved-…   memo.txt by identity, begun: deleted
//   .korvane-deleting-11/theirs.txt  begun, but the record keeps no identity:
//                                    nothing tells it from another program's
//                                    file, so back in files/ as theirs.txt
// The records (info/) of the deleted items go; the others stay.
TEST(ItemDeletionTest, whatAStopLeftInTheDeletionFoldersIsFinishedOrPutBack)
{
    testing::TempDir dir;
    const fs::path trash = fs::canonical(dir.makeFolder("Trash"));
    const fs::path files = trash / "files";
    const fs::path info = trash / "info";
    fs::create_directories(files);
    fs::create_directories(info);
    const auto identityOf = [](const fs::path& path) {
        struct stat status {};
        ::lstat(path.c_str(), &status);
        return ItemIdentity{static_cast<std::int64_t>(status.st_dev), status.st_ino};
    };
    const auto left = [&](const std::string& folder, const std::string& name,
                          const std::function<void(const fs::path&)>& make, bool begun,
                          bool sameIdentity) {
        make(trash / (".korvane-deleting-" + folder) / name);
        write(info / TrashInfo::recordName(name), "[Trash Info]\nPath=/home/ann/" + name + "\n");
        OperationItem item;
        item.originalPath = "/home/ann/" + name;
        item.trashPath = (files / name).string();
        item.state = OperationItem::State::movedToTrash;
        item.deletionBegun = begun;
        item.movedIdentity = identityOf(trash / (".korvane-deleting-" + folder) / name);
        if (!sameIdentity) {
            item.movedIdentity->inode += 1;
        }
        return item;
    };
    const auto file = [](const fs::path& path) { write(path, "bytes"); };
    std::vector<OperationItem> items{
        left("1", "report.pdf", file, true, true),
        left(
            "2", "project", [](const fs::path& p) { write(p / "a", "a"); }, true, true),
        left("3", "notes.txt", file, false, true),
        left("4", "photo.jpg", file, true, false),
        left("5", "taken.txt", file, false, true),
        // The empty folder a move made for the folder to be renamed over,
        // stopped before the rename: the folder itself is still in files/.
        left(
            "7", "project2", [](const fs::path& p) { fs::create_directories(p); }, false, true),
    };
    // A file under the name no one knows that it takes where there is no
    // RENAME_NOREPLACE: its item is the one of its identity.
    const auto unnamed = [&](const std::string& folder, const std::string& itemName, bool begun,
                             const std::string& entryName = {}) {
        const fs::path entry =
            trash / (".korvane-deleting-" + folder) /
            (entryName.empty() ? ".korvane-entry-" + folder : entryName);
        write(entry, "bytes");
        write(info / TrashInfo::recordName(itemName),
              "[Trash Info]\nPath=/home/ann/" + itemName + "\n");
        OperationItem item;
        item.originalPath = "/home/ann/" + itemName;
        item.trashPath = (files / itemName).string();
        item.state = OperationItem::State::movedToTrash;
        item.deletionBegun = begun;
        item.movedIdentity = identityOf(entry);
        return item;
    };
    items.push_back(left("11", "theirs.txt", file, true, true));
    items.back().movedIdentity.reset();
    items.push_back(unnamed("8", "scan.pdf", true));
    items.push_back(unnamed("9", "draft.txt", false));
    // The name a file takes right before its unlink there.
    items.push_back(
        unnamed("12", "memo.txt", true, ".korvane-moved-00112233445566778899aabbccddeeff"));
    write(trash / ".korvane-deleting-10/.korvane-entry-10", "nobody's");
    write(files / "taken.txt", "another");
    write(files / "project2/a", "a");
    fs::create_directories(trash / ".korvane-deleting-6");

    settleDeletionFolders(items);

    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(trash)) {
        found.push_back(entry.path().lexically_relative(trash).string());
    }
    std::ranges::sort(found);
    EXPECT_EQ(found, (std::vector<std::string>{
                         ".korvane-deleting-10", ".korvane-deleting-10/.korvane-entry-10",
                         ".korvane-deleting-5", ".korvane-deleting-5/taken.txt", "files",
                         "files/draft.txt", "files/notes.txt", "files/photo.jpg", "files/project2",
                         "files/project2/a", "files/taken.txt", "files/theirs.txt", "info",
                         "info/draft.txt.trashinfo", "info/notes.txt.trashinfo",
                         "info/photo.jpg.trashinfo", "info/project2.trashinfo",
                         "info/taken.txt.trashinfo", "info/theirs.txt.trashinfo"}));
    EXPECT_EQ(fs::file_size(files / "taken.txt"), 7u);
}

} // namespace
} // namespace korvane::item_deletion_test

namespace korvane::item_deletion_test {
namespace {

// On a FUSE file system (bindfs), which has no RENAME_NOREPLACE, a file, an
// empty folder and a folder with files in it are deleted for good with
// their records, and a folder changed since its check is refused whole with
// its record: nothing stays beside files/ and info/ but the refused folder.
TEST(ItemDeletionTest, onFuseTrashItemsAreDeletedForGoodAndAChangedOneIsRefused)
{
    const auto found = testing::runWithFreshFuseMirror(
        [&](const fs::path& /*disk*/, const fs::path& mirror) -> std::string {
            const fs::path files = mirror / "Trash/files";
            const fs::path info = mirror / "Trash/info";
            fs::create_directories(files);
            fs::create_directories(info);
            write(files / "report.pdf", "pdf");
            fs::create_directories(files / "empty");
            write(files / "project/inner/deep", "d");
            write(files / "project/top", "t");
            write(files / "changed/file", "f");
            std::string text;
            for (const char* name : {"report.pdf", "empty", "project", "changed"}) {
                write(info / TrashInfo::recordName(name), "[Trash Info]\nPath=/home/ann/x\n");
                const auto snapshot = FileSnapshot::ofPath((files / name).string());
                if (std::string(name) == "changed") {
                    write(files / "changed/new", "n");
                }
                const auto deleted = deleteTrashItem(files.string(), name, {*snapshot, true});
                text += std::string(name) + (deleted ? " deleted" : " refused") + "; ";
            }
            std::vector<std::string> left;
            for (const auto& entry : fs::recursive_directory_iterator(mirror / "Trash")) {
                left.push_back(entry.path().lexically_relative(mirror / "Trash").string());
            }
            std::ranges::sort(left);
            for (const std::string& entry : left) {
                text += entry + " ";
            }
            return text;
        });
    ASSERT_TRUE(found) << "a private mount namespace could not be made";
    EXPECT_EQ(*found, "report.pdf deleted; empty deleted; project deleted; changed refused; "
                      "files files/changed files/changed/file files/changed/new info "
                      "info/changed.trashinfo ");
}

// A file of the Trash deleted for good through a FUSE mirror, while another
// client in the folder behind it learns by inotify the name no one knew
// that the file takes in the deletion's own folder and exchanges a file of
// its own into it: that file is never deleted, a deletion reports success
// only with the item gone, and a refused one leaves the item whole. Bounded
// rounds.
TEST(ItemDeletionTest, onFuseAFileExchangedIntoTheDeletionsNameIsNeverDeleted)
{
    const auto found = testing::runWithFreshFuseMirror(
        [&](const fs::path& disk, const fs::path& mirror) -> std::string {
            std::string faults;
            int exchanged = 0;
            for (int round = 0; round < 300 && faults.size() < 2000; ++round) {
                const std::string at = "round " + std::to_string(round) + ": ";
                const std::string own = "round " + std::to_string(round);
                write(disk / own / "Trash/files/doc.txt", "item");
                write(disk / own / "Trash/info/doc.txt.trashinfo",
                      TrashInfo::contents("/home/ann/doc.txt", {}));
                write(disk / own / "theirs", "other");
                const int item =
                    ::open((disk / own / "Trash/files/doc.txt").c_str(), O_PATH | O_CLOEXEC);
                const int other = ::open((disk / own / "theirs").c_str(), O_PATH | O_CLOEXEC);
                const auto snapshot =
                    FileSnapshot::ofPath((mirror / own / "Trash/files/doc.txt").string());
                if (item < 0 || other < 0 || !snapshot) {
                    return faults + at + "could not prepare\n";
                }
                testing::HiddenNameRacer racer(disk / own / "Trash", ".korvane-entry-",
                                               disk / own / "theirs");
                const auto outcome = deleteTrashItem((mirror / own / "Trash/files").string(),
                                                     "doc.txt", ItemExpectation{*snapshot, true});
                exchanged += racer.stop() ? 1 : 0;
                if (linksOf(other) != 1u) {
                    faults += at + "the other client's file lost its name\n";
                }
                if (outcome && linksOf(item) != 0u) {
                    faults += at + "reported deleted, yet the item is there\n";
                }
                if (!outcome && linksOf(item) != 1u) {
                    faults += at + "refused, yet the item lost its name\n";
                }
                ::close(item);
                ::close(other);
                fs::remove_all(disk / own);
            }
            // Where the folder behind the mirror is itself on FUSE, inotify
            // there hears nothing the mirror does.
            const bool heard =
                exchanged > 0 || !testing::HiddenNameRacer::hearsOtherMounts(disk);
            return std::string(heard ? "" : "the other client never exchanged\n") + faults;
        });
    ASSERT_TRUE(found) << "a private mount namespace could not be made";
    EXPECT_EQ(*found, "");
}

} // namespace
} // namespace korvane::item_deletion_test
