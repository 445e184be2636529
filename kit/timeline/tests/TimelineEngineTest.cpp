#include "timeline/TimelineEngine.h"

#include "testing/HistoryBuilders.h"

#include <gtest/gtest.h>

namespace korvane::timeline_engine_test {
namespace {

using namespace korvane::testing;
using Places = std::vector<std::vector<std::string>>;

TEST(TimelineEngineTest, startsWithTheDefaults)
{
    const TimelineEngine engine(std::vector<ClassificationRule>{});
    EXPECT_EQ(engine.groupEventThreshold, 1'000'000'000);
    EXPECT_EQ(engine.unattributedThreshold, 3'000'000'000);
    EXPECT_EQ(engine.correlationWindow, 259'200);
    EXPECT_TRUE(engine.pinnedFolders.empty());
    EXPECT_TRUE(engine.foldersPending.empty());
    EXPECT_TRUE(engine.trashMoves.empty());
}

TEST(TimelineEngineTest, sortsRecipePlacesIntoLocationsViewsAndLibrary)
{
    const std::vector<ClassificationRule> rules{
        rule("caches", StorageCategory::applicationCaches, {"~/Library/Caches/*"}),
        rule("containers", StorageCategory::applicationData,
             {"~/Library/Containers", "~/Library/Containers/*"}),
        rule("hidden", StorageCategory::packageCaches,
             {"~/.npm/_cacache", "~/*.vm", "/Library/Updates"}),
        rule("exports", StorageCategory::userFiles, {"~/Movies/Exports", "~//Movies//Old/"}),
        rule("downloads", StorageCategory::userFiles, {"~/Downloads"}, ProbeKind::agedChildren),
        rule("mixed", StorageCategory::applicationData,
             {"~/Library/Application Support/Slack/Cache", "~/Slack Exports"}),
    };
    const TimelineEngine::RuleFolders folders(rules);
    EXPECT_EQ(folders.locations, (TimelineEngine::RuleFolders::Places{
                                     {"exports", Places{{"Movies", "Exports"}, {"Movies", "Old"}}},
                                     {"hidden", Places{{".npm", "_cacache"}}},
                                     {"mixed", Places{{"Slack Exports"}}},
                                 }));
    EXPECT_EQ(folders.views,
              (TimelineEngine::RuleFolders::Places{{"downloads", Places{{"Downloads"}}}}));
    EXPECT_EQ(folders.library,
              (TimelineEngine::RuleFolders::Places{
                  {"containers", Places{{"Library", "Containers", "*"}}},
                  {"mixed", Places{{"Library", "Application Support", "Slack", "Cache"}}},
              }));
}

TEST(TimelineEngineTest, aRepeatedRecipeIdKeepsTheFirstRecipeButTheLastPlaces)
{
    const std::vector<ClassificationRule> rules{
        rule("same", StorageCategory::logs, {"~/Movies"}),
        rule("same", StorageCategory::userFiles, {"~/Music"}),
    };
    const TimelineEngine engine(rules);
    EXPECT_EQ(engine.rules.at("same").category, StorageCategory::logs);
    EXPECT_EQ(engine.ruleTopFolders.locations.at("same"), (Places{{"Music"}}));
}

} // namespace
} // namespace korvane::timeline_engine_test
