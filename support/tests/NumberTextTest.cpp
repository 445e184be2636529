/*
 * Checks number formatting against literal strings, so locale data, grouping, rounding and sign
 * are tested together through the public calls. The first test walks a table that pairs a value
 * and digit count with a locale; the second formats 64-bit integers up to both ends of their
 * range. No state is shared beyond one constant locale.
 */
#include "support/NumberText.h"

#include <gtest/gtest.h>
#include <limits>

namespace korvane::number_text_test {
namespace {

const TextLocale usEnglish{"en_US", "UTC"};

TEST(NumberTextTest, decimalFollowsLocaleAndRoundsTiesToEven)
{
    struct Case {
        const char* name;
        double value;
        int digits;
        TextLocale locale;
        std::string expected;
    };
    // 2.25 is exact in binary and lies midway between 2.2 and 2.3, so "2.2" shows the even digit
    // winning where rounding half up would give 2.3. The digit count is an upper limit: 2.0 with
    // one digit prints "2", and 99.96 carries to "100".
    const Case cases[] = {
        {"grouping en_US", 1234.5, 1, usEnglish, "1,234.5"},
        {"grouping de_DE", 1234.5, 1, {"de_DE", "UTC"}, "1.234,5"},
        {"grouping de_CH", 1234.5, 1, {"de_CH", "UTC"}, "1\u2019234.5"},
        {"language tag form", 1234.5, 1, {"de-CH", "UTC"}, "1\u2019234.5"},
        {"tie rounds down to even", 2.25, 1, usEnglish, "2.2"},
        {"tie rounds up to even", 2.35, 1, usEnglish, "2.4"},
        {"whole tie to even, down", 2.5, 0, usEnglish, "2"},
        {"whole tie to even, up", 1.5, 0, usEnglish, "2"},
        {"zero fraction hidden", 2.0, 1, usEnglish, "2"},
        {"rounds up into the next ten", 99.96, 1, usEnglish, "100"},
        {"two digits", 3.14159, 2, usEnglish, "3.14"},
        {"negative digits mean none", 1.7, -3, usEnglish, "2"},
        {"negative value", -1234.5, 1, usEnglish, "-1,234.5"},
        {"unknown locale uses root", 1234.5, 1, {"xx_YY", "UTC"}, "1234.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NumberText::decimal(c.value, c.digits, c.locale), c.expected);
    }
}

TEST(NumberTextTest, wholeNumbersAreGroupedToTheLimits)
{
    EXPECT_EQ(NumberText::whole(0, usEnglish), "0");
    EXPECT_EQ(NumberText::whole(1234567, usEnglish), "1,234,567");
    EXPECT_EQ(NumberText::whole(1234567, {"de_DE", "UTC"}), "1.234.567");
    EXPECT_EQ(NumberText::whole(std::numeric_limits<std::int64_t>::max(), usEnglish),
              "9,223,372,036,854,775,807");
    // The minimum's magnitude is one more than the maximum, so it cannot be negated within
    // std::int64_t.
    EXPECT_EQ(NumberText::whole(std::numeric_limits<std::int64_t>::min(), usEnglish),
              "-9,223,372,036,854,775,808");
}

} // namespace
} // namespace korvane::number_text_test
