#include "model/StorageGroupPresentation.h"

#include "testing/HistoryBuilders.h"
#include "text/ByteFormat.h"

#include <gtest/gtest.h>
#include <limits>

namespace korvane::app::storage_group_presentation_test {
namespace {

using korvane::testing::GB;
using korvane::testing::MB;
using korvane::testing::measurement;

HomePresentation::Storage storageOf(std::vector<HomePresentation::Storage::Part> parts,
                                    std::int64_t total = 1'000 * GB)
{
    HomePresentation::Storage storage;
    storage.parts = std::move(parts);
    storage.totalBytes = total;
    return storage;
}

HomePresentation::Storage::Part part(std::string id, std::optional<DisplayGroup> group,
                                     std::int64_t bytes)
{
    HomePresentation::Storage::Part value;
    value.id = std::move(id);
    value.group = group;
    value.title = "Title " + value.id;
    value.bytes = bytes;
    value.shown = ByteFormat::string(bytes);
    return value;
}

PlanItem planItem(std::string ruleID, StorageCategory category, std::int64_t bytes)
{
    PlanItem item;
    item.action.id = "action:" + ruleID;
    item.action.mechanism = CleanupMechanism::trash;
    item.action.estimatedBytes = bytes;
    item.action.safety.automaticCleanupAllowed = true;
    item.finding.id = ruleID;
    item.finding.rule = korvane::testing::rule(ruleID, category);
    item.finding.category = category;
    item.finding.safety.level = SafetyLevel::safe;
    item.isRecommended = true;
    return item;
}

TEST(storageGroupPresentation, theShareOfTheDisk)
{
    struct Case {
        std::int64_t bytes, total;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {4 * GB, 1'000 * GB, "Less than 1% of your disk"},
        {5 * GB, 1'000 * GB, "1% of your disk"},
        {125 * GB, 1'000 * GB, "13% of your disk"},
        {5 * GB, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StorageGroupPresentation::shareText(c.bytes, c.total), c.text) << c.bytes;
}

TEST(storageGroupPresentation, aGroupPageListsItsRecipesAndWhatCleanUpOffers)
{
    const auto storage = storageOf({part("systemData", DisplayGroup::systemData, 30 * GB),
                                    part("everythingElse", std::nullopt, 100 * GB)});
    const StorageSnapshot snapshot = korvane::testing::snapshot(
        1'700'000'000, 500 * GB,
        {measurement("logs", StorageCategory::logs, 2 * GB),
         measurement("caches", StorageCategory::applicationCaches, 5 * GB),
         measurement("b.same", StorageCategory::applicationData, 2 * GB),
         measurement("empty", StorageCategory::temporaryFiles, 0),
         measurement("xcode", StorageCategory::developer, 9 * GB)});
    std::vector<StorageFinding> findings(1);
    findings[0].id = "caches-finding";
    findings[0].rule.id = "caches";
    const std::vector<PlanItem> plan{planItem("caches", StorageCategory::applicationCaches, 4 * GB),
                                     planItem("xcode", StorageCategory::developer, 9 * GB)};
    std::map<std::string, RuleHistory> histories;
    histories["logs"].growth7d = 60 * MB;
    histories["caches"].growth7d = 40 * MB;
    std::vector<SeriesPoint> series(2);
    series[0].groupBytes[DisplayGroup::systemData] = 25 * GB;

    StorageGroupPresentation::Inputs in;
    in.storage = &storage;
    in.snapshot = &snapshot;
    in.findings = &findings;
    in.planItems = &plan;
    in.histories = &histories;
    in.series = &series;
    in.hasWeekOldSnapshot = true;
    in.title = [](const std::string& id) { return id == "b.same" ? "Same" : "Same"; };
    const auto page = StorageGroupPresentation::make("systemData", in);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->share, "3% of your disk");
    EXPECT_EQ(page->change, "Up " + ByteFormat::string(100 * MB) + " in the last 7 days")
        << "exactly 100 MB counts as a change";
    ASSERT_EQ(page->locations.size(), 3u) << "a recipe of 0 bytes and other groups are left out";
    EXPECT_EQ(page->locations[0].id, "caches");
    EXPECT_TRUE(page->locations[0].isReady);
    EXPECT_EQ(page->locations[0].findingID, "caches-finding");
    EXPECT_FALSE(page->locations[1].findingID);
    EXPECT_EQ(page->cleanUpLine, "About " + ByteFormat::string(4 * GB) + " here is ready to clean up");
    EXPECT_EQ(page->trend, (std::vector<double>{25.0, 0.0})) << "a missing group counts as 0";

    histories["logs"].growth7d = -99'999'999 - 40 * MB;
    EXPECT_EQ(StorageGroupPresentation::make("systemData", in)->change,
              "About the same as 7 days ago");
    histories.clear();
    EXPECT_FALSE(StorageGroupPresentation::make("systemData", in)->change)
        << "no 7-day growth at all is no change text";

    const auto remainder = StorageGroupPresentation::make("everythingElse", in);
    ASSERT_TRUE(remainder);
    EXPECT_TRUE(remainder->locations.empty());
    EXPECT_FALSE(remainder->cleanUpLine);
    EXPECT_TRUE(remainder->trend.empty());
    EXPECT_FALSE(StorageGroupPresentation::make("personal", in)) << "no such part";
}

// The 7-day change adds the group's growths without wrapping (so growth
// past the limit still reads "Up"), and says nothing before there is a
// snapshot a week old to compare with. The ready bytes saturate too.
TEST(storageGroupPresentation, theSevenDayChangeAndTheReadyBytesNeverWrap)
{
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* name;
        std::vector<std::int64_t> growths;
        bool weekOld;
        std::optional<std::string> text;
    };
    const std::string up = "Up " + ByteFormat::string(most) + " in the last 7 days";
    const std::string down = "Down " + ByteFormat::string(most) + " in the last 7 days";
    const Case cases[] = {
        {"exactly 100 MB",
         {60 * MB, 40 * MB},
         true,
         "Up " + ByteFormat::string(100 * MB) + " in the last 7 days"},
        {"just under 100 MB down",
         {-99'999'999 - 40 * MB, 40 * MB},
         true,
         "About the same as 7 days ago"},
        {"100 MB down",
         {-60 * MB, -40 * MB},
         true,
         "Down " + ByteFormat::string(100 * MB) + " in the last 7 days"},
        {"growth past the limit", {most, most, 1}, true, up},
        {"shrinking past the limit", {least, -1}, true, down},
        {"the least value alone", {least}, true, down},
        {"the first day of use", {60 * MB, 40 * MB}, false, std::nullopt},
        {"no growth known", {}, true, std::nullopt},
    };
    const auto storage = storageOf({part("systemData", DisplayGroup::systemData, 30 * GB)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorageSnapshot snapshot = korvane::testing::snapshot(1'700'000'000);
        std::map<std::string, RuleHistory> histories;
        for (std::size_t i = 0; i < c.growths.size(); ++i) {
            const std::string id = "logs." + std::to_string(i);
            snapshot.measurements[id] = measurement(id, StorageCategory::logs, GB);
            histories[id].growth7d = c.growths[i];
        }
        StorageGroupPresentation::Inputs in;
        in.storage = &storage;
        in.snapshot = &snapshot;
        in.histories = &histories;
        in.hasWeekOldSnapshot = c.weekOld;
        EXPECT_EQ(StorageGroupPresentation::make("systemData", in)->change, c.text);
    }

    const std::vector<PlanItem> plan{planItem("logs", StorageCategory::logs, most),
                                     planItem("caches", StorageCategory::applicationCaches, most)};
    StorageGroupPresentation::Inputs in;
    in.storage = &storage;
    in.planItems = &plan;
    EXPECT_EQ(StorageGroupPresentation::make("systemData", in)->cleanUpLine,
              "About " + ByteFormat::string(most) + " here is ready to clean up");
}

TEST(storageGroupPresentation, theDeveloperGroupIsNeverReady)
{
    const auto storage = storageOf({part("developer", DisplayGroup::developer, 30 * GB)});
    const std::vector<PlanItem> plan{planItem("xcode", StorageCategory::developer, 9 * GB)};
    StorageGroupPresentation::Inputs in;
    in.storage = &storage;
    in.planItems = &plan;
    const auto page = StorageGroupPresentation::make("developer", in);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->locations.empty()) << "no snapshot, no locations";
    EXPECT_EQ(page->cleanUpLine, "More options for these are in Clean Up");
}

} // namespace
} // namespace korvane::app::storage_group_presentation_test
