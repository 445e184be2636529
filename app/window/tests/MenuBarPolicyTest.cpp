/*
 * Checks the plain decisions behind the menu bar mode and the drawing of its icon. The policy
 * tests feed lists of WindowFacts to MenuBarPolicy and expect an activation policy, plus whether a
 * main window is visible. The icon tests follow the scan's progress from an icon state to an arc
 * angle and on to pixels. No window is opened; the drawing is judged by the alpha values of the
 * returned images.
 */
#include "window/MenuBarPolicy.h"

#include "window/MenuBarIcon.h"

#include <gtest/gtest.h>

namespace korvane::app::menu_bar_policy_test {
namespace {

using P = ActivationPolicy;

// The defaults describe an ordinary window that is not minimised; the popup case passes false for
// main.
WindowFacts window(std::string id, bool visible, bool minimized = false, bool main = true)
{
    return {std::move(id), visible, minimized, main};
}

TEST(MenuBarPolicyTest, mainWindowIdentifiers)
{
    EXPECT_TRUE(MenuBarPolicy::isMainWindowIdentifier("main"));
    EXPECT_TRUE(MenuBarPolicy::isMainWindowIdentifier("main-2"));
    // Matching is case sensitive and looks at the start of the identifier, so "settings.main" does
    // not count.
    EXPECT_FALSE(MenuBarPolicy::isMainWindowIdentifier("Main"));
    EXPECT_FALSE(MenuBarPolicy::isMainWindowIdentifier("settings.main"));
    EXPECT_FALSE(MenuBarPolicy::isMainWindowIdentifier(""));
}

TEST(MenuBarPolicyTest, activationDecisionOverTheOpenWindows)
{
    struct Case {
        const char* name;
        bool icon;
        bool tray;
        std::vector<WindowFacts> windows;
        P expected;
        bool mainVisible;
    };
    // Accessory needs the icon, a tray and no window that counts as open. A minimised main window
    // still counts and keeps the policy regular, though it is not visible; a hidden one does not.
    // In the last case "Main" is no main identifier, so the visible main window is "main.2".
    const std::vector<Case> cases = {
        {"icon on, no window", true, true, {}, P::accessory, false},
        {"icon on, only a popup open",
         true,
         true,
         {window("menuBar.panel", true, false, false)},
         P::accessory,
         false},
        {"icon on, settings open", true, true, {window("settings", true)}, P::regular, false},
        {"icon on, main minimised", true, true, {window("main", false, true)}, P::regular, false},
        {"icon on, main open", true, true, {window("main", true)}, P::regular, true},
        {"icon off, no window", false, true, {}, P::regular, false},
        {"no tray: never accessory", true, false, {}, P::regular, false},
        {"hidden main does not count", true, true, {window("main", false)}, P::accessory, false},
        {"only the first visible main counts",
         true,
         true,
         {window("Main", true), window("main.2", true)},
         P::regular,
         true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MenuBarPolicy::wantedPolicy(c.icon, c.tray, c.windows), c.expected) << c.name;
        EXPECT_EQ(MenuBarPolicy::isMainWindowVisible(c.windows), c.mainVisible) << c.name;
    }
}

TEST(MenuBarIconTest, stateFromTheScan)
{
    // Both flags must be true for a progress ring; with either one false, the plain icon is used
    // and the progress of 0.5 is dropped.
    EXPECT_EQ(menuBarIconState(false, true, 0.5), (MenuBarIconState{0, true}));
    EXPECT_EQ(menuBarIconState(true, false, 0.5), (MenuBarIconState{0, true}));
    EXPECT_EQ(menuBarIconState(true, true, std::nullopt), (MenuBarIconState{0, false}));
    EXPECT_EQ(menuBarIconState(true, true, 0.25), (MenuBarIconState{0.25, false}));
    // NaN fails every ordering comparison, so a simple range clamp could let it through; it has to
    // become 0 explicitly.
    EXPECT_EQ(menuBarIconState(true, true, std::numeric_limits<double>::quiet_NaN()),
              (MenuBarIconState{0, false}));
}

TEST(MenuBarIconTest, arcAngles)
{
    // Angles run from 90 at the top and fall by 360 for a full turn: 0.5 gives 90 - 180 = -90.
    // Progress is first held between 0 and 1, so -1 and 1.2 give the end values.
    EXPECT_EQ(menuBarArcEndAngle(0), 90);
    EXPECT_EQ(menuBarArcEndAngle(-1), 90);
    EXPECT_EQ(menuBarArcEndAngle(0.5), -90);
    EXPECT_EQ(menuBarArcEndAngle(1.0), -270);
    EXPECT_EQ(menuBarArcEndAngle(1.2), -270);
}

// The strongest alpha across the ring's line on the middle row, on one side.
int ringAlpha(const QImage& image, bool right)
{
    int strongest = 0;
    const int y = image.height() / 2;
    // Looks at the six outermost pixels and keeps the strongest, so the exact position and
    // smoothing of the ring do not matter. At 36 pixels these are columns 35 to 30 on the right
    // and 0 to 5 on the left.
    for (int i = 0; i < 6; ++i)
        strongest = std::max(strongest, qAlpha(image.pixel(right ? image.width() - 1 - i : i, y)));
    return strongest;
}

TEST(MenuBarIconTest, ringDrawsClockwiseFromTheTop)
{
    const QColor black(0, 0, 0);
    const int px = 36;
    // Half done: the right side of the ring is solid, the left only the faint track.
    const QImage half = drawMenuBarIcon({0.5, false}, px, black, false);
    EXPECT_GT(ringAlpha(half, true), 200);
    // Bounded on both sides: the track must be there, yet clearly fainter than the finished part.
    const int leftAlpha = ringAlpha(half, false);
    EXPECT_GT(leftAlpha, 20);
    EXPECT_LT(leftAlpha, 100);
    // 1.2 draws the same full circle as 1.0.
    EXPECT_EQ(drawMenuBarIcon({1.2, false}, px, black, false),
              drawMenuBarIcon({1.0, false}, px, black, false));
    // No progress yet: the track only.
    EXPECT_LT(ringAlpha(drawMenuBarIcon({0, false}, px, black, false), true), 100);
    // Without the artwork the plain icon is empty.
    const QImage plain = drawMenuBarIcon({0, true}, px, black, false);
    // Uses the premultiplied format because QImage's comparison also takes the format into
    // account. A new QImage has undefined pixels, hence the fill.
    QImage empty(px, px, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    EXPECT_EQ(plain, empty);
    EXPECT_NE(drawMenuBarIcon({0, true}, px, black, true), plain);
}

} // namespace
} // namespace korvane::app::menu_bar_policy_test
