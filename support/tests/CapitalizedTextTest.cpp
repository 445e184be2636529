#include "support/CapitalizedText.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(CapitalizedTextTest, onlyTheFirstCharacterTakesItsTitleCase)
{
    struct Case {
        const char* name;
        std::string_view text;
        std::string_view expected;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"ascii", "photos and music", "Photos and music"},
        {"already upper", "Photos", "Photos"},
        {"accented letter", "\u00E9lan et \u00E9t\u00E9", "\u00C9lan et \u00E9t\u00E9"},
        {"digraph takes its title form", "\u01C6emal", "\u01C5emal"},
        {"greek", "\u03B1\u03B2", "\u0391\u03B2"},
        {"digit", "3 items", "3 items"},
        {"no title form", "\u00DFe", "\u00DFe"},
        {"ill-formed start", "\xC3x", "\xC3x"},
        {"one letter", "a", "A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(capitalizedFirst(c.text), c.expected) << c.name;
    }
}

} // namespace
} // namespace korvane
