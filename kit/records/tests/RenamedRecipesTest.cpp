#include "recipes/RenamedRecipes.h"
#include "recipes/RuleStore.h"
#include "records/CleanupReceipt.h"
#include "records/RuleMeasurement.h"

#include <gtest/gtest.h>
#include <set>

namespace korvane::renamed_recipes_test {
namespace {

// Every given-up id is read as a recipe of the set, which no longer has the
// old id; an id that was never given up reads as it is.
TEST(RenamedRecipesTest, aGivenUpIdReadsAsARecipeOfTheSet)
{
    auto store = RuleStore::bundled();
    ASSERT_TRUE(store.has_value());
    std::set<std::string_view> replacements;
    for (const auto& [old, replacement] : RenamedRecipes::renames) {
        SCOPED_TRACE(std::string(old));
        EXPECT_EQ(RenamedRecipes::currentID(old), replacement);
        EXPECT_TRUE(store->rulesByID().contains(std::string(replacement)));
        EXPECT_FALSE(store->rulesByID().contains(std::string(old)));
        EXPECT_TRUE(replacements.insert(replacement).second) << "two ids for one recipe";
    }
    for (const char* id : {"apps.caches", "pip.cache", "macos.mobile-assets", "", "macos.app"}) {
        EXPECT_EQ(RenamedRecipes::currentID(id), id);
    }
    EXPECT_EQ(RenamedRecipes::current("macos.app-caches"), "apps.caches");
}

// The records' own codecs read a given-up id as the current one, so a
// record read outside the history's fast path says the same.
TEST(RenamedRecipesTest, theRecordsCodecsReadTheCurrentId)
{
    RuleMeasurement measurement;
    measurement.ruleID = "macos.temporary-files";
    measurement.ownerID = "apps";
    measurement.ownerName = "Apps";
    const auto decoded = decodeJsonText<RuleMeasurement>(jsonText(toJson(measurement)));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(std::string(decoded->ruleID), "system.temporary-files");

    CleanupReceipt receipt;
    receipt.ruleID = "library.application-data";
    const auto read = decodeJsonText<CleanupReceipt>(jsonText(toJson(receipt)));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->ruleID, "apps.data");
}

} // namespace
} // namespace korvane::renamed_recipes_test
