#include "removal/ItemDeletion.h"

#include "helper-core/TrashInfo.h"
#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <atomic>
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
// name of the copy being kept (a hard link beside it):
//
//   home/Photos/a.jpg      the kept copy ─┐ one file
//   home/link              ───────────────┘ (swapped, again and again, with
//   Trash/files/b.jpg      the staged copy   the staged copy's name)
//   Trash/info/b.jpg.trashinfo
//
// Whatever instant the swaps hit, the kept file never loses a name, and the
// deletion reports success only when the staged copy itself is gone.
TEST(ItemDeletionTest, aStagedCopySwappedWithTheKeptFileAtAnyInstantIsTheOnlyFileDeleted)
{
    testing::TempDir dir;
    const fs::path root = fs::canonical(dir.path());
    const fs::path kept = root / "home/Photos/a.jpg";
    const fs::path link = root / "home/link";
    const fs::path files = root / "Trash/files";
    const fs::path staged = files / "b.jpg";
    const fs::path record = root / "Trash/info/b.jpg.trashinfo";
    write(kept, "the same bytes");
    fs::create_directories(files);

    int deleted = 0;
    int refused = 0;
    constexpr int attempts = 500;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::error_code ignored;
        fs::remove(staged, ignored);
        fs::remove(link, ignored);
        write(staged, "the same bytes");
        write(record, TrashInfo::contents((root / "home/Photos/b.jpg").string(), {}));
        fs::create_hard_link(kept, link);
        const int stagedCopy = ::open(staged.c_str(), O_PATH | O_CLOEXEC);
        const int keptFile = ::open(kept.c_str(), O_PATH | O_CLOEXEC);
        ASSERT_GE(stagedCopy, 0);
        ASSERT_GE(keptFile, 0);
        const auto snapshot = FileSnapshot::ofPath(staged.string());
        ASSERT_TRUE(snapshot);

        std::atomic<bool> racing{true};
        std::atomic<bool> started{false};
        std::thread swapper([&] {
            started = true;
            while (racing) {
                ::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
            }
        });
        while (!started) {
            std::this_thread::yield();
        }
        const auto outcome =
            deleteTrashItem(files.string(), "b.jpg", ItemExpectation{*snapshot, true});
        racing = false;
        swapper.join();

        ASSERT_EQ(linksOf(keptFile), 2u) << "attempt " << attempt << ": the kept file lost a name";
        if (outcome) {
            ++deleted;
            EXPECT_EQ(linksOf(stagedCopy), 0u) << "attempt " << attempt;
        } else {
            ++refused;
            EXPECT_EQ(outcome.error(), (ItemDeletionFailure{ItemDeletionError::changed}))
                << "attempt " << attempt;
            EXPECT_EQ(linksOf(stagedCopy), 1u) << "attempt " << attempt;
        }
        // Nothing of the deletion's own folder stays beside files/ and info/.
        EXPECT_EQ(std::distance(fs::directory_iterator(root / "Trash"), fs::directory_iterator()),
                  2)
            << "attempt " << attempt;
        ::close(stagedCopy);
        ::close(keptFile);
    }
    // Both ends were reached: the race hit the deletion, and did not always.
    EXPECT_GT(deleted, 0);
    EXPECT_GT(refused, 0);
}

// A Trash item goes with its record, whatever its shape; the record of a
// folder that holds anything goes once every check passed and while the
// folder is still whole (deleteItem's hook), so a folder found whole with its
// record was never touched; a folder refused before anything went keeps its
// record.
TEST(ItemDeletionTest, aTrashItemGoesWithItsRecordAndAFoldersRecordGoesWhileItIsWhole)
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
        std::optional<long> entriesWhenEmptyingBegins; // none: not called
    };
    const std::vector<Case> cases{
        {"a file", [](const fs::path& p) { write(p, "x"); }, std::nullopt},
        {"an empty folder", [](const fs::path& p) { fs::create_directories(p); }, std::nullopt},
        {"a folder",
         [](const fs::path& p) {
             write(p / "inner/deep", "d");
             write(p / "top", "t");
         },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(files / c.name);
        DeletionSteps steps;
        steps.apartIn = files.parent_path().string();
        std::optional<long> seen;
        steps.beforeEmptying = [&] { seen = entriesBelow(files / c.name); };
        ASSERT_TRUE(deleteItem(files.string(), c.name, {stage(c.name), true}, steps));
        EXPECT_EQ(seen, c.entriesWhenEmptyingBegins);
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
