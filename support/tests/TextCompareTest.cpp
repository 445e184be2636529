#include "support/TextCompare.h"

#include <gtest/gtest.h>
#include <string>

namespace korvane::text_compare_test {
namespace {

TEST(TextCompareTest, equalityUsesFullCaseFolding)
{
    struct Case {
        const char* name;
        std::string a;
        std::string b;
        bool equal;
    };
    const Case cases[] = {
        {"ascii", "Photos", "pHOTOS", true},
        {"sharp s expands", "Stra\u00dfe", "STRASSE", true},
        {"final and medial sigma", "\u03a3\u0391\u03a3", "\u03c3\u03b1\u03c2", true},
        {"accented capital", "\u00c9t\u00e9", "\u00e9T\u00c9", true},
        {"titlecase digraph", "\u01c5", "\u01c6", true},
        {"no normalisation", "\u00e9", "e\u0301", false},
        {"different letters", "Photos", "Photo", false},
        {"invalid bytes as replacement", "a\xff", "A\xfe", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextCompare::caseInsensitiveEquals(c.a, c.b), c.equal);
        EXPECT_EQ(TextCompare::caseInsensitiveEquals(c.b, c.a), c.equal);
    }
}

TEST(TextCompareTest, orderComparesFoldedTexts)
{
    // Folding goes to lower case: "A" sorts after "[" (0x5B < 'a'), though
    // 'A' (0x41) is before it in the raw bytes.
    EXPECT_EQ(TextCompare::caseInsensitiveCompare("[", "A"), std::strong_ordering::less);
    EXPECT_EQ(TextCompare::caseInsensitiveCompare("apple", "Banana"), std::strong_ordering::less);
    EXPECT_EQ(TextCompare::caseInsensitiveCompare("Zoo", "\u00e4"), std::strong_ordering::less);
    EXPECT_EQ(TextCompare::caseInsensitiveCompare("ab", "AB"), std::strong_ordering::equal);
    EXPECT_EQ(TextCompare::caseInsensitiveCompare("ab", "A"), std::strong_ordering::greater);
    // The ASCII path and the Unicode path agree: "Z" against a text that
    // needs folding by ICU.
    EXPECT_EQ(TextCompare::caseInsensitiveCompare("[\u00c4", "A\u00e4"),
              std::strong_ordering::less);
}

TEST(TextCompareTest, caseFoldedText)
{
    EXPECT_EQ(TextCompare::caseFolded("Stra\u00dfe"), "strasse");
    EXPECT_EQ(TextCompare::caseFolded("MiXeD 42"), "mixed 42");
    EXPECT_EQ(TextCompare::caseFolded("a\xff"), "a\uFFFD");
}

} // namespace
} // namespace korvane::text_compare_test
