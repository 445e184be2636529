/*
 * Builds small trees in temporary folders and checks that folderEntryNames gives the sorted names
 * of direct children, or the errno when listing fails.
 */
#include "platform/FolderEntries.h"

#include "testing/TempDir.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>

namespace korvane::platform::folder_entries_test {
namespace {

TEST(FolderEntriesTest, namesInByteOrderWithoutTheDotEntries)
{
    testing::TempDir dir;
    dir.writeFile("home/b.txt", "b");
    dir.writeFile("home/B.txt", "B");
    dir.writeFile("home/.hidden", "h");
    dir.writeFile("home/Caf\xC3\xA9/inside", "c");
    dir.writeFile("home/a/deeper/file", "a");
    std::filesystem::create_directory_symlink(dir / "home", dir / "link");

    // The order follows byte values: '.' is 0x2E, 'B' 0x42, 'C' 0x43, 'a' 0x61 and 'b' 0x62, so
    // capitals precede small letters. Deeper names such as "inside" are absent because only direct
    // children count.
    const std::vector<std::string> expected{".hidden", "B.txt", "Caf\xC3\xA9", "a", "b.txt"};
    EXPECT_EQ(folderEntryNames((dir / "home").string()), expected);
    EXPECT_EQ(folderEntryNames((dir / "link").string()), expected); // a link is followed
    dir.makeFolder("empty");
    EXPECT_EQ(folderEntryNames((dir / "empty").string()), std::vector<std::string>{});
}

TEST(FolderEntriesTest, aFolderThatCannotBeListedGivesItsError)
{
    testing::TempDir dir;
    dir.writeFile("file", "x");
    EXPECT_EQ(folderEntryNames((dir / "missing").string()), std::unexpected(ENOENT));
    EXPECT_EQ(folderEntryNames((dir / "file").string()), std::unexpected(ENOTDIR));
}

} // namespace
} // namespace korvane::platform::folder_entries_test
