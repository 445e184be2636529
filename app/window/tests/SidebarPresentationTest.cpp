#include "window/SidebarPresentation.h"

#include "components/ComponentRules.h"
#include "window/FreeSpaceText.h"

#include <gtest/gtest.h>

namespace korvane::app::sidebar_presentation_test {
namespace {

// The window draws its symbols from the shared table: a name missing there
// would show as a bare bullet.
TEST(SidebarPresentationTest, everySidebarSymbolHasItsOwnGlyph)
{
    std::vector<std::string> symbols;
    for (const auto& row : sidebarRows())
        symbols.push_back(row.symbol);
    for (Drive::Kind kind : {Drive::Kind::external, Drive::Kind::timeMachine, Drive::Kind::network})
        symbols.push_back(driveRowSymbol(kind));
    for (const std::string& symbol : symbols)
        EXPECT_NE(symbolGlyph(symbol), symbolGlyph("no.such.symbol")) << symbol;
}

TEST(SidebarPresentationTest, rowsInOrderWithTheirIdentifiers)
{
    const auto rows = sidebarRows();
    ASSERT_EQ(rows.size(), 6u);
    const char* tags[] = {"today", "timeline", "plan", "explore", "duplicates", "trends"};
    const char* titles[] = {"Home",       "What Changed",  "Clean Up", "Explore Storage",
                            "Duplicates", "Storage Trends"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].tag, tags[i]);
        EXPECT_EQ(rows[i].title, titles[i]);
        EXPECT_EQ(rows[i].identifier, std::string("sidebar.") + tags[i]);
    }
}

TEST(SidebarPresentationTest, tagsBothWays)
{
    // Reading: a selected drive wins over the page; no entry, no highlight.
    EXPECT_EQ(sidebarSelectionTag(std::string("uuid-1"), std::string("plan")), "drive:uuid-1");
    EXPECT_EQ(sidebarSelectionTag(std::nullopt, std::string("plan")), "plan");
    EXPECT_EQ(sidebarSelectionTag(std::nullopt, std::nullopt), std::nullopt);
    // Privacy & Access among the pages shown highlights no row, whatever it
    // was opened over and whatever is pushed over it.
    struct Shown {
        const char* name;
        std::optional<std::string> drive;
        std::vector<AppRoute> path;
        std::optional<std::string> expected;
    };
    const Shown shown[] = {
        {"privacy over Home", std::nullopt, {AppRoute::privacyAccess()}, std::nullopt},
        {"privacy over System Data", std::nullopt,
         {AppRoute::storageGroup("systemData"), AppRoute::privacyAccess()}, std::nullopt},
        {"privacy over a drive", std::string("uuid-1"), {AppRoute::privacyAccess()}, std::nullopt},
        {"a page pushed over privacy", std::nullopt,
         {AppRoute::privacyAccess(), AppRoute::guide("g")}, std::nullopt},
        {"another pushed page", std::nullopt, {AppRoute::storageTools()}, "explore"},
    };
    for (const Shown& c : shown)
        EXPECT_EQ(sidebarSelectionTag(c.drive, std::string("explore"), c.path), c.expected) << c.name;

    // Writing.
    EXPECT_EQ(sidebarPick(std::nullopt), SidebarPick{SidebarPick::Nothing{}});
    EXPECT_EQ(sidebarPick(std::string("drive:path:/media/a:b")),
              SidebarPick{SidebarPick::SelectDrive{"path:/media/a:b"}});
    EXPECT_EQ(sidebarPick(std::string("drive:")), SidebarPick{SidebarPick::SelectDrive{""}});
    EXPECT_EQ(sidebarPick(std::string("trends")), SidebarPick{SidebarPick::SelectEntry{"trends"}});
    // Round trip of a drive id.
    const std::string id = "9F1C-22AA";
    EXPECT_EQ(sidebarPick(sidebarSelectionTag(id, std::nullopt)),
              SidebarPick{SidebarPick::SelectDrive{id}});
}

TEST(SidebarPresentationTest, driveRows)
{
    using K = Drive::Kind;
    struct Case {
        K kind;
        bool connected;
        std::optional<std::string> subtitle;
        bool dimmed;
        std::string symbol;
    };
    const Case cases[] = {
        {K::timeMachine, false, "Backup", false, "clock.arrow.circlepath"},
        {K::timeMachine, true, "Backup", false, "clock.arrow.circlepath"},
        {K::external, false, "Not connected", true, "externaldrive"},
        {K::external, true, std::nullopt, false, "externaldrive"},
        {K::network, false, "Not connected", true, "externaldrive"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(driveRowSubtitle(c.kind, c.connected), c.subtitle);
        EXPECT_EQ(driveRowIconDimmed(c.kind, c.connected), c.dimmed);
        EXPECT_EQ(driveRowSymbol(c.kind), c.symbol);
    }
    EXPECT_EQ(driveRowAccessibilityLabel("Photos", std::string("Not connected")),
              "Photos, Not connected");
    EXPECT_EQ(driveRowAccessibilityLabel("Photos", std::nullopt), "Photos");
}

VolumeStats volume(std::int64_t total, std::int64_t available, std::int64_t important = 0)
{
    return {"Home", total, available, std::max(important, available), 0, std::nullopt};
}

TEST(SidebarPresentationTest, footerUsageAndAmberAboveNinetyPercent)
{
    struct Case {
        VolumeStats v;
        std::int64_t percent;
        bool amber;
    };
    const Case cases[] = {
        {volume(1000, 50), 95, true},
        {volume(1000, 100), 90, false}, // exactly 0.9 keeps the accent colour
        {volume(1000, 99), 90, true},   // 0.901
        {volume(0, 0), 0, false},
        {volume(-5, 0), 0, false},
        {volume(1000, 2000), 0, false}, // more free than total
        {volume(1000, -10), 100, true}, // clamped
    };
    for (const auto& c : cases) {
        const double f = footerUsedFraction(c.v);
        EXPECT_GE(f, 0);
        EXPECT_LE(f, 1);
        EXPECT_EQ(footerUsedPercent(f), c.percent) << c.v.totalBytes << " " << c.v.availableBytes;
        EXPECT_EQ(footerUsesAmber(f), c.amber);
    }
}

TEST(FreeSpaceTextTest, purgeableGapDecidesTheTexts)
{
    const VolumeStats v = volume(500'000'000'000, 10'200'000'000, 12'100'000'000);
    EXPECT_EQ(bigFreeSpaceText(v, FreeSpaceStyle::available), "12.1 GB available");
    EXPECT_EQ(freeSpaceSubline(v, FreeSpaceStyle::available), "10.2 GB free now");
    EXPECT_EQ(freeSpaceNumber(v, FreeSpaceStyle::available), 12'100'000'000);
    EXPECT_EQ(bigFreeSpaceText(v, FreeSpaceStyle::freeNow), "10.2 GB free");
    EXPECT_EQ(freeSpaceSubline(v, FreeSpaceStyle::freeNow),
              "Up to 12.1 GB once the system frees the space it holds");
    EXPECT_EQ(freeSpaceShortSubline(v, FreeSpaceStyle::freeNow),
              "Up to 12.1 GB with the space the system holds");
    EXPECT_EQ(freeSpaceAccessibilityText(v, FreeSpaceStyle::available),
              "12.1 GB available. 10.2 GB free now.");

    // A gap of 999,999,999 bytes, or sizes that print alike, do not count.
    for (const VolumeStats& flat :
         {volume(500'000'000'000, 10'000'000'000, 10'999'999'999),
          volume(2'000'000'000'000, 1'200'000'000'000, 1'201'500'000'000)}) {
        EXPECT_FALSE(purgeableSpaceCounts(flat));
        EXPECT_EQ(bigFreeSpaceText(flat, FreeSpaceStyle::available),
                  bigFreeSpaceText(flat, FreeSpaceStyle::freeNow));
        EXPECT_FALSE(freeSpaceSubline(flat, FreeSpaceStyle::available));
        EXPECT_FALSE(freeSpaceShortSubline(flat, FreeSpaceStyle::freeNow));
    }
    EXPECT_TRUE(purgeableSpaceCounts(volume(500'000'000'000, 10'000'000'000, 11'000'000'000)));
    // Extreme values from outside do not overflow.
    EXPECT_TRUE(purgeableSpaceCounts(VolumeStats{"x", 1, std::numeric_limits<std::int64_t>::min(),
                                                 std::numeric_limits<std::int64_t>::max(), 0,
                                                 std::nullopt}));

    EXPECT_EQ(bigFreeSpaceText(std::nullopt, FreeSpaceStyle::available), "Free space unknown");
    EXPECT_EQ(freeSpaceNumber(std::nullopt, FreeSpaceStyle::available), 0);
}

TEST(FreeSpaceTextTest, onlyTheExactWordAvailableSelectsThatStyle)
{
    EXPECT_EQ(freeSpaceStyle("available"), FreeSpaceStyle::available);
    for (const char* other : {"freeNow", "AVAILABLE", "", " available"})
        EXPECT_EQ(freeSpaceStyle(other), FreeSpaceStyle::freeNow) << other;
}

} // namespace
} // namespace korvane::app::sidebar_presentation_test
