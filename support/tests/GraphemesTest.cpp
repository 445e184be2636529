/*
 * Checks how text divides into the characters a reader sees: counted, listed as clusters, and cut
 * to a byte limit without splitting one. Both tests run a table of cases; the first holds the
 * count and the cluster list to the same expected number.
 */
#include "support/Graphemes.h"

#include <gtest/gtest.h>
#include <string>

namespace korvane::graphemes_test {
namespace {

TEST(GraphemesTest, countsWhatAPersonSeesAsCharacters)
{
    struct Case {
        const char* name;
        std::string text;
        std::size_t expected;
    };
    // The invalid byte is in octal because \xff followed by b would be read as one longer hex
    // escape. The last row passes its length, since a string made from a plain literal ends at the
    // first nul.
    const Case cases[] = {
        {"empty", "", 0},
        {"ascii", "abc", 3},
        {"precomposed accent", "\u00e9t\u00e9", 3},
        {"combining accent", "e\u0301te\u0301", 3},
        {"flag", "\U0001F1E9\U0001F1EA", 1},
        {"joined family", "\U0001F468\u200D\U0001F469\u200D\U0001F467", 1},
        {"skin tone", "\U0001F44D\U0001F3FD!", 2},
        {"carriage return and line feed", "a\r\nb", 3},
        {"hangul syllable from jamo", "\u1100\u1161\u11A8", 1},
        {"invalid byte", "a\377b", 3},
        {"truncated sequence at the end", std::string("a\xe2\x82"), 2},
        {"embedded nul", std::string("a\0b", 3), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(graphemeCount(c.text), c.expected);
        // The clusters are as many and cover the text exactly, in order.
        const auto clusters = graphemeClusters(c.text);
        EXPECT_EQ(clusters.size(), c.expected);
        std::string joined;
        for (std::string_view cluster : clusters) {
            joined += cluster;
        }
        EXPECT_EQ(joined, c.text);
    }
    EXPECT_EQ(graphemeClusters("a\r\nb")[1], "\r\n");
}

TEST(GraphemesTest, aPrefixNeverSplitsACharacter)
{
    struct Case {
        const char* name;
        std::string text;
        std::size_t maximum;
        std::size_t expected;
    };
    const Case cases[] = {
        {"fits whole", "abc", 3, 3},
        {"ascii cut", "abcdef", 4, 4},
        {"inside a three-byte character", "a\u25B8\u25B8", 5, 4},
        {"on its boundary", "a\u25B8\u25B8", 7, 7},
        {"inside a combining sequence", "ae\u0301b", 3, 1},
        {"inside a flag", "\U0001F1E9\U0001F1EA!", 7, 0},
        {"after a flag", "\U0001F1E9\U0001F1EA!", 8, 8},
        {"a line end is one character", "a\r\nb", 2, 1},
        {"nothing fits", "\u25B8", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(graphemePrefixBytes(c.text, c.maximum), c.expected);
    }
}

} // namespace
} // namespace korvane::graphemes_test
