#include "components/ComponentRules.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace korvane::app::component_rules_test {
namespace {

TEST(FlowPlacementTest, wrapsWhenTheNextChildPassesTheWidth)
{
    const auto placed = flowPlacement({{120, 20}, {70, 30}, {30, 10}}, 8, 4, 200);
    ASSERT_EQ(placed.origins.size(), 3u);
    EXPECT_EQ(placed.origins[0], (FlowSize{0, 0}));
    EXPECT_EQ(placed.origins[1], (FlowSize{128, 0})); // 120 + 8 + 70 = 198 fits
    EXPECT_EQ(placed.origins[2], (FlowSize{0, 34}));  // 206 + 30 > 200: row 30 high + 4
    EXPECT_EQ(placed.size, (FlowSize{200, 44}));
}

TEST(FlowPlacementTest, aWideChildStandsAloneAndTheNextStartsANewRow)
{
    const auto placed = flowPlacement({{300, 10}, {20, 10}}, 8, 4, 200);
    EXPECT_EQ(placed.origins[0], (FlowSize{0, 0}));
    EXPECT_EQ(placed.origins[1], (FlowSize{0, 14}));
}

TEST(FlowPlacementTest, unlimitedWidthKeepsOneRowAndEmptyHasNoHeight)
{
    const auto placed = flowPlacement({{120, 20}, {70, 30}, {30, 10}}, 8, 4);
    EXPECT_EQ(placed.size, (FlowSize{120 + 8 + 70 + 8 + 30, 30}));
    EXPECT_EQ(flowPlacement({}, 8, 4).size, (FlowSize{0, 0}));
    EXPECT_EQ(flowPlacement({}, 8, 4, 150).size, (FlowSize{150, 0}));
}

TEST(PathDisclosureTest, listsAtMostFiftyPlaces)
{
    EXPECT_EQ(pathDisclosureRowCount(50), 50u);
    EXPECT_EQ(pathDisclosureMoreText(50), std::nullopt);
    EXPECT_EQ(pathDisclosureRowCount(51), 50u);
    EXPECT_EQ(pathDisclosureMoreText(51), "and 1 more");
    EXPECT_EQ(pathDisclosureMoreText(175), "and 125 more");
}

TEST(PathDisclosureTest, writesTheHomeFolderAsTilde)
{
    EXPECT_EQ(abbreviatingHome("/home/ann/Videos/a.mp4", "/home/ann"), "~/Videos/a.mp4");
    EXPECT_EQ(abbreviatingHome("/home/ann", "/home/ann"), "~");
    EXPECT_EQ(abbreviatingHome("/home/anne/x", "/home/ann"), "/home/anne/x");
    EXPECT_EQ(abbreviatingHome("/var/tmp", "/home/ann"), "/var/tmp");
}

TEST(WhatChangedTest, scalesBarsToTheLargestChange)
{
    const std::vector<HeroRow> rows{
        {"Developer", 3'000'000'000}, {"Personal", -1'000'000'000}, {"System Data", 0}};
    const auto scale = whatChangedScale(rows);
    EXPECT_EQ(scale, 3'000'000'000);
    EXPECT_EQ(changeArrowSymbol(rows[0].bytes), "arrow.up");
    EXPECT_EQ(changeArrowSymbol(rows[1].bytes), "arrow.down");
    EXPECT_EQ(changeArrowSymbol(rows[2].bytes), "minus");
    EXPECT_DOUBLE_EQ(changeBarWidth(3e9 / scale, 300, true), 300);
    EXPECT_DOUBLE_EQ(changeBarWidth(1e9 / double(scale), 300, true), 100);
    EXPECT_DOUBLE_EQ(changeBarWidth(0, 300, true), 0);
    EXPECT_EQ(whatChangedScale({}), 1);
    EXPECT_EQ(whatChangedScale({{"x", INT64_MIN}}), INT64_MAX);
}

TEST(WhatChangedTest, speaksTheDirectionAndDropsOnlyASign)
{
    EXPECT_EQ(whatChangedSpokenLabel("Developer", "+3 GB"), "Developer, up 3 GB");
    EXPECT_EQ(whatChangedSpokenLabel("Personal", "\u22121 GB"), "Personal, down 1 GB");
    // No sign: nothing is cut off.
    EXPECT_EQ(whatChangedSpokenLabel("System Data", "0 KB"), "System Data, up 0 KB");
}

TEST(ChangeBarTest, keepsAFourPixelMinimum)
{
    EXPECT_DOUBLE_EQ(changeBarWidth(0.001, 200, true), 4);
    EXPECT_DOUBLE_EQ(changeBarWidth(0.5, 200, false), 4) << "the stub before drawing in";
    EXPECT_DOUBLE_EQ(changeBarWidth(2.5, 200, true), 200);
    EXPECT_DOUBLE_EQ(changeBarWidth(-0.3, 200, true), 0);
}

TEST(SparklineTest, rangeFollowsTheDataNotZero)
{
    EXPECT_EQ(sparklineRange({100, 104, 110, 107}), (ValueRange{100, 110}));
    const auto flat = sparklineRange({50, 50});
    EXPECT_LT(flat.min, 50);
    EXPECT_GT(flat.max, 50);
}

TEST(InfoButtonTest, namesAndIdentifiers)
{
    EXPECT_EQ(infoButtonAccessibleName(std::string("snapshots")), "About snapshots");
    EXPECT_EQ(infoButtonIdentifier(std::string("snapshots")), "info.snapshots");
    EXPECT_EQ(infoButtonAccessibleName(std::nullopt), "More information");
    EXPECT_EQ(infoButtonIdentifier(std::nullopt), "info.more");
    EXPECT_EQ(bigNumberPixelSize(1.15), 46);
}

} // namespace
} // namespace korvane::app::component_rules_test

namespace korvane::app::component_rules_test {
namespace {

TEST(MotionRulesTest, disclosureSpringIsCriticallyDampedAndEndsExactly)
{
    EXPECT_DOUBLE_EQ(criticallyDampedSpring(0, 0.3), 0);
    // Critical damping never overshoots: the share rises monotonically to 1.
    double previous = 0;
    for (int i = 1; i <= 100; ++i) {
        const double share = smoothDisclosureShare(i / 100.0);
        EXPECT_GT(share, previous) << i;
        EXPECT_LE(share, 1.0) << i;
        previous = share;
    }
    EXPECT_DOUBLE_EQ(smoothDisclosureShare(1), 1);
    EXPECT_DOUBLE_EQ(smoothDisclosureShare(-0.5), 0);
    EXPECT_GT(criticallyDampedSpring(smoothDisclosureMilliseconds / 1000.0, 0.3), 0.999);
    // A third of the way (0.15 s, ωt = π): 1 − (1 + π)e^−π, scaled by the end value.
    EXPECT_NEAR(smoothDisclosureShare(1.0 / 3), 0.8215, 0.0005);
}

TEST(MotionRulesTest, finishCheckGrowsFromSixtyPercentAndFadesIn)
{
    EXPECT_EQ(finishCheckFrame(0), (FinishCheckFrame{0, 0.6}));
    EXPECT_EQ(finishCheckFrame(1), (FinishCheckFrame{1, 1}));
    EXPECT_EQ(finishCheckFrame(3), (FinishCheckFrame{1, 1}));
    const FinishCheckFrame half = finishCheckFrame(0.5);
    EXPECT_DOUBLE_EQ(half.opacity, 0.875) << "eased out";
    EXPECT_DOUBLE_EQ(half.scale, 0.6 + 0.4 * 0.875);
}

TEST(RowRulesTest, rowTintAndCardStroke)
{
    struct Case {
        bool pressed;
        bool hovering;
        double tint;
    };
    for (const Case& c : {Case{true, true, 0.08}, Case{true, false, 0.08}, Case{false, true, 0.035},
                          Case{false, false, 0}})
        EXPECT_DOUBLE_EQ(rowButtonTintOpacity(c.pressed, c.hovering), c.tint)
            << c.pressed << c.hovering;
    EXPECT_EQ(cardBorderStroke(true), (CardStroke{1, 1}));
    EXPECT_EQ(cardBorderStroke(false), (CardStroke{0.5, 0.55}));
}

TEST(SymbolGlyphTest, namedSymbolsHaveTheirGlyphAndOthersABullet)
{
    EXPECT_EQ(symbolGlyph("chevron.right"), "\u203A");
    EXPECT_EQ(symbolGlyph("bell.slash"), "\u2690");
    EXPECT_EQ(symbolGlyph("no.such.symbol"), "\u2022");
    // The names drawn as the bullet are reported, each once, sorted; a name
    // of the table never is. (Other tests of this process may add names.)
    EXPECT_EQ(symbolGlyph("another.missing.symbol"), "\u2022");
    EXPECT_EQ(symbolGlyph("no.such.symbol"), "\u2022");
    const auto missing = symbolNamesWithoutGlyph();
    EXPECT_TRUE(std::ranges::is_sorted(missing));
    EXPECT_EQ(std::ranges::count(missing, "no.such.symbol"), 1);
    EXPECT_EQ(std::ranges::count(missing, "another.missing.symbol"), 1);
    EXPECT_EQ(std::ranges::count(missing, "chevron.right"), 0);
}

} // namespace
} // namespace korvane::app::component_rules_test
