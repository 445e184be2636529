/*
 * Checks the theme's arithmetic and choices with fixed inputs: text sizes scaled by a factor,
 * eased counting, reduced motion, colours per appearance and short date wording. Several tests
 * walk a table of cases, so a failure prints the inputs of the case that broke. The text scale is
 * the one piece of shared state: a font reads its factor from the shared instance, so the test
 * that changes it puts the earlier factor back. The remaining tests call functions or use objects
 * of their own and can run in any order.
 */
#include "components/Theme.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>

namespace korvane::app::theme_test {
namespace {

TEST(TextScaleTest, roundsBaseSizesToTheNearestHalfPoint)
{
    struct Case {
        TextSize size;
        std::array<double, 5> expected; // bases 10, 11, 12, 13, 15
    };
    // The product is rounded to the nearest 0.5. At "large", factor 1.15, base 11 gives 12.65 and
    // shows 12.5, while base 13 gives 14.95 and shows 15.
    const Case cases[] = {
        {TextSize::standard, {10, 11, 12, 13, 15}},
        {TextSize::large, {11.5, 12.5, 14, 15, 17.5}},
        {TextSize::larger, {13, 14.5, 15.5, 17, 19.5}},
        {TextSize::largest, {15, 16.5, 18, 19.5, 22.5}},
    };
    const double bases[] = {10, 11, 12, 13, 15};
    for (const Case& c : cases)
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_DOUBLE_EQ(TextScale::pointSize(bases[i], TextScale::factorOf(c.size)),
                             c.expected[i])
                << "base " << bases[i] << " factor " << TextScale::factorOf(c.size);
}

// The font keeps the half point: base 11 at "large" shows 12.5 logical
// pixels, not 13.
TEST(TextScaleTest, fontsKeepTheHalfPoint)
{
    // The shared scale outlives this test, so its factor is saved here and restored at the end.
    // The assertion on the screen comes before the first change, so an early return leaves nothing
    // to undo.
    const double before = TextScale::shared().factor();
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const double dpi = screen->logicalDotsPerInchY();
    struct Case {
        TextSize size;
        double base;
        double pixels;
    };
    for (const Case& c : {Case{TextSize::large, 11, 12.5}, Case{TextSize::larger, 11, 14.5},
                          Case{TextSize::standard, 13, 13}, Case{TextSize::largest, 13, 19.5}}) {
        TextScale::shared().apply(c.size);
        const QFont font = TextScale::font(c.base, QFont::DemiBold);
        // A font size is in points of 1/72 inch, so the screen's dots per inch turn it back into
        // pixels. At 96 dpi, 9.375 points are 12.5 pixels.
        EXPECT_NEAR(font.pointSizeF() * dpi / 72.0, c.pixels, 1e-6) << c.base;
        EXPECT_EQ(font.weight(), QFont::DemiBold);
    }
    TextScale::shared().setFactor(before);
}

TEST(TextScaleTest, notifiesOnlyWhenTheFactorChanges)
{
    // A scale of its own keeps the signal count free of changes to the shared one. It starts at
    // the standard factor, so applying standard first emits nothing.
    TextScale scale;
    QSignalSpy spy(&scale, &TextScale::factorChanged);
    scale.apply(TextSize::standard);
    EXPECT_EQ(spy.count(), 0);
    scale.apply(TextSize::large);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_DOUBLE_EQ(scale.factor(), 1.15);
    scale.apply(TextSize::large);
    EXPECT_EQ(spy.count(), 1);
    scale.setFactor(std::nan(""));
    scale.setFactor(std::nan(""));
    EXPECT_EQ(spy.count(), 3) << "NaN never equals the stored factor";
}

TEST(TextScaleTest, wholePointSizesRoundHalvesAwayFromZero)
{
    EXPECT_EQ(TextScale::wholePointSize(40, 1.15), 46);
    EXPECT_EQ(TextScale::wholePointSize(40, 1.3), 52);
    // 1.0625 has an exact binary form, so the product is exactly 25.5 and the half case is really
    // reached.
    EXPECT_EQ(TextScale::wholePointSize(24, 1.0625), 26); // 25.5 rounds up
}

TEST(EasedCountTest, followsAnEaseOutCubic)
{
    struct Case {
        std::int64_t from, to;
        double progress;
        std::int64_t expected;
    };
    // The covered share is 1 - (1 - p)³, so halfway in time is 0.875 of the distance: 0 to 1000
    // shows 875, and 1000 to 0 shows 125. Progress outside 0 to 1 is clamped, and NaN yields the
    // start value.
    const Case cases[] = {
        {0, 1000, 0.5, 875},
        {0, 1000, 0, 0},
        {0, 1000, -1, 0},
        {0, 1000, 1.2, 1000},
        {1000, 0, 0.5, 125},
        {0, 1'000'000'000, 0.5, 875'000'000},
        {5'000'000'000, 1'000'000'000, 0.5, 1'500'000'000},
        {7, 7, 0.3, 7},
        {0, 1000, std::nan(""), 0},
        {300, 1000, std::nan(""), 300},
    };
    for (const Case& c : cases)
        EXPECT_EQ(easedCount(c.from, c.to, c.progress), c.expected)
            << c.from << "→" << c.to << " at " << c.progress;
}

// The desktop's own switch for its animations decides where it gave one
// (GNOME's off: counts and transitions jump, whatever the style does);
// elsewhere the style's animation setting does.
TEST(MotionReducedTest, followsTheDesktopsAnimationsThenTheStyle)
{
    // An empty optional means the desktop gave no answer, which differs from false: false reduces
    // motion even when the style animates, while empty leaves the choice to the style.
    struct Case {
        std::optional<bool> desktopAnimates;
        bool styleAnimates;
        bool reduced;
    };
    const Case cases[] = {
        {false, true, true}, {false, false, true},        {true, false, false},
        {true, true, false}, {std::nullopt, true, false}, {std::nullopt, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(motionReduced(c.desktopAnimates, c.styleAnimates), c.reduced)
            << (c.desktopAnimates ? (*c.desktopAnimates ? "desktop on" : "desktop off")
                                  : "no answer")
            << ", style " << c.styleAnimates;
}

TEST(AppearanceColorTest, increasedContrastFallsBackToLightOrDark)
{
    // Only the light and dark values are given here, so each high-contrast appearance has to
    // borrow from its plain counterpart.
    const AppearanceColor plain{Qt::white, Qt::black};
    EXPECT_EQ(plain.resolve(Appearance::highContrastLight), QColor(Qt::white));
    EXPECT_EQ(plain.resolve(Appearance::highContrastDark), QColor(Qt::black));
    const AppearanceColor strong{Qt::white, Qt::black, QColor(Qt::red), QColor(Qt::blue)};
    EXPECT_EQ(strong.resolve(Appearance::highContrastDark), QColor(Qt::blue));
    // Display groups have no increased-contrast form: they show the dark value.
    EXPECT_EQ(color(DisplayGroup::developer, Appearance::highContrastDark),
              color(DisplayGroup::developer, Appearance::dark));
    EXPECT_EQ(Palette::secondaryText(Appearance::highContrastLight),
              Palette::secondaryText(Appearance::light));
    // QColor stores its channels as integers, so 0.64 comes back only approximately.
    EXPECT_NEAR(Palette::secondaryText(Appearance::light).alphaF(), 0.64, 0.005);
}

TEST(DateTextTest, choosesTheShortFormByHowLongAgo)
{
    // The argument is seconds ago, negative for the future. The weekday form holds strictly
    // between one day ahead and six days ago; both ends, -86'400 and 6 * 86'400, already take the
    // day and month.
    EXPECT_EQ(shortDateForm(5 * 86'400 + 23 * 3'600), ShortDateForm::weekdayAndTime);
    EXPECT_EQ(shortDateForm(6 * 86'400), ShortDateForm::dayMonthAndTime);
    EXPECT_EQ(shortDateForm(-23 * 3'600), ShortDateForm::weekdayAndTime);
    EXPECT_EQ(shortDateForm(-86'400), ShortDateForm::dayMonthAndTime);
}

TEST(DateTextTest, recentAndFutureDatesReadJustNow)
{
    const Date now = Date::fromSecondsSince1970(1'700'000'000);
    EXPECT_EQ(relativeTimeText(now.addingSeconds(-59), now), "just now");
    EXPECT_EQ(relativeTimeText(now.addingSeconds(3'600), now), "just now");
    EXPECT_NE(relativeTimeText(now.addingSeconds(-60), now), "just now");
    // Only the digit is looked for, so the wording around the number may change freely.
    EXPECT_NE(relativeTimeText(now.addingSeconds(-3 * 3'600), now).find('3'), std::string::npos);
}

} // namespace
} // namespace korvane::app::theme_test
