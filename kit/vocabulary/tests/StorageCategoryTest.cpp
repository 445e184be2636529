#include "vocabulary/StorageCategory.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace korvane::storage_category_test {
namespace {

TEST(StorageCategoryTest, rowsOfTheCategoriesThatAreEasyToMisfile)
{
    struct Case {
        StorageCategory category;
        std::string_view title;
        std::string_view symbol;
        DisplayGroup display;
        EventGroup event;
        bool systemData;
        bool shownApart; // a group of its own on the storage screens, not System Data
    };
    const Case cases[] = {
        {StorageCategory::userFiles, "Downloads", "arrow.down.circle", DisplayGroup::personal,
         EventGroup::personalFiles, false, true},
        {StorageCategory::orphanedData, "Possibly abandoned app data", "questionmark.folder",
         DisplayGroup::systemData, EventGroup::systemData, true, false},
        {StorageCategory::temporaryFiles, "Temporary files", "clock.arrow.circlepath",
         DisplayGroup::systemData, EventGroup::systemData, true, false},
        {StorageCategory::containersAndVMs, "Containers & virtual machines", "shippingbox",
         DisplayGroup::virtualMachines, EventGroup::developerData, true, true},
        {StorageCategory::appleIntelligence, "Local AI models", "sparkles",
         DisplayGroup::appleIntelligence, EventGroup::appleIntelligence, true, true},
        {StorageCategory::unclassified, "Not classified", "square.dashed",
         DisplayGroup::unclassified, EventGroup::unattributed, false, false},
        {StorageCategory::deviceBackups, "Device backups", "iphone", DisplayGroup::personal,
         EventGroup::personalFiles, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.category));
        EXPECT_EQ(title(c.category), c.title);
        EXPECT_EQ(symbolName(c.category), c.symbol);
        EXPECT_EQ(displayGroup(c.category), c.display);
        EXPECT_EQ(eventGroup(c.category), c.event);
        EXPECT_EQ(countsAsSystemData(c.category), c.systemData);
        EXPECT_EQ(isShownApartFromSystemData(c.category), c.shownApart);
    }
}

TEST(StorageCategoryTest, systemDataIsExactlyTheFourNonPersonalGroups)
{
    int systemDataCount = 0;
    for (StorageCategory category : allCases<StorageCategory>()) {
        SCOPED_TRACE(rawValue(category));
        const DisplayGroup group = displayGroup(category);
        const bool inFourGroups =
            group == DisplayGroup::appleIntelligence || group == DisplayGroup::developer ||
            group == DisplayGroup::virtualMachines || group == DisplayGroup::systemData;
        EXPECT_EQ(countsAsSystemData(category), inFourGroups);
        systemDataCount += countsAsSystemData(category) ? 1 : 0;
    }
    EXPECT_EQ(systemDataCount, 13);
}

// The event groups are the display groups with virtual machines folded into
// developer data; any other difference is a mistake in one of the tables.
TEST(StorageCategoryTest, eventGroupFollowsDisplayGroup)
{
    auto expectedEventGroup = [](DisplayGroup group) {
        switch (group) {
        case DisplayGroup::appleIntelligence:
            return EventGroup::appleIntelligence;
        case DisplayGroup::developer:
        case DisplayGroup::virtualMachines:
            return EventGroup::developerData;
        case DisplayGroup::systemData:
            return EventGroup::systemData;
        case DisplayGroup::personal:
            return EventGroup::personalFiles;
        case DisplayGroup::unclassified:
            break;
        }
        return EventGroup::unattributed;
    };
    std::set<DisplayGroup> displayGroupsUsed;
    for (StorageCategory category : allCases<StorageCategory>()) {
        SCOPED_TRACE(rawValue(category));
        EXPECT_EQ(eventGroup(category), expectedEventGroup(displayGroup(category)));
        displayGroupsUsed.insert(displayGroup(category));
    }
    EXPECT_EQ(displayGroupsUsed.size(), allCases<DisplayGroup>().size());
}

TEST(StorageCategoryTest, displayGroupsOfAnEventGroupAreInDeclarationOrder)
{
    using enum DisplayGroup;
    const std::vector<std::pair<EventGroup, std::vector<DisplayGroup>>> cases{
        {EventGroup::appleIntelligence, {appleIntelligence}},
        {EventGroup::systemData, {systemData}},
        {EventGroup::developerData, {developer, virtualMachines}},
        {EventGroup::personalFiles, {personal}},
        {EventGroup::unattributed, {unclassified}},
    };
    for (const auto& [group, expected] : cases)
        EXPECT_EQ(displayGroups(group), expected) << rawValue(group);
}

TEST(StorageCategoryTest, everyCategoryHasItsOwnTitleAndSymbol)
{
    std::set<std::string> titles;
    std::set<std::string_view> symbols;
    for (StorageCategory category : allCases<StorageCategory>()) {
        SCOPED_TRACE(rawValue(category));
        EXPECT_TRUE(titles.insert(title(category)).second);
        EXPECT_TRUE(symbols.insert(symbolName(category)).second);
    }
}

} // namespace
} // namespace korvane::storage_category_test
