#include "vocabulary/SafetyLevel.h"

#include "testing/CatalogueGuard.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace korvane::safety_level_test {
namespace {

TEST(SafetyLevelTest, sortRankPutsGuidedBeforeProtectedAndUnknownLast)
{
    std::vector<SafetyLevel> levels{SafetyLevel::unknown,     SafetyLevel::protected_,
                                    SafetyLevel::guided,      SafetyLevel::review,
                                    SafetyLevel::recoverable, SafetyLevel::safe};
    std::ranges::sort(levels, {}, [](SafetyLevel level) { return sortRank(level); });

    const std::vector<SafetyLevel> expected{SafetyLevel::safe,       SafetyLevel::recoverable,
                                            SafetyLevel::review,     SafetyLevel::guided,
                                            SafetyLevel::protected_, SafetyLevel::unknown};
    EXPECT_EQ(levels, expected);

    std::set<int> ranks;
    for (SafetyLevel level : allCases<SafetyLevel>()) {
        ranks.insert(sortRank(level));
    }
    EXPECT_EQ(ranks, (std::set<int>{0, 1, 2, 3, 4, 5}));
}

TEST(SafetyLevelTest, onlyTheFirstThreeLevelsPermitAutomaticAction)
{
    struct Case {
        SafetyLevel level;
        bool permits;
    };
    const Case cases[] = {
        {SafetyLevel::safe, true},    {SafetyLevel::recoverable, true},
        {SafetyLevel::review, true},  {SafetyLevel::protected_, false},
        {SafetyLevel::guided, false}, {SafetyLevel::unknown, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.level));
        EXPECT_EQ(permitsAutomaticAction(c.level), c.permits);
    }
}

TEST(SafetyLevelTest, labelsAndDefinitions)
{
    struct Case {
        SafetyLevel level;
        std::string_view title;
        std::string_view definition;
    };
    const Case cases[] = {
        {SafetyLevel::safe, "Safe", "Rebuildable data with no personal content."},
        {SafetyLevel::review, "Check First",
         "May contain useful settings or working data. Check it before removing."},
        {SafetyLevel::protected_, "Protected",
         "Managed by the system and not removable while it is running."},
        {SafetyLevel::unknown, "Unknown",
         "Korvane doesn't have enough evidence to recommend removing this."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.level));
        EXPECT_EQ(title(c.level), c.title);
        EXPECT_EQ(definition(c.level), c.definition);
    }
}

// The texts are catalogue keys: a translation installed for the English text
// must show instead of it.
TEST(SafetyLevelTest, labelsComeFromTheInstalledCatalogue)
{
    const testing::CatalogueGuard german(
        "de", R"({"Localizable": {"Check First": "Erst prüfen", "Guided": "Mit Anleitung"}})");

    EXPECT_EQ(title(SafetyLevel::review), "Erst prüfen");
    EXPECT_EQ(title(SafetyLevel::guided), "Mit Anleitung");
    EXPECT_EQ(title(SafetyLevel::safe), "Safe");
}

} // namespace
} // namespace korvane::safety_level_test
