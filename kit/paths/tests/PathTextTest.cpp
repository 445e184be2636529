#include "paths/PathText.h"

#include <gtest/gtest.h>

namespace korvane::path_text_test {
namespace {

TEST(PathTextTest, trimmingTrailingSlashes)
{
    struct Case {
        std::string_view text;
        std::string_view expected;
    };
    const Case cases[] = {
        {"/a//", "/a"}, {"//", "/"},      {"/", "/"},  {"", ""},
        {"a/", "a"},    {"/a/b", "/a/b"}, {"~/", "~"}, {"///x///", "///x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(trimmingTrailingSlashes(c.text), c.expected);
    }
}

TEST(PathTextTest, lastPathComponent)
{
    struct Case {
        std::string_view text;
        std::string_view expected;
    };
    const Case cases[] = {
        {"/a/b", "b"}, {"/a/b//", "b"}, {"b", "b"},  {"/", "/"},
        {"//", "/"},   {"", ""},        {"/b", "b"}, {"a/.Trash-0/", ".Trash-0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lastPathComponent(c.text), c.expected);
    }
}

TEST(PathTextTest, joinedPathAddsOneSeparatorWhereNoneIs)
{
    struct Case {
        std::string_view folder;
        std::string_view name;
        std::string_view expected;
    };
    const Case cases[] = {
        {"/a", "b", "/a/b"},  {"/", "b", "/b"},  {"", "b", "/b"},
        {"/a/", "b", "/a/b"}, {"/a", "", "/a/"}, {"/a", "\xff", "/a/\xff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(joinedPath(c.folder, c.name), c.expected);
    }
}

TEST(PathTextTest, pathComponentsDropEmptyPiecesOnly)
{
    using Pieces = std::vector<std::string>;
    struct Case {
        std::string_view text;
        Pieces expected;
    };
    const Case cases[] = {
        {"/a//b/", {"a", "b"}},
        {"/", {}},
        {"", {}},
        {"a/b", {"a", "b"}},
        {"/a/./../b", {"a", ".", "..", "b"}},
        {"~/Library", {"~", "Library"}},
        {"/with space/\xff\xfe", {"with space", "\xff\xfe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pathComponents(c.text), c.expected);
    }
}

} // namespace
} // namespace korvane::path_text_test
