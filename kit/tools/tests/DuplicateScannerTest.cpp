#include "tools/DuplicateScanner.h"

#include "support/CancellationError.h"
#include "testing/ChildProcess.h"
#include "testing/EnglishTexts.h"
#include "testing/Patience.h"
#include "testing/ReflinkedCopies.h"
#include "testing/TempDir.h"
#include "tools/FileReading.h"
#include "tools/FileSnapshot.h"
#include "tools/ScanPauseGate.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::duplicate_scanner_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new testing::EnglishTexts);

// SHA-256 of "abc".
constexpr std::string_view abcDigest =
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

std::string repeated(std::string_view text, std::size_t size)
{
    std::string content;
    while (content.size() < size) {
        content += text;
    }
    content.resize(size);
    return content;
}

// Minimum 10 bytes, 4 KiB chunks, no system folders.
DuplicateScanner smallScanner()
{
    return DuplicateScanner(10, 4, 4096, {});
}

std::vector<std::vector<std::string>> pathsOf(const DuplicateScanResult& result)
{
    std::vector<std::vector<std::string>> groups;
    for (const DuplicateGroup& group : result.groups) {
        std::vector<std::string> paths;
        for (const DuplicateFileItem& file : group.files) {
            paths.push_back(file.url);
        }
        groups.push_back(paths);
    }
    return groups;
}

std::string digestOf(const std::string& path)
{
    const auto status = FileSnapshot::ofPath(path);
    struct stat raw {};
    ::lstat(path.c_str(), &raw);
    DuplicateFileItem item{path, status->size, 0,
                           Date::fromSecondsSince1970(static_cast<double>(raw.st_mtim.tv_sec) +
                                                      raw.st_mtim.tv_nsec / 1e9),
                           false};
    return DuplicateScanner::contentHash(item, nullptr, 4096).value_or("");
}

// Bytes this process has read so far.
std::int64_t bytesReadByProcess()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return -1;
}

TEST(DuplicateScannerTest, findsEqualFilesAndLeavesOutDecoysSmallAndEmptyFiles)
{
    testing::TempDir dir;
    const std::string big = repeated("0123456789", 10'000); // beyond one chunk
    std::string decoy = big;
    decoy.back() = 'x'; // equal but for the last byte
    dir.writeFile("b/big-2", big);
    dir.writeFile("a/big-1", big);
    dir.writeFile("c/decoy", decoy);
    dir.writeFile("abc-1", repeated("abc", 30));
    dir.writeFile(".hidden/abc-2", repeated("abc", 30));
    dir.writeFile("Tool.app/Contents/abc-3", repeated("abc", 30));
    dir.writeFile("tiny-1", "123456789"); // below the minimum of 10
    dir.writeFile("tiny-2", "123456789");
    dir.writeFile("empty-1");
    dir.writeFile("empty-2");
    fs::create_symlink(dir / "a/big-1", dir / "link-to-big");

    std::vector<StorageToolProgress> reports;
    const DuplicateScanResult result = smallScanner().scan(
        {dir.path().string()}, [&](const StorageToolProgress& p) { reports.push_back(p); });

    const std::string root = dir.path().string();
    EXPECT_EQ(result.roots, std::vector<std::string>{root});
    ASSERT_EQ(result.groups.size(), 2U);
    // 10,000 repeated bytes before 2 × 30.
    EXPECT_EQ(pathsOf(result)[0], (std::vector<std::string>{root + "/a/big-1", root + "/b/big-2"}));
    EXPECT_EQ(pathsOf(result)[1],
              (std::vector<std::string>{root + "/.hidden/abc-2", root + "/Tool.app/Contents/abc-3",
                                        root + "/abc-1"}));
    EXPECT_EQ(result.groups[0].id, digestOf(root + "/a/big-1"));
    EXPECT_EQ(result.groups[0].id.size(), 64U);
    EXPECT_EQ(result.groups[1].files[0].logicalBytes, 30);
    EXPECT_EQ(result.repeatedContentBytes(), 10'000 + 60);
    // The files checked: the 10 files, small and empty ones too, neither
    // the 6 folders nor the link.
    EXPECT_EQ(result.filesScanned, 10);
    EXPECT_EQ(result.hardLinksSkipped, 0);
    EXPECT_EQ(result.unreadableCount, 0);

    // Walk reports every 4 entries, with the files checked by then, then the
    // reading phase.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().label, "Finding candidates");
    EXPECT_LE(reports.front().filesScanned, 4);
    EXPECT_EQ(reports.front().bytesExamined, 0);
    EXPECT_EQ(reports.back().label, "Comparing file contents");
    EXPECT_EQ(reports.back().filesScanned, 10);
}

// On btrfs (testing/ReflinkedCopies.h) a set whose copies are reflinks of
// each other shares its space: removing a copy frees little. A set of plain
// copies (Own/film.mov and a copy made without reflinks) does not.
TEST(DuplicateScannerTest, aSetOfReflinkedCopiesIsMarkedAsSharingItsSpace)
{
    const testing::TempDir dir;
    const std::string home = (dir / "home").string();
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            return testing::makeHomeWithReflinkedCopy((dir / "home.img").string(), home)
                       .empty() &&
                   std::system(("cp --reflink=never '" + home + "/Own/film.mov' '" + home +
                                "/Own/film-copy.mov' && sync")
                                   .c_str()) == 0;
        },
        [&] {
            std::string found;
            for (const DuplicateGroup& group : DuplicateScanner().scan({home}).groups) {
                found += fs::path(group.files.front().url).filename().string() + " x" +
                         std::to_string(group.files.size()) +
                         (group.mayShareFileContent() ? " shares" : " apart") + "; ";
            }
            return found;
        });
    ASSERT_TRUE(seen) << "no private mount namespace or loop device here";
    EXPECT_EQ(*seen, "trip.mov x2 shares; film-copy.mov x2 apart; ");
}

TEST(DuplicateScannerTest, contentHashIsSha256AndRefusesAChangedFile)
{
    testing::TempDir dir;
    const std::string path = dir.writeFile("abc", "abc").string();
    EXPECT_EQ(digestOf(path), abcDigest);

    DuplicateFileItem item{path, 3, 0, Date{}, false}; // another modification date
    EXPECT_EQ(DuplicateScanner::contentHash(item, nullptr, 4096), std::nullopt);
    item.url = (dir / "missing").string();
    EXPECT_EQ(DuplicateScanner::contentHash(item, nullptr, 4096), std::nullopt);
}

TEST(DuplicateScannerTest, hardLinksCountOnce)
{
    testing::TempDir dir;
    const std::string content = repeated("hard link", 5000);
    dir.writeFile("one", content);
    fs::create_hard_link(dir / "one", dir / "two");
    DuplicateScanResult result = smallScanner().scan({dir.path().string()});
    EXPECT_TRUE(result.groups.empty());
    EXPECT_EQ(result.hardLinksSkipped, 1);

    // A real copy beside the two names makes a set of two files.
    dir.writeFile("copy", content);
    result = smallScanner().scan({dir.path().string()});
    ASSERT_EQ(result.groups.size(), 1U);
    EXPECT_EQ(result.groups[0].files.size(), 2U);
    EXPECT_EQ(result.hardLinksSkipped, 1);
}

// A file bound to a second name is one file (one inode, one link), not a
// duplicate of itself; a real copy beside it still makes a set with it.
TEST(DuplicateScannerTest, aFileBoundToASecondNameIsNoDuplicateOfItself)
{
    testing::TempDir dir;
    const std::string content = repeated("bound", 5000);
    const std::string root = dir.path().string();
    dir.writeFile("one", content);
    dir.writeFile("sub/bound");
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            return ::mount((root + "/one").c_str(), (root + "/sub/bound").c_str(), nullptr, MS_BIND,
                           nullptr) == 0;
        },
        [&] {
            std::string text;
            for (const bool withCopy : {false, true}) {
                if (withCopy) {
                    dir.writeFile("copy", content);
                }
                for (const auto& group : pathsOf(smallScanner().scan({root}))) {
                    text += "{";
                    for (const std::string& path : group) {
                        text += path.substr(root.size()) + ";";
                    }
                    text += "}";
                }
                text += "|";
            }
            return text;
        });
    ASSERT_TRUE(seen) << "a private mount namespace could not be made";
    EXPECT_EQ(*seen, "|{/copy;/one;}|");
}

TEST(DuplicateScannerTest, unreadableCandidatesAndFoldersAreCountedAndLeftOut)
{
    testing::TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string content = repeated("secret", 6000);
    for (const char* name : {"a", "b", "locked"}) {
        ::chmod(dir.writeFile(name, content).c_str(), 0644);
    }
    ::chmod((dir / "locked").c_str(), 0);
    ::chmod(dir.makeFolder("closed").c_str(), 0);
    const std::string root = dir.path().string();

    const auto found = testing::runWithoutPrivileges([&] {
        const DuplicateScanResult result = smallScanner().scan({root});
        std::string text = std::to_string(result.unreadableCount);
        for (const auto& group : pathsOf(result)) {
            for (const std::string& path : group) {
                text += " " + path.substr(root.size() + 1);
            }
        }
        return text;
    });
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, "2 a b"); // the locked file and the closed folder
}

// More files of one size than are read side by side, all with one digest:
// one of them changes between its digest and its byte comparison. It is
// caught, and the subset index shows in the group's id.
TEST(DuplicateScannerTest, fileChangedAfterItsDigestIsCaughtByTheComparison)
{
    std::vector<std::string> names;
    for (int i = 1; i <= 17; ++i) {
        names.push_back((i < 10 ? "0" : "") + std::to_string(i));
    }
    const struct {
        std::string changed;
        std::string suffix;
    } cases[] = {
        {"03", "-0"},
        {"01", "-1"},
    };
    for (const auto& c : cases) {
        testing::TempDir dir;
        const std::string content = repeated("same", 9000);
        for (const std::string& name : names) {
            dir.writeFile(name, content);
        }
        const std::string digest = digestOf((dir / "01").string());
        DuplicateScanner scanner = smallScanner();
        bool changed = false;
        scanner.beforeByteComparisonForTesting = [&](const std::string&, const std::string&) {
            if (!changed) {
                changed = true;
                std::string other = content;
                other[100] = '!';
                std::ofstream(dir / c.changed, std::ios::binary | std::ios::trunc) << other;
            }
        };
        const DuplicateScanResult result = scanner.scan({dir.path().string()});
        ASSERT_EQ(result.groups.size(), 1U) << c.changed;
        EXPECT_EQ(result.groups[0].id, digest + c.suffix);
        std::vector<std::string> grouped;
        for (const auto& file : result.groups[0].files) {
            grouped.push_back(fs::path(file.url).filename().string());
        }
        std::vector<std::string> expected = names;
        std::erase(expected, c.changed);
        EXPECT_EQ(grouped, expected) << c.changed;
    }
}

// Files of one size: a few are read side by side, more are first told apart
// by their opening bytes. Either way each set of equal files comes out named
// by its content's digest, wherever the others differ from it (in the first
// chunk, a later one or the last byte) and whichever file of the size comes
// first, and a few files are each read at most once.
TEST(DuplicateScannerTest, filesOfOneSizeSplitIntoTheirSetsOfEqualContent)
{
    constexpr std::size_t size = 20'000; // one 4 KiB chunk, then larger ones
    const std::string base = repeated("one size", size);
    const auto differing = [&](std::size_t at) {
        std::string content = base;
        content[at] = '!';
        return content;
    };
    using Files = std::vector<std::pair<std::string, std::string>>;
    const Files few = {
        {"0-odd", differing(5000)}, // first of its size, alone from the second chunk
        {"a1", base},
        {"a2", base},
        {"a3", base},
        {"b1", differing(9000)}, // a set of its own from the second chunk
        {"b2", differing(9000)},
        {"c", differing(100)},      // alone after the first chunk
        {"d", differing(size - 1)}, // alone at the last byte
    };
    Files many = {{"a1", base}, {"a2", base}, {"a3", base}, {"b1", differing(10)},
                  {"b2", differing(10)}, {"b3", differing(10)}, {"c", differing(size - 1)}};
    for (std::size_t i = 0; i < 12; ++i) {
        many.push_back({"u" + std::to_string(i), differing(20 + i)});
    }
    const struct {
        const char* name;
        const Files& files;
        std::int64_t mostBytesRead;
    } cases[] = {
        {"few: read side by side once", few, static_cast<std::int64_t>(few.size() * size)},
        // The opening bytes of each, then once each the seven that agree in
        // them with another.
        {"many: opening bytes first", many,
         static_cast<std::int64_t>(many.size() * 4096 + 7 * size)},
    };
    for (const auto& c : cases) {
        testing::TempDir dir;
        for (const auto& [name, content] : c.files) {
            dir.writeFile(name, content);
        }
        const std::int64_t before = bytesReadByProcess();
        const DuplicateScanResult result = smallScanner().scan({dir.path().string()});
        EXPECT_LT(bytesReadByProcess() - before, c.mostBytesRead + 4096) << c.name;
        std::vector<std::vector<std::string>> names;
        for (const DuplicateGroup& group : result.groups) {
            EXPECT_EQ(group.id, digestOf(group.files.front().url)) << c.name;
            names.emplace_back();
            for (const DuplicateFileItem& file : group.files) {
                names.back().push_back(fs::path(file.url).filename().string());
            }
        }
        // Three copies before two, or three copies of one content before
        // three of another by digest: compare as sets.
        std::ranges::sort(names);
        EXPECT_EQ(names, (std::vector<std::vector<std::string>>{
                             {"a1", "a2", "a3"},
                             c.files.size() == few.size()
                                 ? std::vector<std::string>{"b1", "b2"}
                                 : std::vector<std::string>{"b1", "b2", "b3"}}))
            << c.name;
        EXPECT_EQ(result.unreadableCount, 0) << c.name;
    }
}

TEST(DuplicateScannerTest, groupsAreOrderedByRepeatedBytesThenId)
{
    testing::TempDir dir;
    // Three copies of 1,000 bytes (2,000 repeated) before two of 1,500
    // (1,500); two sets of 300 bytes with 300 repeated each, by id.
    for (const char* name : {"a1", "a2", "a3"}) {
        dir.writeFile(name, repeated("a", 1000));
    }
    for (const char* name : {"b1", "b2"}) {
        dir.writeFile(name, repeated("b", 1500));
    }
    for (const char* name : {"c1", "c2"}) {
        dir.writeFile(name, repeated("c", 300));
    }
    for (const char* name : {"d1", "d2"}) {
        dir.writeFile(name, repeated("d", 300));
    }
    const DuplicateScanResult result = smallScanner().scan({dir.path().string()});
    ASSERT_EQ(result.groups.size(), 4U);
    EXPECT_EQ(fs::path(result.groups[0].files[0].url).filename(), "a1");
    EXPECT_EQ(fs::path(result.groups[1].files[0].url).filename(), "b1");
    EXPECT_LT(result.groups[2].id, result.groups[3].id);
}

TEST(DuplicateScannerTest, systemFoldersAreSkippedUnlessScannedDirectly)
{
    testing::TempDir dir;
    const std::string content = repeated("system", 2000);
    dir.writeFile("System/Library/one", content);
    dir.writeFile("System/Library/two", content);
    dir.writeFile("Users/three", repeated("user", 2000));
    dir.writeFile("Users/four", repeated("user", 2000));
    const DuplicateScanner scanner(10, 256, 4096, {(dir / "System").string()});

    DuplicateScanResult result = scanner.scan({dir.path().string()});
    ASSERT_EQ(result.groups.size(), 1U);
    EXPECT_EQ(fs::path(result.groups[0].files[0].url).parent_path().filename(), "Users");
    EXPECT_EQ(result.filesScanned, 2); // the two files of Users; System's are not checked

    result = scanner.scan({(dir / "System/Library").string()});
    EXPECT_EQ(result.groups.size(), 1U);
}

// A tree of random files with sets of copies, decoys that differ in their
// last byte, hard links and empty files: the sets found are exactly those of
// a plain comparison of every file's whole content, one per inode.
TEST(DuplicateScannerTest, agreesWithComparingEveryFileWhole)
{
    testing::TempDir dir;
    std::mt19937 random(21);
    const std::size_t sizes[] = {0, 1, 5, 4095, 4096, 4097, 20'000, 70'000};
    std::vector<std::string> made;
    for (int i = 0; i < 150; ++i) {
        const std::size_t size = sizes[random() % std::size(sizes)];
        std::string content(size, '\0');
        for (char& c : content) {
            c = static_cast<char>(random() % 4); // small alphabet: many equal prefixes
        }
        const std::string name = "d" + std::to_string(i % 7) + "/f" + std::to_string(i);
        dir.writeFile(name, content);
        made.push_back(name);
        const int kind = static_cast<int>(random() % 6);
        if (kind == 0) {
            dir.writeFile(name + "-copy", content);
        } else if (kind == 1 && size > 0) {
            content.back() = static_cast<char>(content.back() ^ 1);
            dir.writeFile(name + "-decoy", content);
        } else if (kind == 2) {
            fs::create_hard_link(dir / name, dir / (name + "-link"));
        }
    }

    // Whole contents of every regular file, one name per inode.
    std::map<std::string, std::set<std::uint64_t>> byContent;
    std::set<std::uint64_t> seen;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        struct stat status {};
        ::lstat(entry.path().c_str(), &status);
        if (!S_ISREG(status.st_mode) || status.st_size < 1 || !seen.insert(status.st_ino).second) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        byContent[std::string(std::istreambuf_iterator<char>(in), {})].insert(status.st_ino);
    }
    std::set<std::set<std::uint64_t>> expected;
    for (const auto& [content, inodes] : byContent) {
        if (inodes.size() >= 2) {
            expected.insert(inodes);
        }
    }

    for (std::size_t workers : {1, 3}) {
        DuplicateScanner scanner(1, 16, 4096, {});
        scanner.workerCount = workers;
        const DuplicateScanResult result = scanner.scan({dir.path().string()});
        std::set<std::set<std::uint64_t>> found;
        for (const auto& group : result.groups) {
            std::set<std::uint64_t> inodes;
            for (const auto& file : group.files) {
                inodes.insert(FileSnapshot::ofPath(file.url)->inode);
            }
            found.insert(inodes);
        }
        EXPECT_EQ(found, expected) << workers << " workers";
        EXPECT_GT(result.hardLinksSkipped, 0);
        EXPECT_EQ(result.unreadableCount, 0);
    }
}

std::size_t openDescriptors()
{
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// A tree large enough for the walk to share its work among threads, with
// files linked from folders far apart and copies of them: on any number of
// threads the same sets come out, each linked file under the name a walk on
// one thread meets first.
TEST(DuplicateScannerTest, theSameResultOnAnyNumberOfThreads)
{
    testing::TempDir dir;
    std::mt19937 random(5);
    for (int folder = 0; folder < 30; ++folder) {
        for (int file = 0; file < 12; ++file) {
            const std::string name =
                "d" + std::to_string(folder) + "/sub/f" + std::to_string(file);
            const int kind = static_cast<int>(random() % 4);
            // Copies of one another across the folders, some of them linked.
            const int text = kind <= 1 ? file : folder * 100 + file;
            dir.writeFile(name, repeated(std::to_string(text),
                                         1000 + static_cast<std::size_t>(file)));
            if (kind == 1 && folder >= 3) {
                fs::create_hard_link(dir / name,
                                     dir / ("d" + std::to_string(folder - 3) + "/link" +
                                            std::to_string(file)));
            }
        }
    }
    DuplicateScanner scanner(1, 16, 4096, {});
    scanner.workerCount = 1;
    const DuplicateScanResult alone = scanner.scan({dir.path().string()});
    ASSERT_GT(alone.groups.size(), 5U);
    ASSERT_GT(alone.hardLinksSkipped, 10);
    scanner.workerCount = 8;
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(scanner.scan({dir.path().string()}), alone) << round;
    }
}

// The only two files of a size are settled in one read of each: equal ones
// make a set named by their digest, different ones (at the start or only at
// the end) make none, and one changed since the walk is counted unreadable.
TEST(DuplicateScannerTest, theOnlyTwoFilesOfASizeAreReadOnceEach)
{
    constexpr std::size_t size = 1 << 20;
    const std::string content = repeated("pair of copies", size);
    std::string differsAtStart = content;
    differsAtStart[0] = '!';
    std::string differsAtEnd = content;
    differsAtEnd[size - 1] = '!';
    const struct {
        const char* name;
        std::string second;
        bool changeSecond;
        std::size_t groups;
        std::int64_t unreadable;
        std::int64_t mostBytesRead;
    } cases[] = {
        {"copies", content, false, 1, 0, 2 * size},
        {"differ at the start", differsAtStart, false, 0, 0, 2 * 64 * 1024},
        {"differ at the end", differsAtEnd, false, 0, 0, 2 * size},
        {"changed since the walk", content, true, 0, 1, 2 * size},
    };
    for (const auto& c : cases) {
        testing::TempDir dir;
        dir.writeFile("a", content);
        dir.writeFile("b", c.second);
        DuplicateScanner scanner(10, 256, 1 << 20, {});
        scanner.workerCount = 1;
        scanner.beforeByteComparisonForTesting = [&](const std::string&, const std::string&) {
            if (c.changeSecond) {
                const timespec times[2] = {{0, UTIME_NOW}, {1'000'000'000, 0}};
                ::utimensat(AT_FDCWD, (dir / "b").c_str(), times, 0);
            }
        };
        const std::int64_t before = bytesReadByProcess();
        const DuplicateScanResult result = scanner.scan({dir.path().string()});
        // What the reads of /proc/self/io add.
        EXPECT_LT(bytesReadByProcess() - before, c.mostBytesRead + 4096) << c.name;
        ASSERT_EQ(result.groups.size(), c.groups) << c.name;
        EXPECT_EQ(result.unreadableCount, c.unreadable) << c.name;
        if (c.groups == 1) {
            EXPECT_EQ(result.groups[0].id, digestOf((dir / "a").string()));
            EXPECT_EQ(pathsOf(result),
                      (std::vector<std::vector<std::string>>{
                          {(dir / "a").string(), (dir / "b").string()}}));
        }
    }
}

// Two 1 MiB copies read 4 KiB at a time; the gate is paused as soon as the
// reading phase begins.
struct PausedScan {
    testing::TempDir dir;
    ScanPauseGate gate;
    std::stop_source task;
    std::atomic<bool> compared = false;
    bool paused = false; // only once: the reading phase reports again later
    std::future<DuplicateScanResult> running;

    PausedScan()
    {
        const std::string content = repeated("pause me", 1 << 20);
        dir.writeFile("one", content);
        dir.writeFile("two", content);
        DuplicateScanner scanner = smallScanner();
        scanner.beforeByteComparisonForTesting = [this](const std::string&, const std::string&) {
            compared = true;
        };
        running = std::async(std::launch::async, [this, scanner] {
            return scanner.scan(
                {dir.path().string()},
                [this](const StorageToolProgress& progress) {
                    if (progress.label == "Comparing file contents" && !paused) {
                        paused = true;
                        gate.pause();
                    }
                },
                &gate, task.get_token());
        });
    }
};

TEST(DuplicateScannerTest, pausedScanReadsNothingUntilResumed)
{
    PausedScan scan;
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(scan.gate.isPaused());
    const std::int64_t before = bytesReadByProcess();
    EXPECT_EQ(scan.running.wait_for(300ms), std::future_status::timeout);
    // At most one chunk per worker was under way when the pause came; the
    // rest is this test's own reads of /proc.
    EXPECT_LT(bytesReadByProcess() - before, 8 * 4096 + 4096);
    EXPECT_FALSE(scan.compared);

    scan.gate.resume();
    const DuplicateScanResult result = scan.running.get();
    EXPECT_EQ(result.groups.size(), 1U);
    EXPECT_TRUE(scan.compared);
}

TEST(DuplicateScannerTest, cancellingWhilePausedEndsPromptlyWithNoResultAndFilesClosed)
{
    const std::size_t descriptors = openDescriptors();
    for (bool throughGate : {true, false}) {
        PausedScan scan;
        std::this_thread::sleep_for(200ms);
        ASSERT_TRUE(scan.gate.isPaused());
        if (throughGate) {
            scan.gate.cancel();
        } else {
            scan.task.request_stop();
        }
        ASSERT_EQ(scan.running.wait_for(korvane::testing::patience), std::future_status::ready);
        EXPECT_THROW(scan.running.get(), CancellationError);
        EXPECT_FALSE(scan.compared);
    }
    EXPECT_EQ(openDescriptors(), descriptors);
}

TEST(DuplicateScannerTest, cancelledBeforeTheWalkReturnsNothing)
{
    testing::TempDir dir;
    dir.writeFile("a", "0123456789");
    std::stop_source task;
    task.request_stop();
    EXPECT_THROW(smallScanner().scan({dir.path().string()}, {}, nullptr, task.get_token()),
                 CancellationError);
}

std::int64_t peakResidentBytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
}

// Sparse copies far larger than any buffer: memory stays at a few chunks.
TEST(DuplicateScannerTest, largeSparseCopiesAreReadInChunks)
{
    testing::TempDir dir;
    constexpr off_t size = 256LL << 20;
    for (const char* name : {"one", "two", "three"}) {
        const int fd = ::open((dir / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ASSERT_EQ(::pwrite(fd, "end", 3, size - 3), 3);
        ::close(fd);
    }
    const std::int64_t before = peakResidentBytes();
    const DuplicateScanResult result =
        DuplicateScanner(1, 256, 1 << 20, {}).scan({dir.path().string()});
    ASSERT_EQ(result.groups.size(), 1U);
    EXPECT_EQ(result.groups[0].files.size(), 3U);
    EXPECT_LT(peakResidentBytes() - before, 64LL << 20);
}

TEST(DuplicateScannerTest, chunksAndSnapshots)
{
    const unsigned char one[] = {1};
    using Chunk = std::optional<std::span<const unsigned char>>;
    EXPECT_TRUE(chunksEqual(std::nullopt, std::nullopt));
    EXPECT_TRUE(chunksEqual(std::nullopt, Chunk(std::span(one, 0))));
    EXPECT_FALSE(chunksEqual(Chunk(std::span(one, 0)), Chunk(std::span(one, 1))));

    testing::TempDir dir;
    dir.writeFile("file", "x");
    fs::create_symlink(dir / "file", dir / "link");
    const auto link = FileSnapshot::ofPath((dir / "link").string());
    ASSERT_TRUE(link);
    EXPECT_TRUE(S_ISLNK(link->mode));
    EXPECT_FALSE(FileSnapshot::ofPath((dir / "missing").string()));
    auto file = openFileForReading((dir / "file").string());
    ASSERT_TRUE(file);
    EXPECT_EQ(FileSnapshot::ofDescriptor(file->get()),
              FileSnapshot::ofPath((dir / "file").string()));
    EXPECT_FALSE(openFileForReading((dir / "link").string())); // never through a link
}

} // namespace
} // namespace korvane::duplicate_scanner_test
