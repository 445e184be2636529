#include "timeline/CoverageEvents.h"

#include "testing/HistoryBuilders.h"
#include "timeline/TimelineEngine.h"

#include <gtest/gtest.h>

namespace korvane::coverage_events_test {
namespace {

using namespace korvane::testing;
using Sizes = std::map<std::string, std::int64_t>;

ClassificationRule place(std::string id, std::string title, AccessTier access)
{
    ClassificationRule value = rule(std::move(id), StorageCategory::userFiles);
    value.title = std::move(title);
    value.owner.kind = StorageOwner::Kind::system;
    value.access = access;
    return value;
}

const TimelineEngine engine(std::vector<ClassificationRule>{
    place("downloads", "Downloads", AccessTier::downloads),
    place("mail", "Mail", AccessTier::fullDiskAccess),
    place("a", "Alpha", AccessTier::standard),
    place("b", "Beta", AccessTier::standard),
    place("c", "Gamma", AccessTier::standard),
});

StorageSnapshot scan(double seconds, std::set<AccessTier> tiers,
                     std::initializer_list<RuleMeasurement> measurements = {},
                     std::vector<std::string> skipped = {})
{
    StorageSnapshot value = snapshot(seconds, 500 * GB, measurements);
    value.coverage.enabledTiers = std::move(tiers);
    value.coverage.skippedForAccess = std::move(skipped);
    return value;
}

RuleMeasurement sized(std::string id, std::int64_t bytes, bool carried = false)
{
    return measurement(std::move(id), StorageCategory::userFiles, bytes, carried);
}

TEST(CoverageEventsTest, coverageChangesAtTheirIndices)
{
    const std::set<AccessTier> tiers{AccessTier::standard};
    const std::vector<StorageSnapshot> snapshots{
        // 0: "early" is skipped with a size from the start: lost, never reported as not checked.
        scan(start, tiers, {sized("x", 3 * GB), sized("early", GB, true), sized("never", 0)},
             {"early", "never"}),
        scan(start + 1 * day, tiers, {sized("x", 4 * GB), sized("early", GB, true)}, {"early"}),
        // 2: x is skipped; its size at 1 is what it last had.
        scan(start + 2 * day, tiers, {sized("x", 4 * GB, true)}, {"x"}),
        scan(start + 3 * day, tiers, {sized("x", 4 * GB, true)}, {"x"}),
        // 4: x neither skipped nor measured: still lost. early is measured again.
        scan(start + 4 * day, tiers, {sized("early", 2 * GB)}),
        scan(start + 5 * day, tiers, {sized("x", 6 * GB)}),
    };
    const auto changes = coverageChanges(snapshots);
    const std::map<std::size_t, CoverageChange> expected{
        {2, {Sizes{{"x", 4 * GB}}, {}}},
        {4, {{}, Sizes{{"early", 2 * GB}}}},
        {5, {{}, Sizes{{"x", 6 * GB}}}},
    };
    EXPECT_EQ(changes, expected);
}

TEST(CoverageEventsTest, notCheckedCausesAndDetails)
{
    const std::set<AccessTier> all{AccessTier::standard, AccessTier::downloads, AccessTier::appData,
                                   AccessTier::fullDiskAccess};
    const std::set<AccessTier> noFullDisk{AccessTier::standard, AccessTier::downloads};
    const std::set<AccessTier> standard{AccessTier::standard};
    const std::string keeps = " Korvane keeps that size until it can check again, so this isn't "
                              "counted as growth or cleanup.";
    struct Case {
        const char* name;
        std::set<AccessTier> before;
        std::set<AccessTier> after;
        Sizes notChecked;
        std::optional<std::string> cause;
        std::string detail;
    };
    const Case cases[] = {
        {"one place, no permission change",
         standard,
         standard,
         {{"a", 2 * GB}},
         std::nullopt,
         "The system didn't let Korvane read it. Alpha measured 2 GB last time." + keeps},
        {"two places",
         standard,
         standard,
         {{"a", 2 * GB}, {"b", 3 * GB}},
         std::nullopt,
         "The system didn't let Korvane read them. Beta and Alpha measured 5 GB last time." +
             keeps},
        {"Full Disk Access off, though only Downloads is needed",
         all,
         noFullDisk,
         {{"downloads", GB}},
         "Korvane can no longer read some folders.",
         "Downloads measured 1 GB last time." + keeps},
        {"Downloads access off",
         noFullDisk,
         standard,
         {{"downloads", GB}},
         "Access to your Downloads folder is off.",
         "Downloads measured 1 GB last time." + keeps},
        {"Downloads access never on",
         standard,
         standard,
         {{"downloads", GB}},
         std::nullopt,
         "The system didn't let Korvane read it. Downloads measured 1 GB last time." + keeps},
        {"four places",
         standard,
         standard,
         {{"a", GB}, {"b", GB}, {"c", GB}, {"mail", GB}},
         std::nullopt,
         "The system didn't let Korvane read them. Together they measured 4 GB last time." + keeps},
        {"three equal places by id",
         standard,
         standard,
         {{"c", GB}, {"a", GB}, {"b", GB}},
         std::nullopt,
         "The system didn't let Korvane read them. Alpha, Beta and Gamma measured 3 GB last time." +
             keeps},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StorageSnapshot older = scan(start, c.before);
        const StorageSnapshot newer = scan(start + day, c.after);
        const StorageEvent event = notCheckedEvent(engine, c.notChecked, older, newer);
        EXPECT_EQ(event.cause, c.cause);
        EXPECT_EQ(event.causeLabel, c.cause ? std::optional<std::string>("Cause") : std::nullopt);
        EXPECT_EQ(event.detail, c.detail);
        EXPECT_EQ(event.kind, StorageEvent::Kind::coverageLost);
        EXPECT_EQ(event.id, "not-checked-1700086400");
    }
}

TEST(CoverageEventsTest, titlesCountThePlaces)
{
    const StorageSnapshot older = scan(start, {});
    const StorageSnapshot newer = scan(start + day, {});
    EXPECT_EQ(notCheckedEvent(engine, {{"a", GB}}, older, newer).title,
              "Korvane couldn't check 1 location this time");
    EXPECT_EQ(notCheckedEvent(engine, {{"a", GB}, {"b", GB}}, older, newer).title,
              "Korvane couldn't check 2 locations this time");
    const StorageEvent again = checkedAgainEvent(engine, {{"b", 2 * GB}, {"a", GB}}, newer);
    EXPECT_EQ(again.title, "Korvane can check 2 locations again");
    EXPECT_EQ(again.id, "checked-again-1700086400");
    EXPECT_EQ(again.kind, StorageEvent::Kind::coverageChanged);
    EXPECT_EQ(again.ruleIDs, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(again.detail, "Beta and Alpha measured 3 GB this time. Any change while Korvane "
                            "couldn't check them isn't counted as growth or cleanup.");
    EXPECT_EQ(checkedAgainDetail(engine, {{"a", GB}, {"b", GB}, {"c", GB}, {"mail", GB}}, newer),
              "Together they measured 4 GB this time. Any change while Korvane couldn't check "
              "them isn't counted as growth or cleanup.");
    EXPECT_EQ(checkedAgainDetail(engine, {{"a", GB}}, newer),
              "Alpha measured 1 GB this time. Any change while Korvane couldn't check it isn't "
              "counted as growth or cleanup.");
}

TEST(CoverageEventsTest, newlyMeasuredFromTheGroupThreshold)
{
    const StorageSnapshot newer = scan(start + day, {});
    EXPECT_FALSE(newlyMeasuredEvent(engine, {{"a", 600 * MB}, {"b", 400 * MB - 1}}, {}, newer));
    const auto event = newlyMeasuredEvent(engine, {{"a", 600 * MB}, {"b", 400 * MB}}, {}, newer);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->id, "coverage-1700086400");
    EXPECT_EQ(event->title, "Korvane can now measure 2 more locations");
    EXPECT_EQ(event->detail,
              "1 GB is newly measured. It existed before, so it isn't counted as growth.");
    EXPECT_EQ(event->ruleIDs, (std::vector<std::string>{"a", "b"}));
    // A place checked again is not newly measured as well.
    EXPECT_FALSE(
        newlyMeasuredEvent(engine, {{"a", 600 * MB}, {"b", 400 * MB}}, {{"b", 400 * MB}}, newer));
}

TEST(CoverageEventsTest, theBaselineSentence)
{
    EXPECT_EQ(coverageSentence(142, ScanCoverage::Level::full),
              "Korvane measured 142 locations with full coverage.");
    EXPECT_EQ(coverageSentence(2, ScanCoverage::Level::extended),
              "Korvane measured 2 locations with extended coverage.");
    EXPECT_EQ(coverageSentence(1, ScanCoverage::Level::limited),
              "Korvane measured 1 location with limited coverage.");
}

} // namespace
} // namespace korvane::coverage_events_test
