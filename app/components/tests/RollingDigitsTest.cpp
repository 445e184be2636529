#include "components/RollingDigits.h"

#include <gtest/gtest.h>

namespace korvane::app::rolling_digits_test {
namespace {

using Columns = std::vector<RollingColumn>;

struct ColumnsCase {
    const char* name;
    const char* from;
    const char* to;
    Columns columns;
};

TEST(RollingDigitsTest, onlyWhatChangedRolls)
{
    const ColumnsCase cases[] = {
        {"one digit",
         "3 items, 2 GB",
         "4 items, 2 GB",
         {{"3", "4"}, {" items, 2 GB", " items, 2 GB"}}},
        {"a number that grows gains a digit on its left",
         "9 items",
         "10 items",
         {{"", "1"}, {"9", "0"}, {" items", " items"}}},
        {"a number that shrinks loses it",
         "10 items",
         "9 items",
         {{"1", ""}, {"0", "9"}, {" items", " items"}}},
        {"separators stay with their number",
         "1,234 files",
         "1,244 files",
         {{"1,2", "1,2"}, {"3", "4"}, {"4 files", "4 files"}}},
        {"decimals",
         "About 12.5 GB",
         "About 9.8 GB",
         {{"About ", "About "}, {"1", ""}, {"2", "9"}, {".", "."}, {"5", "8"}, {" GB", " GB"}}},
        {"a changed word rolls between its common start and end",
         "1 item selected",
         "2 items selected",
         {{"1", "2"}, {" item", " item"}, {"", "s"}, {" selected", " selected"}}},
        {"unit change", "2 MB", "2 GB", {{"2 ", "2 "}, {"M", "G"}, {"B", "B"}}},
        {"texts not built alike roll whole",
         "Nothing selected",
         "3 items selected",
         {{"Nothing selected", "3 items selected"}}},
        {"from nothing", "", "3 items", {{"", "3 items"}}},
        {"no change", "3 items", "3 items", {{"3 items", "3 items"}}},
        // A multi-byte character is never cut: "·" (2 bytes) and "−" (3 bytes).
        {"whole characters",
         "2 items · −1 GB",
         "2 items \u2014 −1 GB",
         {{"2 items ", "2 items "}, {"·", "\u2014"}, {" −1 GB", " −1 GB"}}},
    };
    for (const ColumnsCase& c : cases)
        EXPECT_EQ(rollingColumns(c.from, c.to), c.columns) << c.name;
}

TEST(RollingDigitsTest, timingEasingAndDirection)
{
    EXPECT_EQ(rollingDigitsDuration(false), 180);
    EXPECT_EQ(rollingDigitsDuration(true), 0) << "reduced motion jumps to the end";

    EXPECT_DOUBLE_EQ(easeInOut(0), 0);
    EXPECT_DOUBLE_EQ(easeInOut(1), 1);
    EXPECT_NEAR(easeInOut(0.5), 0.5, 1e-9) << "symmetric";
    EXPECT_LT(easeInOut(0.1), 0.1) << "starts slowly";
    EXPECT_GT(easeInOut(0.9), 0.9) << "ends slowly";
    EXPECT_NEAR(easeInOut(0.25) + easeInOut(0.75), 1, 1e-9);
    EXPECT_DOUBLE_EQ(easeInOut(-1), 0);
    EXPECT_DOUBLE_EQ(easeInOut(2), 1);
    double previous = 0;
    for (int i = 1; i <= 100; ++i) {
        const double value = easeInOut(i / 100.0);
        EXPECT_GE(value, previous) << i;
        previous = value;
    }

    // Counting up, whichever way the number went: the old text leaves
    // upward, the new one arrives from below.
    EXPECT_EQ(rollingFrame(0), (RollingFrame{0, 1, 1, 0, 0}));
    const RollingFrame middle = rollingFrame(0.5);
    EXPECT_NEAR(middle.leavingOffset, -0.5, 1e-9);
    EXPECT_NEAR(middle.arrivingOffset, 0.5, 1e-9);
    EXPECT_NEAR(middle.leavingOpacity + middle.arrivingOpacity, 1, 1e-9);
    const RollingFrame end = rollingFrame(1);
    EXPECT_NEAR(end.leavingOffset, -1, 1e-9);
    EXPECT_NEAR(end.arrivingOffset, 0, 1e-9);
    EXPECT_NEAR(end.arrivingOpacity, 1, 1e-9);
    EXPECT_NEAR(end.share, 1, 1e-9);
}

} // namespace
} // namespace korvane::app::rolling_digits_test
