#include "helper-core/TrashInfo.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace korvane::trash_info_test {
namespace {

TEST(TrashInfoTest, pathsArePercentEncodedBytewiseAndDecodeBackExactly)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string encoded;
    };
    const Case cases[] = {
        {"plain", "/home/ann/notes.txt", "/home/ann/notes.txt"},
        {"marks stay", "/a/-_.!~*'()", "/a/-_.!~*'()"},
        {"space and percent", "/a/b c%d", "/a/b%20c%25d"},
        {"reserved characters", "/a/x?y#z=1&2;3", "/a/x%3Fy%23z%3D1%262%3B3"},
        {"newline cannot break the record", "/a/one\ntwo", "/a/one%0Atwo"},
        {"UTF-8", "/a/caf\xC3\xA9", "/a/caf%C3%A9"},
        {"not UTF-8", std::string("/a/\xFF\x01", 5), "/a/%FF%01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrashInfo::percentEncoded(c.bytes), c.encoded);
        EXPECT_EQ(TrashInfo::percentDecoded(c.encoded), c.bytes);
    }
    EXPECT_EQ(TrashInfo::percentDecoded("/a/%c3%a9"), "/a/\xC3\xA9");
    EXPECT_EQ(TrashInfo::percentDecoded("/a/%2"), std::nullopt);
    EXPECT_EQ(TrashInfo::percentDecoded("/a/%"), std::nullopt);
    EXPECT_EQ(TrashInfo::percentDecoded("/a/%G1"), std::nullopt);
}

TEST(TrashInfoTest, theDeletionDateIsLocalTimeWithoutAZone)
{
    const char* previous = std::getenv("TZ");
    const std::optional<std::string> saved =
        previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("TZ", "UTC-2", 1); // two hours east of UTC, as POSIX spells it
    ::tzset();
    const std::string text = TrashInfo::contents("/home/ann/a b", Date{1'714'558'830.75});
    if (saved) {
        ::setenv("TZ", saved->c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
    // 2024-05-01T10:20:30 UTC
    EXPECT_EQ(text, "[Trash Info]\nPath=/home/ann/a%20b\nDeletionDate=2024-05-01T12:20:30\n");
}

TEST(TrashInfoTest, thePathIsReadFromTheTrashInfoGroupOnly)
{
    struct Case {
        const char* name;
        std::string contents;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {"written by the mover", TrashInfo::contents("/home/ann/x y", Date{0}), "/home/ann/x y"},
        {"relative, with CRLF and blanks",
         "[Trash Info]\r\nDeletionDate=2024-01-01T00:00:00\r\n Path = media/x%20y \r\n",
         "media/x y"},
        {"another group first", "[Other]\nPath=/wrong\n[Trash Info]\nPath=/right\n", "/right"},
        {"key outside any group", "Path=/nowhere\n", std::nullopt},
        {"no Path key", "[Trash Info]\nDeletionDate=2024-01-01T00:00:00\n", std::nullopt},
        {"broken escape", "[Trash Info]\nPath=/a%2\n", std::nullopt},
        {"similar key", "[Trash Info]\nPathX=/a\nPath=/b\n", "/b"},
        {"an escaped NUL", "[Trash Info]\nPath=%00\n", std::nullopt},
        {"an escaped NUL inside", "[Trash Info]\nPath=/home/ann/a%00/b\n", std::nullopt},
        {"a written NUL", std::string("[Trash Info]\nPath=/a\0b\n", 23), std::nullopt},
        // A record names the place an item came from: never nothing, and
        // never a path that climbs out of where it points.
        {"an empty path", "[Trash Info]\nPath=\n", std::nullopt},
        {"an empty path after blanks", "[Trash Info]\nPath=  \r\n", std::nullopt},
        {"a parent component", "[Trash Info]\nPath=/home/ann/../../etc/passwd\n", std::nullopt},
        {"an escaped parent component", "[Trash Info]\nPath=/home/ann/%2E%2E/x\n", std::nullopt},
        {"a relative path of parents", "[Trash Info]\nPath=../x\n", std::nullopt},
        {"only a parent", "[Trash Info]\nPath=..\n", std::nullopt},
        {"a current-folder component", "[Trash Info]\nPath=/home/./ann\n", std::nullopt},
        {"dots inside a name", "[Trash Info]\nPath=/home/ann/..x/y..\n", "/home/ann/..x/y.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrashInfo::pathValue(c.contents), c.path);
    }
}

} // namespace
} // namespace korvane::trash_info_test
