#include "removal/ItemDeletion.h"

#include "helper-core/TrashInfo.h"
#include "testing/TempDir.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <string>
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

} // namespace
} // namespace korvane::item_deletion_test
