#include "window/PageRouting.h"

#include <gtest/gtest.h>

namespace korvane::app::page_routing_test {
namespace {

using K = DetailPageKind;

TEST(PageRoutingTest, sectionPagesWithTheSectionTitle)
{
    const std::pair<SidebarItem, K> table[] = {
        {SidebarItem::today, K::today},
        {SidebarItem::explore, K::storageTools},
        {SidebarItem::timeline, K::activity},
        {SidebarItem::plan, K::cleanupPlan},
        {SidebarItem::appleIntelligence, K::appleIntelligence},
        {SidebarItem::receipts, K::receipts},
        {SidebarItem::trust, K::trustPrivacy},
    };
    for (const auto& [section, kind] : table) {
        EXPECT_EQ(detailPage(section, true, std::nullopt, "T"), (DetailPage{kind, {}, "T"}));
        // Before the history is loaded every section shows the placeholder,
        // under its own title, even with a drive selected.
        EXPECT_EQ(detailPage(section, false, "disk-1", "T"), (DetailPage{K::loading, {}, "T"}));
        // A selected drive wins over any section, under the section's title.
        EXPECT_EQ(detailPage(section, true, "disk-1", "T"), (DetailPage{K::drive, "disk-1", "T"}));
    }
}

TEST(PageRoutingTest, onlyHomeComesBeforeTheWholeHistoryWithTheNewestSnapshot)
{
    struct Case {
        SidebarItem section;
        std::optional<std::string> drive;
        bool hasSnapshot;
        K kind;
    };
    const Case cases[] = {
        {SidebarItem::today, std::nullopt, true, K::today},
        // No snapshot yet: Home could only guess between its two pages.
        {SidebarItem::today, std::nullopt, false, K::loading},
        {SidebarItem::today, "disk-1", true, K::loading},
        {SidebarItem::timeline, std::nullopt, true, K::loading},
        {SidebarItem::plan, std::nullopt, true, K::loading},
        {SidebarItem::explore, std::nullopt, true, K::loading},
    };
    for (const Case& c : cases) {
        const DetailPage page = detailPage(c.section, false, c.drive, "T", c.hasSnapshot);
        EXPECT_EQ(page.kind, c.kind) << static_cast<int>(c.section) << " " << c.hasSnapshot;
        EXPECT_EQ(page.title, "T");
    }
    // Once loaded, the snapshot changes nothing.
    EXPECT_EQ(detailPage(SidebarItem::today, true, std::nullopt, "T", false).kind, K::today);
}

TEST(PageRoutingTest, routeTable)
{
    struct Case {
        AppRoute route;
        DetailPage page;
    };
    const Case cases[] = {
        {AppRoute::finding("f1"), {K::findingDetail, "f1", std::nullopt}},
        {AppRoute::owner("o1"), {K::ownerDetail, "o1", std::nullopt}},
        {AppRoute::guide("g1"), {K::guide, "g1", std::nullopt}},
        {AppRoute::storageGroup("developer"), {K::storageGroup, "developer", std::nullopt}},
        {AppRoute::storageGroup("systemData"), {K::systemData, "", "System Data"}},
        {AppRoute::storageGroup("SystemData"), {K::storageGroup, "SystemData", std::nullopt}},
        {AppRoute::systemDataPart("p1"), {K::systemDataPart, "p1", "System Data"}},
        {AppRoute::systemDataPart("swapAndSleep"),
         {K::systemDataPart, "swapAndSleep", "Swap files"}},
        {AppRoute::game("570"), {K::game, "570", std::nullopt}},
        {AppRoute::storageTools(), {K::storageTools, "", "Explore"}},
        {AppRoute::appleIntelligence(), {K::appleIntelligence, "", "Local AI models"}},
        {AppRoute::privacyAccess(), {K::trustPrivacy, "", "Privacy & Access"}},
        {AppRoute::games(), {K::games, "", "Games"}},
    };
    // A route without a title of its own (a finding, a group, a guide) is
    // titled by its page, which knows the item's name.
    for (const auto& c : cases)
        EXPECT_EQ(routeDestination(c.route), c.page) << static_cast<int>(c.route.kind);
}

} // namespace
} // namespace korvane::app::page_routing_test
