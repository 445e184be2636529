#include "sizing/DirectorySizer.h"

#include "sizing/FileIdentity.h"
#include "support/CancellationError.h"
#include "testing/ChildProcess.h"
#include "testing/DiskUsage.h"
#include "testing/LabelledBtrfsHome.h"
#include "testing/LayeredOverlay.h"
#include "testing/ReflinkedCopies.h"
#include "testing/TempDir.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::directory_sizer_test {
namespace {

namespace fs = std::filesystem;

// An independent count of what a folder holds, as `du -x` counts it: every
// regular file below it on its own file system, found with std::filesystem
// and lstat, each (device, inode) once, and the blocks of the folder and of
// each folder below it.
SizeMeasurement referenceMeasurement(const fs::path& root)
{
    struct stat rootStatus {};
    EXPECT_EQ(::lstat(root.c_str(), &rootStatus), 0);
    SizeMeasurement expected;
    if (S_ISDIR(rootStatus.st_mode)) {
        expected.allocatedBytes += rootStatus.st_blocks * 512;
    }
    std::set<std::pair<dev_t, ino_t>> seen;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        struct stat status {};
        EXPECT_EQ(::lstat(it->path().c_str(), &status), 0) << it->path();
        if (status.st_dev != rootStatus.st_dev) {
            it.disable_recursion_pending();
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            expected.allocatedBytes += status.st_blocks * 512;
        }
        if (!S_ISREG(status.st_mode)) {
            continue;
        }
        if (!seen.insert({status.st_dev, status.st_ino}).second) {
            ++expected.hardLinksSkipped;
            continue;
        }
        expected.allocatedBytes += status.st_blocks * 512;
        expected.logicalBytes += status.st_size;
        ++expected.itemCount;
        const Date modified = Date::fromSecondsSince1970(
            static_cast<double>(status.st_mtim.tv_sec) + status.st_mtim.tv_nsec / 1e9);
        if (!expected.newestModification || *expected.newestModification < modified) {
            expected.newestModification = modified;
        }
        if (!expected.oldestModification || modified < *expected.oldestModification) {
            expected.oldestModification = modified;
        }
    }
    return expected;
}

// Every sizer test runs on one thread, two and eight (the parameter), with a
// short check interval so that the walk shares its work from the start.
class DirectorySizerTest : public ::testing::TestWithParam<int> {
protected:
    DirectorySizer sizer() const
    {
        return DirectorySizer{.cancellationCheckInterval = 2, .threadCount = GetParam()};
    }
};

INSTANTIATE_TEST_SUITE_P(Threads, DirectorySizerTest, ::testing::Values(1, 2, 8),
                         ::testing::PrintToStringParamName());

void writeSparse(const fs::path& path, off_t size, std::initializer_list<off_t> dataAt)
{
    fs::create_directories(path.parent_path());
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    for (off_t offset : dataAt) {
        ASSERT_EQ(::pwrite(fd, "data", 4, offset), 4);
    }
    ::close(fd);
}

void setModified(const fs::path& path, std::time_t seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// The fixture tree, with a big folder outside it that links point to:
//
//   tree/
//     plain.txt              10,000 bytes, modified 2001
//     empty                  0 bytes, modified 2030
//     odd<FF>name.bin        a name that is not UTF-8
//     sparse.img             50 MB long, 4 bytes written at 20 MB
//     holes.img              1 MB long, nothing written (no blocks)
//     deep/a/b/c/d/file
//     links/inside-1, inside-2   one file, two links in the tree
//     links/across               a link to outside/shared
//     symlinks/to-folder -> ../deep, dangling -> nowhere, loop -> loop,
//              ping -> pong, pong -> ping, to-outside -> ../../outside
//     pipe                   a named pipe
//   outside/
//     big.bin                1 MB, reached only through links
//     shared                 also linked from tree/links/across
void buildFixture(const testing::TempDir& dir)
{
    dir.writeFile("tree/plain.txt", std::string(10'000, 'p'));
    dir.writeFile("tree/empty");
    dir.writeFile("tree/odd\xff"
                  "name.bin",
                  std::string(5'000, 'o'));
    writeSparse(dir / "tree/sparse.img", 50'000'000, {20'000'000});
    writeSparse(dir / "tree/holes.img", 1'000'000, {});
    dir.writeFile("tree/deep/a/b/c/d/file", std::string(70'000, 'd'));
    dir.writeFile("tree/links/inside-1", std::string(30'000, 'i'));
    fs::create_hard_link(dir / "tree/links/inside-1", dir / "tree/links/inside-2");
    dir.writeFile("outside/big.bin", std::string(1'000'000, 'b'));
    dir.writeFile("outside/shared", std::string(20'000, 's'));
    fs::create_hard_link(dir / "outside/shared", dir / "tree/links/across");
    dir.makeFolder("tree/symlinks");
    fs::create_directory_symlink("../deep", dir / "tree/symlinks/to-folder");
    fs::create_symlink("nowhere", dir / "tree/symlinks/dangling");
    fs::create_symlink("loop", dir / "tree/symlinks/loop");
    fs::create_symlink("pong", dir / "tree/symlinks/ping");
    fs::create_symlink("ping", dir / "tree/symlinks/pong");
    fs::create_directory_symlink("../../outside", dir / "tree/symlinks/to-outside");
    ASSERT_EQ(::mkfifo((dir / "tree/pipe").c_str(), 0600), 0);
    setModified(dir / "tree/plain.txt", 1'000'000'000);
    setModified(dir / "tree/empty", 1'900'000'000);
}

TEST_P(DirectorySizerTest, agreesWithAnIndependentCountOfTheSameTree)
{
    testing::TempDir dir;
    buildFixture(dir);
    const SizeMeasurement expected = referenceMeasurement(dir / "tree");
    // The reference itself sees what the fixture was made for.
    ASSERT_EQ(expected.itemCount, 8);
    ASSERT_EQ(expected.hardLinksSkipped, 1);
    ASSERT_EQ(expected.oldestModification, Date::fromSecondsSince1970(1'000'000'000));
    ASSERT_EQ(expected.newestModification, Date::fromSecondsSince1970(1'900'000'000));
    ASSERT_LT(expected.allocatedBytes, expected.logicalBytes); // the sparse files

    const auto measured = sizer().measure(dir / "tree");
    ASSERT_TRUE(measured.has_value());
    EXPECT_EQ(*measured, expected);
    EXPECT_EQ(measured->cloneCandidateBytes, 0);
    EXPECT_EQ(measured->cloudOnlyBytes, std::nullopt);
    EXPECT_EQ(measured->unreadableCount, 0);
}

// A folder's size is what du gives it: its files and the blocks of every
// folder in it, itself included. Where folders take blocks of their own
// (4 KiB each on ext4), a folder of one 1 KB file is 8 KiB, and a tree of
// many small folders is mostly folders.
TEST_P(DirectorySizerTest, aFolderMeasuresWhatDuCountsItsOwnBlocksIncluded)
{
    testing::TempDir dir;
    dir.writeFile("one/file", std::string(1000, 'x'));
    for (int i = 0; i < 300; ++i) {
        dir.writeFile("many/d" + std::to_string(i % 30) + "/e" + std::to_string(i) + "/f", "x");
    }
    dir.makeFolder("many/empty/deeper/still");
    for (const char* folder : {"one", "many", "many/empty"}) {
        SCOPED_TRACE(folder);
        const auto measured = sizer().measure(dir / folder);
        ASSERT_TRUE(measured.has_value());
        EXPECT_EQ(measured->allocatedBytes, testing::duBytes(dir / folder));
        int fd = ::open((dir / folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_EQ(sizer().measureFolder(fd, dir / folder)->allocatedBytes,
                  measured->allocatedBytes);
        ::close(fd);
    }
    EXPECT_EQ(sizer().measure(dir / "one")->itemCount, 1) << "folders are no items";
}

// A home on btrfs (testing/LabelledBtrfsHome.h) holding a subvolume of its
// own, Projects, and a read-only snapshot of it beside it, Projects-copy:
// the subvolume's files are the home's, as du counts them; the snapshot
// shares its blocks with the subvolume and is left to its own figures; the
// tmpfs on Scratch and the bind on Shared are other mounts.
TEST_P(DirectorySizerTest, aSubvolumeInTheTreeIsMeasuredAndASnapshotIsNot)
{
    const testing::TempDir dir;
    const std::string home = (dir / "home").string();
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            return testing::makeLabelledBtrfsHome((dir / "disk.img").string(), home,
                                                  (dir / "labels").string())
                       .empty() &&
                   testing::allocateFile(home + "/Projects/app/build.bin", 3'000'000) &&
                   testing::allocateFile(home + "/Documents/report/r.pdf", 200'000) &&
                   std::system(("btrfs subvolume snapshot -r '" + home + "/Projects' '" + home +
                                "/Projects-copy' >/dev/null")
                                   .c_str()) == 0;
        },
        [&] {
            const auto whole = sizer().measure(home);
            const auto projects = sizer().measure(home + "/Projects");
            const std::int64_t expected =
                testing::duBytes(home + "/Projects") + testing::duBytes(home + "/Documents");
            return std::string(whole && whole->allocatedBytes == expected ? "home du"
                                                                          : "home off") +
                   (projects && projects->allocatedBytes == testing::duBytes(home + "/Projects")
                        ? ", Projects du"
                        : ", Projects off") +
                   (whole && whole->itemCount == 2 ? ", 2 files" : ", not 2 files");
        });
    ASSERT_TRUE(seen) << "no private mount namespace or loop device here";
    EXPECT_EQ(*seen, "home du, Projects du, 2 files");
}

// A folder and its reflinked copy on btrfs (testing/ReflinkedCopies.h): each
// file's shared extents, as the kernel's extent map marks them and this test
// reads them, are its clone candidates; the bytes the two trees hold in the
// same extents are counted again when both are measured into one record.
// With extents not read, nothing is a clone candidate and every other
// figure is the same.
TEST_P(DirectorySizerTest, cloneCandidatesAreTheSharedExtentsTheFileSystemReports)
{
    const testing::TempDir dir;
    const std::string home = (dir / "home").string();
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            return testing::makeHomeWithReflinkedCopy((dir / "home.img").string(), home).empty();
        },
        [&]() -> std::string {
            std::string report;
            const auto note = [&report](const std::string& what, std::int64_t got,
                                        std::int64_t expected) {
                if (got != expected) {
                    report += what + ": " + std::to_string(got) + " where " +
                              std::to_string(expected) + "; ";
                }
            };
            const std::int64_t copySharedWithOriginal =
                testing::bytesSharedWith(home + "/Videos", home + "/Videos-copy");
            // The fixture is what it was made for: the whole of trip.mov and
            // most of clip.mov shared, film.mov not at all.
            if (testing::sharedExtentBytes(home + "/Videos/trip.mov") != 3 * 1024 * 1024 ||
                testing::sharedExtentBytes(home + "/Own") != 0 ||
                copySharedWithOriginal != 3 * 1024 * 1024 + 768 * 1024) {
                return "fixture not shared as drawn";
            }
            for (const char* path : {"", "/Videos", "/Videos-copy", "/Own",
                                     "/Videos-copy/clip.mov", "/Videos/note.txt"}) {
                const auto measured = sizer().measure(home + path);
                note(std::string("clone bytes of ") + path,
                     measured ? measured->cloneCandidateBytes : -1,
                     testing::sharedExtentBytes(home + path));
            }
            LinkedFileBytes links;
            SharedExtentBytes extents;
            const auto original = sizer().measure(home + "/Videos", links, extents);
            note("counted again after the original", extents.countedAgain(), 0);
            const auto copy = sizer().measure(home + "/Videos-copy", links, extents);
            note("counted again after the copy", extents.countedAgain(), copySharedWithOriginal);
            const auto own = sizer().measure(home + "/Own", links, extents);
            note("counted again after a folder of its own", extents.countedAgain(),
                 copySharedWithOriginal);
            DirectorySizer without = sizer();
            without.readsSharedExtents = false;
            const auto plain = without.measure(home);
            auto withClones = sizer().measure(home);
            if (!plain || !withClones || plain->cloneCandidateBytes != 0) {
                return report + "extents read though not asked";
            }
            withClones->cloneCandidateBytes = 0;
            if (*withClones != *plain) {
                report += "other figures differ without extents; ";
            }
            return report.empty() ? "clone bytes as the extent map" : report;
        });
    ASSERT_TRUE(seen) << "no private mount namespace or loop device here";
    EXPECT_EQ(*seen, "clone bytes as the extent map");
}

// A btrfs subvolume that root keeps to itself (0700) inside a tree walked as
// another user counts as unreadable, as the same content in a folder does:
// it is no other mount, and leaving it out would hide it. Each tree holds a
// readable file beside it.
TEST_P(DirectorySizerTest, aSubvolumeTheUserCannotOpenIsUnreadableAsAFolderIs)
{
    const testing::TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string home = (dir / "home").string();
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            return testing::makeBtrfsHomeVolume((dir / "home.img").string(), home).empty() &&
                   std::system(("set -e; cd '" + home +
                                "'; for tree in as-folder as-subvolume; do mkdir $tree; "
                                "head -c 1048576 /dev/urandom > $tree/readable.bin; done; "
                                "mkdir as-folder/kept; btrfs subvolume create as-subvolume/kept "
                                ">/dev/null; for tree in as-folder as-subvolume; do "
                                "head -c 10485760 /dev/urandom > $tree/kept/secret.bin; "
                                "chmod 0700 $tree/kept; done; sync")
                                   .c_str()) == 0;
        },
        [&] {
            const auto asUser = testing::runWithoutPrivileges([&] {
                std::string found;
                for (const char* tree : {"as-folder", "as-subvolume"}) {
                    const auto measured = sizer().measure(home + "/" + tree);
                    found += std::string(tree) + ": " +
                             (measured ? std::to_string(measured->itemCount) + " file, " +
                                             std::to_string(measured->unreadableCount) +
                                             " unreadable; "
                                       : "failed; ");
                }
                return found;
            });
            return asUser.value_or("could not run as another user");
        });
    ASSERT_TRUE(seen) << "no private mount namespace or loop device here";
    EXPECT_EQ(*seen, "as-folder: 1 file, 1 unreadable; as-subvolume: 1 file, 1 unreadable; ");
}

TEST_P(DirectorySizerTest, whatIsMeasuredDependsOnWhatIsAtThePath)
{
    testing::TempDir dir;
    buildFixture(dir);
    dir.makeFolder("emptyFolder");
    struct stat sparse {};
    ASSERT_EQ(::lstat((dir / "tree/sparse.img").c_str(), &sparse), 0);
    const SizeMeasurement zero = SizeMeasurement::zero();
    struct stat empty {};
    ASSERT_EQ(::lstat((dir / "emptyFolder").c_str(), &empty), 0);
    SizeMeasurement emptyFolder = zero;
    emptyFolder.allocatedBytes = empty.st_blocks * 512; // its own blocks, as du counts them
    SizeMeasurement sparseFile = zero;
    sparseFile.logicalBytes = 50'000'000;
    sparseFile.allocatedBytes = sparse.st_blocks * 512;
    sparseFile.itemCount = 1;
    sparseFile.newestModification = sparseFile.oldestModification = Date::fromSecondsSince1970(
        static_cast<double>(sparse.st_mtim.tv_sec) + sparse.st_mtim.tv_nsec / 1e9);
    struct Case {
        const char* name;
        fs::path path;
        std::expected<SizeMeasurement, SizerError> expected;
    };
    const Case cases[] = {
        {"missing", dir / "missing", std::unexpected(SizerError::notFound)},
        {"missing folder on the way", dir / "missing/x", std::unexpected(SizerError::notFound)},
        {"link to a big folder", dir / "tree/symlinks/to-outside", zero},
        {"dangling link", dir / "tree/symlinks/dangling", zero},
        {"looping link", dir / "tree/symlinks/loop", zero},
        {"named pipe", dir / "tree/pipe", zero},
        {"empty folder", dir / "emptyFolder", emptyFolder},
        {"a file alone", dir / "tree/sparse.img", sparseFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sizer().measure(c.path), c.expected);
    }
}

TEST_P(DirectorySizerTest, aHardLinkedFileCountsOnceWithinOneMeasurement)
{
    testing::TempDir dir;
    dir.writeFile("folder/one", std::string(8192, 'x'));
    fs::create_hard_link(dir / "folder/one", dir / "folder/two");

    const auto folder = sizer().measure(dir / "folder");
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(folder->itemCount, 1);
    EXPECT_EQ(folder->hardLinksSkipped, 1);
    // On its own, the same file counts once and skips nothing.
    const auto alone = sizer().measure(dir / "folder/two");
    ASSERT_TRUE(alone.has_value());
    EXPECT_EQ(alone->itemCount, 1);
    EXPECT_EQ(alone->hardLinksSkipped, 0);
    struct stat holder {};
    ASSERT_EQ(::lstat((dir / "folder").c_str(), &holder), 0);
    EXPECT_EQ(alone->allocatedBytes + holder.st_blocks * 512, folder->allocatedBytes);
    // Nothing is remembered from one measurement to the next.
    EXPECT_EQ(sizer().measure(dir / "folder"), folder);

    // Links from many folders, which the walk hands to different threads,
    // still count the file once.
    for (int i = 0; i < 12; ++i) {
        const std::string sub = "folder/s" + std::to_string(i);
        dir.writeFile(sub + "/own", std::string(4096 * (i + 1), 'o'));
        fs::create_hard_link(dir / "folder/one", dir / (sub + "/link"));
    }
    const auto across = sizer().measure(dir / "folder");
    ASSERT_TRUE(across.has_value());
    EXPECT_EQ(*across, referenceMeasurement(dir / "folder"));
    EXPECT_EQ(across->itemCount, 13);
    EXPECT_EQ(across->hardLinksSkipped, 13);
}

TEST_P(DirectorySizerTest, anOpenFolderMeasuresLikeItsPath)
{
    testing::TempDir dir;
    buildFixture(dir);
    const int folder = ::open((dir / "tree").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int file = ::open((dir / "tree/plain.txt").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(sizer().measureFolder(folder, dir / "tree"), sizer().measure(dir / "tree"));
    EXPECT_EQ(sizer().measureFolder(file, dir / "tree/plain.txt"),
              std::unexpected(SizerError::notFound));
    ::close(folder);
    ::close(file);
}

TEST_P(DirectorySizerTest, cloudOnlyBytesComeFromFilesWithoutBlocksThatTheTestNames)
{
    testing::TempDir dir;
    writeSparse(dir / "folder/cloud.doc", 5'000'000, {});
    dir.writeFile("folder/local.txt", "local");
    writeSparse(dir / "other/sparse.img", 2'000'000, {});

    std::vector<std::string> asked;
    std::mutex askedMutex;
    DirectorySizer cloudSizer = sizer();
    cloudSizer.isCloudOnly = [&](const std::string& path) {
        const std::lock_guard lock(askedMutex);
        asked.push_back(path);
        return path.ends_with("cloud.doc");
    };
    const auto measured = cloudSizer.measure(dir / "folder");
    ASSERT_TRUE(measured.has_value());
    EXPECT_EQ(measured->cloudOnlyBytes, 5'000'000);
    EXPECT_EQ(measured->logicalBytes, 5'000'005);
    EXPECT_EQ(measured->allocatedBytes, referenceMeasurement(dir / "folder").allocatedBytes);
    // Asked only about the file without blocks, by its full path.
    EXPECT_EQ(asked, std::vector<std::string>{(dir / "folder/cloud.doc").string()});

    // A sparse file the test does not call cloud-only leaves the field absent,
    // and so does the default test.
    EXPECT_EQ(cloudSizer.measure(dir / "other")->cloudOnlyBytes, std::nullopt);
    EXPECT_EQ(sizer().measure(dir / "folder")->cloudOnlyBytes, std::nullopt);
}

// Every entry counts towards the interval: files, folders and links.
void makeEntries(const testing::TempDir& dir, const std::string& folder, int count)
{
    dir.makeFolder(folder + "/sub");
    fs::create_symlink("sub", dir / (folder + "/link"));
    for (int i = 2; i < count; ++i) {
        dir.writeFile(folder + "/sub/f" + std::to_string(i), "x");
    }
}

TEST_P(DirectorySizerTest, cancellationIsNoticedAtEntry2048AndNotBefore)
{
    testing::TempDir dir;
    makeEntries(dir, "a2047", 2047);
    makeEntries(dir, "a2048", 2048);
    makeEntries(dir, "a4096", 4096);
    std::stop_source cancelled;
    cancelled.request_stop();
    const DirectorySizer sizer{.cancellationCheckInterval = 2048, .threadCount = GetParam()};

    std::vector<std::int64_t> progress;
    const auto report = [&progress](std::int64_t bytes) { progress.push_back(bytes); };
    const auto uncancelled = sizer.measure(dir / "a2047", cancelled.get_token(), report);
    ASSERT_TRUE(uncancelled.has_value());
    EXPECT_EQ(uncancelled->itemCount, 2045);
    EXPECT_TRUE(progress.empty());

    EXPECT_THROW((void)sizer.measure(dir / "a2048", cancelled.get_token(), report),
                 CancellationError);
    EXPECT_TRUE(progress.empty());

    // Not cancelled: progress at entries 2048 and 4096, with the allocated
    // bytes counted so far, never more than the total.
    const auto whole = sizer.measure(dir / "a4096", {}, report);
    ASSERT_TRUE(whole.has_value());
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_LE(progress[0], progress[1]);
    EXPECT_LE(progress[1], whole->allocatedBytes);
}

// The fixture for permissions, reachable by the unprivileged user:
//   tree/open/file        readable
//   tree/locked/          mode 000, holds a file
//   tree/searchless/      mode 444: listed, but its two entries' status can't be read
std::string measurementText(const std::expected<SizeMeasurement, SizerError>& measured)
{
    if (!measured) {
        return measured.error() == SizerError::accessDenied ? "accessDenied" : "notFound";
    }
    return encodeJsonText(*measured);
}

TEST_P(DirectorySizerTest, unreadableEntriesAreCountedAndTheirSiblingsStillMeasured)
{
    testing::TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    dir.writeFile("tree/open/file", std::string(4096, 'o'));
    dir.writeFile("tree/locked/secret", "s");
    dir.writeFile("tree/searchless/one", "1");
    dir.writeFile("tree/searchless/two", "2");
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        ::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
    }
    ::chmod((dir / "tree/locked").c_str(), 0);
    ::chmod((dir / "tree/searchless").c_str(), 0444);

    const auto results = testing::runWithoutPrivileges([&] {
        return measurementText(sizer().measure(dir / "tree")) + "\n" +
               measurementText(sizer().measure(dir / "tree/locked")) + "\n" +
               measurementText(sizer().measure(dir / "tree/searchless/one"));
    });
    ASSERT_TRUE(results.has_value()) << "could not run as an unprivileged user";
    SizeMeasurement expected = referenceMeasurement(dir / "tree/open");
    expected.unreadableCount = 3; // the locked folder, and the two entries it can't read
    // The folders' own blocks count, the unreadable ones' too: their status
    // is read in the listing of the folder that holds them.
    for (const char* folder : {"tree", "tree/locked", "tree/searchless"}) {
        struct stat status {};
        ASSERT_EQ(::lstat((dir / folder).c_str(), &status), 0);
        expected.allocatedBytes += status.st_blocks * 512;
    }
    EXPECT_EQ(*results, encodeJsonText(expected) + "\naccessDenied\naccessDenied");
}

// A file system mounted inside the measured folder is not entered, and a bind
// mount of the folder inside itself is not walked twice:
//   tree/file             counted
//   tree/mounted/         a tmpfs holding big.bin: not counted
//   tree/again/           tree itself, bound here: not walked again
TEST_P(DirectorySizerTest, staysOnTheFileSystemOfTheMeasuredFolder)
{
    testing::TempDir dir;
    dir.writeFile("tree/file", std::string(12'000, 'f'));
    dir.makeFolder("tree/mounted");
    dir.makeFolder("tree/again");
    const std::string tree = dir / "tree";
    const auto results = testing::runWithPrivateMounts(
        [&] {
            if (::mount("korvane-test", (tree + "/mounted").c_str(), "tmpfs", 0, "size=8m") != 0 ||
                ::mount(tree.c_str(), (tree + "/again").c_str(), nullptr, MS_BIND, nullptr) != 0) {
                return false;
            }
            const int fd = ::open((tree + "/mounted/big.bin").c_str(), O_CREAT | O_WRONLY, 0600);
            const std::string data(1'000'000, 'b');
            const bool written =
                fd >= 0 && ::write(fd, data.data(), data.size()) == ssize_t(data.size());
            ::close(fd);
            return written;
        },
        [&] {
            return measurementText(sizer().measure(tree)) + "\n" +
                   measurementText(sizer().measure(tree + "/mounted"));
        });
    if (!results) {
        GTEST_SKIP() << "mounting needs root with CAP_SYS_ADMIN in a private mount namespace";
    }
    const auto lines = results->substr(0, results->find('\n'));
    const auto measured = decodeJsonText<SizeMeasurement>(lines);
    ASSERT_TRUE(measured.has_value()) << *results;
    // The folders under the two mounts are hidden by them, their blocks too.
    SizeMeasurement expected = referenceMeasurement(dir / "tree");
    for (const char* folder : {"tree/mounted", "tree/again"}) {
        struct stat status {};
        ASSERT_EQ(::lstat((dir / folder).c_str(), &status), 0);
        expected.allocatedBytes -= status.st_blocks * 512;
    }
    EXPECT_EQ(*measured, expected);
    EXPECT_EQ(measured->itemCount, 1);
    const auto inside = decodeJsonText<SizeMeasurement>(results->substr(results->find('\n') + 1));
    ASSERT_TRUE(inside.has_value()) << *results;
    EXPECT_EQ(inside->itemCount, 1);
    EXPECT_EQ(inside->logicalBytes, 1'000'000);
}

// A file bound to a second name inside the measured folder is met once, in
// its own place, and a file bound in from outside belongs to its own place:
//   tree/file      4,368 bytes: counted
//   tree/again     tree/file bound here: not counted again
//   tree/inward    outside/big bound here: not counted
TEST_P(DirectorySizerTest, aFileBoundInsideTheFolderIsCountedOnlyInItsOwnPlace)
{
    testing::TempDir dir;
    dir.writeFile("tree/file", std::string(4'368, 'f'));
    dir.writeFile("tree/again");
    dir.writeFile("tree/inward");
    dir.writeFile("outside/big", std::string(100'000, 'b'));
    const std::string tree = dir / "tree";
    const auto results = testing::runWithPrivateMounts(
        [&] {
            return ::mount((tree + "/file").c_str(), (tree + "/again").c_str(), nullptr, MS_BIND,
                           nullptr) == 0 &&
                   ::mount((dir / "outside/big").c_str(), (tree + "/inward").c_str(), nullptr,
                           MS_BIND, nullptr) == 0;
        },
        [&] { return measurementText(sizer().measure(tree)); });
    ASSERT_TRUE(results) << "a private mount namespace could not be made";
    const auto measured = decodeJsonText<SizeMeasurement>(*results);
    ASSERT_TRUE(measured) << *results;
    EXPECT_EQ(measured->itemCount, 1);
    EXPECT_EQ(measured->logicalBytes, 4'368);
    EXPECT_EQ(measured->hardLinksSkipped, 0);
}

// A folder on an overlay whose layers lie on two file systems: each file
// reports the device of its layer, not the folder's, and every one of them
// is the folder's own.
//   tree/             the overlay
//     old.bin         20,000 bytes from the lower layer
//     docs/a.txt      3,000 bytes from the lower layer
//     new.bin         7,000 bytes written through the overlay (the upper layer)
TEST_P(DirectorySizerTest, anOverlaysFilesFromBothLayersAreCounted)
{
    testing::TempDir dir;
    const std::string tree = dir.makeFolder("tree").string();
    const std::string layers = dir.makeFolder("layers").string();
    const auto results = testing::runWithPrivateMounts(
        [&] {
            return testing::mountLayeredOverlay(layers, tree, [](const std::string& lower) {
                std::filesystem::create_directories(lower + "/docs");
                std::ofstream(lower + "/old.bin") << std::string(20'000, 'o');
                std::ofstream(lower + "/docs/a.txt") << std::string(3'000, 'a');
            });
        },
        [&] {
            std::ofstream(tree + "/new.bin") << std::string(7'000, 'n');
            return measurementText(sizer().measure(tree));
        });
    ASSERT_TRUE(results) << "a private mount namespace could not be made";
    const auto measured = decodeJsonText<SizeMeasurement>(*results);
    ASSERT_TRUE(measured) << *results;
    EXPECT_EQ(measured->itemCount, 3);
    EXPECT_EQ(measured->logicalBytes, 30'000);
}

TEST(FileIdentityTest, equalOnlyOverBothFieldsAndHashedOverBoth)
{
    const FileIdentity a{1, 42};
    EXPECT_EQ(a, (FileIdentity{1, 42}));
    EXPECT_NE(a, (FileIdentity{2, 42}));
    EXPECT_NE(a, (FileIdentity{1, 43}));
    const std::hash<FileIdentity> hash;
    EXPECT_EQ(hash(a), hash(FileIdentity{1, 42}));
    EXPECT_NE(hash(a), hash(FileIdentity{2, 42}));
}

} // namespace
} // namespace korvane::directory_sizer_test
