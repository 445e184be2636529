/*
 * Calls privateTempFolder on real folders in a TempDir to check which ones it accepts as a user's
 * private folder. An accepted folder comes back as its path, a refused one as nullopt. The good
 * folder in the refusal table is made like the one accepted in the first test, so a row built on
 * it shows which difference is enough to refuse.
 */
#include "platform/PrivateTempFolder.h"

#include "testing/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform::private_temp_folder_test {
namespace {

namespace fs = std::filesystem;

// A fresh folder `name` inside `dir` with exactly `mode` (umask aside).
std::string makeFolder(const testing::TempDir& dir, std::string_view name, mode_t mode)
{
    const std::string path = dir / name;
    EXPECT_EQ(::mkdir(path.c_str(), 0700), 0);
    // chmod ignores the umask and mkdir does not: under umask 077 a mkdir with 0755 would give
    // 0700, and a folder that must be refused would be accepted.
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
}

TEST(PrivateTempFolderTest, acceptsTheUsersOwnFolderWithModeSevenHundred)
{
    testing::TempDir dir;
    const std::string runtime = makeFolder(dir, "runtime", 0700);

    EXPECT_EQ(privateTempFolder(runtime, ::getuid()), runtime);
    // Trailing slashes are dropped from the result.
    EXPECT_EQ(privateTempFolder(runtime + "//", ::getuid()), runtime);
}

TEST(PrivateTempFolderTest, refusesEverythingElse)
{
    testing::TempDir dir;
    const std::string good = makeFolder(dir, "good", 0700);
    const std::string open = makeFolder(dir, "open", 0755);
    const std::string groupReadable = makeFolder(dir, "group", 0750);
    const std::string sticky = makeFolder(dir, "sticky", 01700);
    const std::string file = dir.writeFile("file", "x");
    fs::create_symlink(good, dir / "link");
    const std::string link = dir / "link";

    struct Case {
        std::string_view name;
        std::optional<std::string> value;
        uid_t user;
    };
    const uid_t me = ::getuid();
    // The link is also tried with a slash because path lookup then follows it to the good folder.
    // The NUL row equals the good path up to the NUL, which is all a C call would see of it.
    const Case cases[] = {
        {"unset", std::nullopt, me},
        {"empty", "", me},
        {"relative", fs::relative(good, "/").string(), me},
        {"missing", good + "/missing", me},
        {"a file", file, me},
        {"mode 0755", open, me},
        {"mode 0750", groupReadable, me},
        {"mode 01700", sticky, me},
        {"a symbolic link to a good folder", link, me},
        {"a symbolic link with a trailing slash", link + "/", me},
        {"owned by another user", good, me + 1},
        {"the root folder", "/", 0},
        {"the shared temporary folder", "/tmp", 0},
        {"a text with a NUL", good + std::string(1, '\0') + "x", me},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(privateTempFolder(c.value, c.user), std::nullopt);
    }
}

TEST(PrivateTempFolderTest, refusesAFolderChangedToAnotherOwner)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a folder to another user needs root";
    }
    testing::TempDir dir;
    const std::string runtime = makeFolder(dir, "runtime", 0700);
    const uid_t other = ::getuid() + 4242;
    // A gid of -1 leaves the group as it is, so only the owner changes.
    ASSERT_EQ(::chown(runtime.c_str(), other, static_cast<gid_t>(-1)), 0);

    EXPECT_EQ(privateTempFolder(runtime, ::getuid()), std::nullopt);
    EXPECT_EQ(privateTempFolder(runtime, other), runtime);
}

} // namespace
} // namespace korvane::platform::private_temp_folder_test
