#include "platform/RenameWithoutReplacing.h"

#include "testing/ChildProcess.h"
#include "testing/FuseMirror.h"
#include "testing/TempDir.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korvane::platform {
namespace {

namespace fs = std::filesystem;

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
    const std::vector<std::pair<std::string, RenameDestination>> kinds{
        {"any", RenameDestination::anyFolder},
        {"out of its own", RenameDestination::outOfFolderOfItsOwn},
    };
    std::string text;
    int n = 0;
    for (const auto& [kindName, kind] : kinds) {
        for (const Case& c : cases) {
            const fs::path from = root / ("from" + std::to_string(n));
            const fs::path to = root / ("to" + std::to_string(n));
            ++n;
            fs::create_directories(from);
            fs::create_directories(to);
            if (c.folder) {
                fs::create_directories(from / "item");
                std::ofstream(from / "item/inside") << "inside";
            } else {
                std::ofstream(from / "item") << "item";
            }
            if (c.taken == "file") {
                std::ofstream(to / "item") << "taken";
            } else if (c.taken == "empty folder") {
                fs::create_directories(to / "item");
            } else if (c.taken == "dangling link") {
                fs::create_symlink(root / "nowhere", to / "item");
            }
            const int fromFd = ::open(from.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const int toFd = ::open(to.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const int error = renameWithoutReplacing(fromFd, "item", toFd, "item", kind);
            ::close(fromFd);
            ::close(toFd);
            text += kindName + ", " + c.name + ": " +
                    (error == 0        ? "moved"
                     : error == EEXIST ? "EEXIST"
                                       : std::to_string(error));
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
    for (const char* kind : {"any", "out of its own"}) {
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

    testing::TempDir dir;
    const fs::path root = fs::canonical(dir.path());
    fs::create_directories(root / "disk");
    fs::create_directories(root / "mirror");
    const auto seen = testing::runWithFuseMirror(
        (root / "disk").string(), (root / "mirror").string(), [&]() -> std::string {
            std::ofstream(root / "mirror/probe") << "probe";
            const bool hasFlag =
                ::renameat2(AT_FDCWD, (root / "mirror/probe").c_str(), AT_FDCWD,
                            (root / "mirror/probe2").c_str(), RENAME_NOREPLACE) == 0;
            return std::string(hasFlag ? "the flag works; " : "") + movesBelow(root / "mirror");
        });
    ASSERT_TRUE(seen) << "a private mount namespace could not be made";
    EXPECT_EQ(*seen, expectedMoves());
}

// Into a folder made for the move alone, a plain rename is all the file
// system needs; a name found taken there still fails.
TEST(RenameWithoutReplacingTest, intoAFolderOfItsOwnOnFuse)
{
    testing::TempDir dir;
    const fs::path root = fs::canonical(dir.path());
    fs::create_directories(root / "disk");
    fs::create_directories(root / "mirror");
    const auto seen = testing::runWithFuseMirror(
        (root / "disk").string(), (root / "mirror").string(), [&]() -> std::string {
            const fs::path folder = root / "mirror";
            fs::create_directories(folder / "own");
            std::ofstream(folder / "item") << "item";
            std::ofstream(folder / "other") << "other";
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const int own = ::open((folder / "own").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const int first =
                renameWithoutReplacing(fd, "item", own, "item", RenameDestination::folderOfItsOwn);
            const int second =
                renameWithoutReplacing(fd, "other", own, "item", RenameDestination::folderOfItsOwn);
            ::close(fd);
            ::close(own);
            return std::to_string(first) + " " + (second == EEXIST ? "EEXIST" : "?") + " " +
                   std::to_string(fs::file_size(folder / "own/item")) + " " +
                   (fs::exists(folder / "other") ? "other kept" : "other gone");
        });
    ASSERT_TRUE(seen) << "a private mount namespace could not be made";
    EXPECT_EQ(*seen, "0 EEXIST 4 other kept");
}

} // namespace
} // namespace korvane::platform
