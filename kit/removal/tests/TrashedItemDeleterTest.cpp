#include "removal/TrashedItemDeleter.h"

#include "removal/ItemDeletion.h"
#include "operations/TrashItemPresence.h"
#include "testing/ChildProcess.h"
#include "testing/LayeredOverlay.h"
#include "testing/TempDir.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace korvane::trashed_item_deleter_test {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

class TrashedItemDeleterTest : public ::testing::Test {
protected:
    TrashedItemDeleterTest()
    {
        m_dir.makeFolder("Trash/files/sub");
        m_dir.makeFolder("Trash/info");
        m_files = fs::canonical(m_dir / "Trash/files").string();
        deleter.homeTrashURL = m_files;
    }

    std::string trashFile(const std::string& name, std::string_view contents = "data")
    {
        m_dir.writeFile("Trash/files/" + name, contents);
        m_dir.writeFile("Trash/info/" + name + ".trashinfo", "[Trash Info]\n");
        return m_files + "/" + name;
    }

    TrashedItem captured(const std::string& path)
    {
        auto item = deleter.capture(path, "/home/ann/" + path.substr(path.rfind('/') + 1), 4096,
                                    std::nullopt, std::nullopt);
        EXPECT_TRUE(item.has_value()) << path;
        return item.value_or(TrashedItem{});
    }

    TrashedItemOutcome deleteOne(const TrashedItem& item)
    {
        auto results = deleter.deleteItems({item});
        EXPECT_EQ(results.size(), 1u);
        return results.at(0).outcome;
    }

    static TrashedItemOutcome refused(const char* reason)
    {
        return {TrashedItemOutcome::Refused{reason}};
    }

    TempDir m_dir;
    std::string m_files;
    TrashedItemDeleter deleter;
};

TEST_F(TrashedItemDeleterTest, onlyDirectChildrenOfTheHomeTrashQualify)
{
    struct Case {
        std::string path;
        bool qualifies;
    };
    const std::vector<Case> cases{
        {m_files + "/a", true},   {m_files + "/sub/../a", true},
        {m_files + "/./a", true}, {m_files + "/sub/a", false},
        {m_files, false},         {m_files + "/..", false},
        {m_files + "/.", false},  {m_files + "/", false},
        {m_files + "x/a", false}, {"/tmp/a", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(deleter.isDirectlyInHomeTrash(c.path), c.qualifies) << c.path;
    }
}

TEST_F(TrashedItemDeleterTest, captureStoresTheStandardizedItemAndRefusesLinksAndDeeperItems)
{
    const std::string file = trashFile("a.txt", "hello");
    auto item = deleter.capture(m_files + "/sub/../a.txt", "/home/ann/a.txt", 8192, std::nullopt,
                                std::nullopt);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->trashURL, file);
    EXPECT_EQ(item->size, 5);
    EXPECT_FALSE(item->isFolder);
    struct stat status {};
    ASSERT_EQ(::lstat(file.c_str(), &status), 0);
    EXPECT_EQ(item->identity.inode, status.st_ino);
    // Measured where it lies, not the 8192 bytes the caller believed.
    EXPECT_TRUE(item->bytesMeasured);
    EXPECT_EQ(item->allocatedBytes, static_cast<std::int64_t>(status.st_blocks) * 512);
    ASSERT_TRUE(item->modified);
    EXPECT_DOUBLE_EQ(item->modified->secondsSince1970,
                     status.st_mtim.tv_sec + status.st_mtim.tv_nsec / 1e9);

    m_dir.writeFile("Trash/files/sub/deep.txt", "x");
    EXPECT_FALSE(deleter.capture(m_files + "/sub/deep.txt", "/x", 0, std::nullopt, std::nullopt));
    fs::create_symlink(file, m_files + "/link");
    EXPECT_FALSE(deleter.capture(m_files + "/link", "/x", 0, std::nullopt, std::nullopt));
    EXPECT_FALSE(deleter.capture(m_files + "/missing", "/x", 0, std::nullopt, std::nullopt));
}

// A folder that grew after it was measured for the plan is captured with
// what it holds now: every regular file once (a hard link counted once) and
// the folders' own blocks, links not counted, as every size Korvane shows.
//
//   folder/big.bin       300 KB
//   folder/inner/a.bin   20 KB, folder/inner/a-link.bin a hard link to it
//   folder/inner/up      a symbolic link to "/"
TEST_F(TrashedItemDeleterTest, captureMeasuresAFolderAsItNowIs)
{
    m_dir.writeFile("Trash/files/folder/big.bin", std::string(300'000, 'b'));
    m_dir.writeFile("Trash/files/folder/inner/a.bin", std::string(20'000, 'a'));
    fs::create_hard_link(m_dir / "Trash/files/folder/inner/a.bin",
                         m_dir / "Trash/files/folder/inner/a-link.bin");
    fs::create_symlink("/", m_dir / "Trash/files/folder/inner/up");
    std::int64_t expected = 0;
    // Its files and its folders' own blocks, as du counts them.
    for (const char* name : {"folder/big.bin", "folder/inner/a.bin", "folder", "folder/inner"}) {
        struct stat status {};
        ASSERT_EQ(::lstat((m_files + "/" + name).c_str(), &status), 0);
        expected += static_cast<std::int64_t>(status.st_blocks) * 512;
    }

    const auto item = deleter.capture(m_files + "/folder", "/home/ann/folder", 1'000,
                                      std::nullopt, std::nullopt);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isFolder);
    EXPECT_TRUE(item->bytesMeasured);
    EXPECT_EQ(item->allocatedBytes, expected);
    EXPECT_GE(item->allocatedBytes, 320'000);
}

TEST_F(TrashedItemDeleterTest, deletesAnUnchangedFileOrFolderWithItsRecord)
{
    const std::string file = trashFile("a.txt");
    m_dir.writeFile("Trash/files/folder/inner/deep.txt", "deep");
    m_dir.writeFile("Trash/files/folder/top.txt", "top");
    fs::create_symlink("/", m_dir / "Trash/files/folder/inner/root-link");
    const std::string folder = m_files + "/folder";
    const auto fileItem = captured(file);
    const auto folderItem = captured(folder);
    EXPECT_TRUE(folderItem.isFolder);

    auto results = deleter.deleteItems({fileItem, folderItem});
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].outcome, TrashedItemOutcome{TrashedItemOutcome::Deleted{}});
    EXPECT_EQ(results[1].outcome, TrashedItemOutcome{TrashedItemOutcome::Deleted{}});
    EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
    EXPECT_FALSE(fs::exists(m_dir / "Trash/info/a.txt.trashinfo"));
    EXPECT_TRUE(fs::exists("/etc")); // the link inside was removed, not followed
}

TEST_F(TrashedItemDeleterTest, refusesWhatChangedAfterCaptureAndDeletesTheOthers)
{
    const std::string replaced = trashFile("replaced.txt");
    const std::string rewritten = trashFile("rewritten.txt");
    const std::string grown = trashFile("grown.txt", "1234");
    const std::string undated = trashFile("undated.txt");
    const std::string folderNowFile = m_files + "/was-folder";
    m_dir.makeFolder("Trash/files/was-folder");
    const std::string linkNow = trashFile("link-now.txt");
    const std::string keep = trashFile("keep.txt");

    auto replacedItem = captured(replaced);
    auto rewrittenItem = captured(rewritten);
    auto grownItem = captured(grown);
    auto undatedItem = captured(undated);
    undatedItem.modified.reset();
    auto folderItem = captured(folderNowFile);
    auto linkItem = captured(linkNow);
    auto keepItem = captured(keep);

    fs::remove(replaced);
    m_dir.writeFile("Trash/files/replaced.txt", "data");
    struct timespec times[2] = {{0, UTIME_NOW}, {1'600'000'000, 5}};
    ASSERT_EQ(::utimensat(AT_FDCWD, rewritten.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    {
        struct stat before {};
        ::lstat(grown.c_str(), &before);
        fs::resize_file(grown, 5);
        struct timespec same[2] = {{0, UTIME_NOW}, before.st_mtim};
        ::utimensat(AT_FDCWD, grown.c_str(), same, 0);
    }
    // A file put where a folder was captured; inodes can be reused, the type
    // cannot be mistaken.
    fs::remove(folderNowFile);
    m_dir.writeFile("Trash/files/was-folder", "");
    fs::remove(linkNow);
    fs::create_symlink(keep, linkNow);

    const auto results = deleter.deleteItems(
        {replacedItem, rewrittenItem, grownItem, undatedItem, folderItem, linkItem, keepItem});
    ASSERT_EQ(results.size(), 7u);
    const auto changed = refused("It changed after Korvane moved it.");
    EXPECT_EQ(results[0].outcome, changed);
    EXPECT_EQ(results[1].outcome, changed);
    EXPECT_EQ(results[2].outcome, changed);
    EXPECT_EQ(results[3].outcome, changed);
    EXPECT_EQ(results[4].outcome, changed);
    EXPECT_EQ(results[5].outcome, refused("It isn't a file Korvane moved."));
    EXPECT_EQ(results[6].outcome, TrashedItemOutcome{TrashedItemOutcome::Deleted{}});
    for (const std::string& path : {replaced, rewritten, grown, undated, folderNowFile, linkNow}) {
        EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << path;
    }
}

TEST_F(TrashedItemDeleterTest, itemsOutsideTheTrashOrGoneAreNeverDeleted)
{
    const std::string deep = m_dir.writeFile("Trash/files/sub/deep.txt", "x").string();
    TrashedItem outside;
    outside.trashURL = deep;
    EXPECT_EQ(deleteOne(outside), refused("It isn't in your Trash."));
    EXPECT_TRUE(fs::exists(deep));

    auto gone = captured(trashFile("gone.txt"));
    fs::remove(gone.trashURL);
    EXPECT_EQ(deleteOne(gone), TrashedItemOutcome{TrashedItemOutcome::Gone{}});

    // The Trash folder itself replaced by a link: nothing through it is touched.
    const std::string elsewhere = m_dir.writeFile("elsewhere/a.txt", "data").string();
    auto item = captured(trashFile("a.txt"));
    fs::rename(m_files, m_dir / "Trash/old-files");
    fs::create_symlink(m_dir / "elsewhere", m_files);
    const auto outcome = deleteOne(item);
    EXPECT_NE(outcome, TrashedItemOutcome{TrashedItemOutcome::Deleted{}});
    EXPECT_TRUE(fs::exists(elsewhere));
}

TEST_F(TrashedItemDeleterTest, presenceTellsPresentGoneAndUnknown)
{
    const std::string file = trashFile("a.txt");
    fs::create_symlink("/nonexistent", m_files + "/dangling");
    EXPECT_EQ(trashItemPresence(file), TrashItemPresence::present);
    EXPECT_EQ(trashItemPresence(m_files + "/dangling"), TrashItemPresence::present);
    EXPECT_EQ(trashItemPresence(m_files + "/none"), TrashItemPresence::gone);
    EXPECT_EQ(trashItemPresence(file + "/below"), TrashItemPresence::unknown); // ENOTDIR
    // A Trash whose files/ folder is absent, or on a drive not mounted now
    // (its mount folder empty or gone), cannot tell that the item left.
    m_dir.makeFolder("media/disk");
    const std::string unmounted = fs::canonical(m_dir / "media/disk").string();
    EXPECT_EQ(trashItemPresence(unmounted + "/.Trash-1000/files/a.txt"),
              TrashItemPresence::unknown);
    EXPECT_EQ(trashItemPresence(m_dir.path().string() + "/gone-drive/.Trash-1000/files/a.txt"),
              TrashItemPresence::unknown);
    fs::remove_all(m_files);
    EXPECT_EQ(trashItemPresence(file), TrashItemPresence::unknown);
}

// Nothing below a mount is ever deleted, whatever its device: an item with
// a mount anywhere in it is refused whole, nothing of it deleted.
//   files/box/mine            the item's own file
//   files/box/inside/<mount>  where the mount is made
//   home/Documents/victim/    21 files of the user's, outside the Trash
//   home/Documents/letter.txt
// The mounts are made in a private mount namespace that ends with the child.
TEST_F(TrashedItemDeleterTest, anItemWithAMountInsideIsRefusedWholeAndNothingIsDeleted)
{
    struct Case {
        std::string name;
        std::string target; // in box/inside
        std::function<int(const std::string& target)> mount;
    };
    const std::string home = m_dir.makeFolder("home").string();
    for (int i = 1; i <= 21; ++i) {
        m_dir.writeFile("home/Documents/victim/f" + std::to_string(i), "keep");
    }
    m_dir.writeFile("home/Documents/letter.txt", "keep");
    const auto bind = [](std::string source) {
        return [source](const std::string& target) {
            return ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr);
        };
    };
    const std::vector<Case> cases{
        {"a file system", "disk",
         [](const std::string& target) {
             return ::mount("korvane-test", target.c_str(), "tmpfs", 0, "size=1m");
         }},
        {"a folder bound there", "victim", bind(home + "/Documents/victim")},
        {"the home bound there", "home", bind(home)},
        {"a file bound there", "letter.txt", bind(home + "/Documents/letter.txt")},
    };
    const auto userFilesLeft = [&] {
        int left = 0;
        for (const auto& entry : fs::recursive_directory_iterator(home)) {
            left += entry.is_regular_file();
        }
        return left;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_dir.writeFile("Trash/files/box/mine", "data");
        m_dir.writeFile("Trash/info/box.trashinfo", "[Trash Info]\n");
        const std::string box = m_files + "/box";
        const std::string target = box + "/inside/" + c.target;
        if (c.target.ends_with(".txt")) {
            m_dir.writeFile("Trash/files/box/inside/" + c.target, "");
        } else {
            fs::create_directories(target);
        }
        const auto results = testing::runWithPrivateMounts(
            [&] { return c.mount(target) == 0; },
            [&] {
                const TrashedItem item = captured(box);
                const auto outcome = deleteOne(item);
                std::string text;
                if (const auto* refusal = std::get_if<TrashedItemOutcome::Refused>(&outcome.value)) {
                    text += refusal->reason;
                }
                struct stat status {};
                ::lstat(box.c_str(), &status);
                const auto staged =
                    deleteItem(m_files, "box", ItemExpectation{FileSnapshot::of(status), true});
                text += !staged && staged.error().reason ==
                                       std::variant<int, ItemDeletionError>(
                                           ItemDeletionError::mountInside)
                            ? " | refused at " + staged.error().mountPath
                            : " | not refused";
                text += fs::exists(box + "/mine") ? " | mine kept" : " | mine deleted";
                text += " | " + std::to_string(userFilesLeft()) + " of the user's files left";
                return text;
            });
        ASSERT_TRUE(results) << "root could not mount in a private mount namespace";
        EXPECT_EQ(*results, "Another disk or folder is mounted at inside/" + c.target +
                                " inside it, so Korvane deleted none of it. | refused at inside/" +
                                c.target + " | mine kept | 22 of the user's files left");
        EXPECT_TRUE(fs::exists(m_dir / "Trash/info/box.trashinfo"));
        fs::remove_all(box);
    }
    EXPECT_EQ(userFilesLeft(), 22);
}

// An item that is itself the mount is refused the same way.
TEST_F(TrashedItemDeleterTest, anItemThatIsAMountIsRefused)
{
    const std::string letter = m_dir.writeFile("letter.txt", "keep").string();
    const std::string item = trashFile("bound.txt", "");
    const auto results = testing::runWithPrivateMounts(
        [&] { return ::mount(letter.c_str(), item.c_str(), nullptr, MS_BIND, nullptr) == 0; },
        [&] {
            const auto outcome = deleteOne(captured(item));
            return outcome == refused("Another disk or folder is mounted on it, so Korvane "
                                      "deleted none of it.")
                       ? std::string("refused")
                       : std::string("not refused");
        });
    ASSERT_TRUE(results) << "root could not mount in a private mount namespace";
    EXPECT_EQ(*results, "refused");
    EXPECT_TRUE(fs::exists(letter));
    EXPECT_EQ(fs::file_size(letter), 4u);
}

// A Trash on an overlay whose layers lie on two file systems (a live
// session with persistence): its files report their layer's device, its
// folders the overlay's, and none of that is a mount. Made in a private
// mount namespace:
//   Trash/                  the overlay
//     files/notes.txt       an ordinary file of the lower layer
//     files/box/{a,b}       a folder of the lower layer
//     files/drive/disk/     a tmpfs mounted on a folder of the overlay
// Each is measured with its files. The file is deleted for good (its
// deletion's first rename copies it up, a new file the check follows); the
// overlay cannot rename the lower layer's folder (as no move into the Trash
// could have put it there), so it is left whole with its record, and the
// folder with the real mount inside is refused whole.
TEST_F(TrashedItemDeleterTest, anOverlaysFilesAreMeasuredAndDeletedButARealMountInsideIsRefused)
{
    const std::string trash = fs::canonical(m_dir / "Trash").string();
    const std::string layers = m_dir.makeFolder("layers").string();
    const auto results = testing::runWithPrivateMounts(
        [&] {
            return testing::mountLayeredOverlay(
                       layers, trash,
                       [](const std::string& lower) {
                           fs::create_directories(lower + "/files/box");
                           fs::create_directories(lower + "/files/drive/disk");
                           fs::create_directories(lower + "/info");
                           for (const char* name : {"notes.txt", "box/a", "box/b"}) {
                               std::ofstream(lower + "/files/" + name) << "lower";
                           }
                           for (const char* name : {"notes.txt", "box", "drive"}) {
                               std::ofstream(lower + "/info/" + name + ".trashinfo")
                                   << "[Trash Info]\n";
                           }
                       }) &&
                   ::mount("korvane-test", (trash + "/files/drive/disk").c_str(), "tmpfs", 0,
                           "size=1m") == 0;
        },
        [&] {
            std::ofstream(trash + "/files/drive/disk/mounted") << "keep";
            std::string text;
            for (const char* name : {"notes.txt", "box", "drive"}) {
                const TrashedItem item = captured(m_files + "/" + name);
                text += std::string(name) + " " + std::to_string(item.allocatedBytes) + " bytes";
                const auto outcome = deleteOne(item);
                if (std::holds_alternative<TrashedItemOutcome::Deleted>(outcome.value)) {
                    text += ", deleted";
                } else if (const auto* refusal =
                               std::get_if<TrashedItemOutcome::Refused>(&outcome.value)) {
                    text += ", refused: " + refusal->reason;
                } else {
                    text += ", not deleted";
                }
                text +=
                    fs::exists(trash + "/info/" + name + ".trashinfo") ? " (record kept); " : "; ";
            }
            text += fs::exists(trash + "/files/drive/disk/mounted") ? "the mounted file kept"
                                                                    : "the mounted file deleted";
            text += fs::exists(trash + "/files/box/a") && fs::exists(trash + "/files/box/b")
                        ? ", the folder whole"
                        : ", the folder not whole";
            return text;
        });
    ASSERT_TRUE(results) << "root could not mount in a private mount namespace";
    // Each small file takes one page of its tmpfs layer.
    const std::string page = std::to_string(::sysconf(_SC_PAGESIZE));
    const std::string twoPages = std::to_string(2 * ::sysconf(_SC_PAGESIZE));
    EXPECT_EQ(*results, "notes.txt " + page + " bytes, deleted; box " + twoPages +
                            " bytes, not deleted (record kept); drive 0 bytes, refused: Another "
                            "disk or folder is "
                            "mounted at disk inside it, so Korvane deleted none of it. (record "
                            "kept); the mounted file kept, the folder whole");
}

} // namespace
} // namespace korvane::trashed_item_deleter_test
