#include "text/Wildcard.h"

#include <gtest/gtest.h>
#include <string>

namespace korvane::wildcard_test {
namespace {

TEST(WildcardTest, matches)
{
    struct Case {
        const char* name;
        std::string text;
        std::string pattern;
        bool matches;
    };
    const Case cases[] = {
        {"suffix", "Cache.db", "*.db", true},
        {"one of any", "abc", "a?c", true},
        {"no case folding", "abc", "A?C", false},
        {"whole text must be covered", "abcd", "a*c", false},
        {"trailing star", "abc", "abc*", true},
        {"trailing question mark needs a unit", "abc", "abc?", false},
        {"empty against empty", "", "", true},
        {"empty against stars", "", "**", true},
        {"empty against question mark", "", "?", false},
        {"empty against a letter", "", "a", false},
        {"text against empty pattern", "a", "", false},
        {"backtracking after a partial match", "abcabd", "*abd", true},
        {"several stars", "mississippi", "m*iss*ppi", true},
        {"several stars, no match", "mississippi", "m*iss*x", false},
        {"star in the text against the same pattern", "a*b", "a*b", true},
        // A star in the pattern is a wildcard even where the text has one, so
        // a name beginning with "*" cannot slip past an exclusion pattern.
        {"literal star cannot escape an exclusion", "*important.keep", "*.keep", true},
        {"literal star then more text", "*ab", "*b", true},
        {"question mark takes one scalar, not one byte", "\u00e9", "?", true},
        {"two scalars need two question marks", "e\u0301", "?", false},
        {"two scalars", "e\u0301", "??", true},
        {"no normalisation", "\u00e9", "e\u0301", false},
        {"four-byte scalar", "\U0001F4C1 Photos", "? *", true},
        {"invalid byte matches itself", "a\377b", "a\377b", true},
        {"invalid byte against another", "a\377b", "a\376b", false},
        {"invalid byte against question mark", "a\377b", "a?b", true},
        {"each invalid byte is one unit", "a\377\376b", "a?b", false},
        {"truncated sequence is two units", "\xe2\x82", "??", true},
        {"invalid byte is not the replacement character", "\xff", "\uFFFD", false},
        {"star over invalid bytes", "x\xc0\xaf.log", "x*.log", true},
        {"embedded nul", std::string("a\0b", 3), "a?b", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Wildcard::matches(c.text, c.pattern), c.matches);
    }
}

} // namespace
} // namespace korvane::wildcard_test
