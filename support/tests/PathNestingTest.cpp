/*
 * Checks two path predicates side by side over one table: one accepts the folder itself, the other
 * only what lies under it. The cases are plain strings and need no files on disk.
 */
#include "support/PathNesting.h"

#include <gtest/gtest.h>

namespace korvane::path_nesting_test {
namespace {

TEST(PathNestingTest, aPathLiesInAFolderOnlyAtASeparator)
{
    struct Case {
        const char* path;
        const char* folder;
        bool atOrBelow;
        bool below;
    };
    // "/bootleg" starts with "/boot" but continues with "l" instead of a separator, so both
    // answers are false. Extra separators count on the path's side only: "//" is below "/", while
    // "/" is merely at "//".
    const Case cases[] = {
        {"/boot/efi", "/boot", true, true},
        {"/boot", "/boot", true, false},
        {"/bootleg", "/boot", false, false},
        {"/boo", "/boot", false, false},
        {"/a/b", "/a/", true, true},
        {"/a/", "/a", true, true},
        {"/a//b", "/a", true, true},
        {"/anything", "/", true, true},
        {"/", "/", true, false},
        {"//", "/", true, true},
        {"/", "//", true, false},
        {"/a", "/a/b", false, false},
        {"relative/x", "/", false, false},
        {"rel/x", "rel", true, true},
        {"", "/", false, false},
        {"/a", "", false, false},
        {"/A/b", "/a", false, false},
        {"/a\xff/b", "/a\xff", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " in " + c.folder);
        EXPECT_EQ(isAtOrBelow(c.path, c.folder), c.atOrBelow);
        EXPECT_EQ(isBelow(c.path, c.folder), c.below);
    }
}

} // namespace
} // namespace korvane::path_nesting_test
