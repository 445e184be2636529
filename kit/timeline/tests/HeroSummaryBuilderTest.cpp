#include "timeline/HeroSummaryBuilder.h"

#include "testing/HistoryBuilders.h"
#include "timeline/EventList.h"
#include "timeline/TimelineEngine.h"

#include <gtest/gtest.h>
#include <random>

namespace korvane::hero_summary_builder_test {
namespace {

using namespace korvane::testing;
using State = HeroSummary::State;

// A Thursday; the base snapshot lies 8 days earlier, so the period is "this week".
constexpr double now = start + 30 * day;
constexpr double base = now - 8 * day;

ClassificationRule recipe(std::string id, StorageCategory category, std::string title,
                          AttributionKind attribution = AttributionKind::identified)
{
    ClassificationRule value = rule(std::move(id), category);
    value.title = std::move(title);
    value.owner.kind = StorageOwner::Kind::system;
    value.attribution = attribution;
    return value;
}

const TimelineEngine engine(std::vector<ClassificationRule>{
    recipe("dev", StorageCategory::developer, "Build products"),
    recipe("dev2", StorageCategory::developer, "Package caches", AttributionKind::inferred),
    recipe("vm", StorageCategory::containersAndVMs, "Virtual machines"),
    recipe("docs", StorageCategory::userFiles, "Documents"),
    recipe("caches", StorageCategory::applicationCaches, "App caches"),
});

StorageSnapshot scan(double seconds, std::int64_t used,
                     std::initializer_list<RuleMeasurement> sizes,
                     std::optional<FolderSizes> folderSizes = std::nullopt)
{
    StorageSnapshot value = snapshot(seconds, used, sizes);
    value.folders = std::move(folderSizes);
    return value;
}

RuleMeasurement sized(std::string id, StorageCategory category, std::int64_t bytes)
{
    return measurement(std::move(id), category, bytes);
}

std::vector<std::pair<std::string, std::string>> rowsOf(const HeroSummary& summary)
{
    std::vector<std::pair<std::string, std::string>> rows;
    for (const HeroRow& row : summary.rows) {
        rows.emplace_back(row.title, row.shown);
    }
    return rows;
}

using Rows = std::vector<std::pair<std::string, std::string>>;

TEST(HeroSummaryBuilderTest, noHistoryAndBaseline)
{
    EXPECT_EQ(heroSummary(engine, {}, at(now)), HeroSummary::empty());
    const std::vector<StorageSnapshot> one{scan(now - day, 100 * GB, {})};
    const HeroSummary summary = heroSummary(engine, one, at(now));
    EXPECT_EQ(summary.state, State::baselineOnly);
    EXPECT_EQ(summary.headline, "Baseline recorded");
    EXPECT_EQ(summary.periodStart, at(now - day));
    EXPECT_EQ(summary.subject, "");
    EXPECT_TRUE(summary.rows.empty());
}

TEST(HeroSummaryBuilderTest, noSignificantChange)
{
    const std::vector<StorageSnapshot> snapshots{
        scan(base, 100 * GB, {sized("dev", StorageCategory::developer, 10 * GB)}),
        scan(now - day, 100'500 * MB, {sized("dev", StorageCategory::developer, 10'200 * MB)}),
    };
    const HeroSummary summary = heroSummary(engine, snapshots, at(now));
    EXPECT_EQ(summary.state, State::noSignificantChange);
    EXPECT_EQ(summary.headline, "No significant storage changes this week");
    EXPECT_EQ(summary.subject, "Storage use");
    EXPECT_EQ(summary.deltaBytes, 500 * MB);
    EXPECT_EQ(summary.usedDelta, 500 * MB);
    EXPECT_EQ(summary.unattributedBytes, 300 * MB);
    EXPECT_EQ(summary.otherBytes, 0);
    EXPECT_TRUE(summary.contributors.empty());
    EXPECT_TRUE(summary.rows.empty());
    EXPECT_EQ(summary.periodStart, at(base));
    EXPECT_EQ(summary.periodDescription, "this week");
    EXPECT_EQ(summary.comparedWith, "a week ago");
    EXPECT_EQ(summary.comparedWithSentence, "Compared with a week ago.");
    EXPECT_EQ(summary.smallChangeSentence,
              "Storage use changed by less than 1 GB compared with a week ago.");
}

TEST(HeroSummaryBuilderTest, aFolderCandidateMakesASmallTotalSignificant)
{
    const std::vector<StorageSnapshot> snapshots{
        scan(base, 100 * GB, {}, folders({{"Movies", 10 * GB}, {"Music", 5 * GB}})),
        scan(now - day, 100'200 * MB, {},
             folders({{"Movies", 11'500 * MB}, {"Music", 3'700 * MB}})),
    };
    const HeroSummary summary = heroSummary(engine, snapshots, at(now));
    EXPECT_EQ(summary.state, State::change);
    EXPECT_EQ(summary.headline, "Storage use grew by 0.2 GB this week");
    EXPECT_EQ(rowsOf(summary), (Rows{{"Movies", "+1.5 GB"}, {"Music", "\u22121.3 GB"}}));
}

TEST(HeroSummaryBuilderTest, contributorsFollowTheSignOfTheChange)
{
    const std::vector<StorageSnapshot> snapshots{
        scan(base, 100 * GB,
             {sized("dev", StorageCategory::developer, 10 * GB),
              sized("dev2", StorageCategory::developer, 10 * GB),
              sized("vm", StorageCategory::containersAndVMs, 10 * GB),
              sized("docs", StorageCategory::userFiles, 10 * GB),
              sized("unknown", StorageCategory::userFiles, 10 * GB)}),
        scan(now - day, 97 * GB,
             {sized("dev", StorageCategory::developer, 9 * GB),
              sized("dev2", StorageCategory::developer, 8 * GB),
              sized("vm", StorageCategory::containersAndVMs, 9 * GB),
              sized("docs", StorageCategory::userFiles, 10'500 * MB),
              sized("unknown", StorageCategory::userFiles, 9 * GB)}),
    };
    const HeroSummary summary = heroSummary(engine, snapshots, at(now));
    EXPECT_EQ(summary.state, State::change);
    EXPECT_EQ(summary.headline, "Storage use fell by 3 GB this week");
    ASSERT_EQ(summary.contributors.size(), 3u);
    // dev2 -2 GB, then the three of -1 GB by id: dev, unknown (vm is fourth).
    EXPECT_EQ(summary.contributors[0],
              (HeroContributor{"dev2", "Package caches", -2 * GB, AttributionKind::inferred}));
    EXPECT_EQ(summary.contributors[1].ruleID, "dev");
    EXPECT_EQ(summary.contributors[2],
              (HeroContributor{"unknown", "Owner of unknown", -GB, AttributionKind::inferred}));
    // vm -1 GB and docs +0.5 GB are the others.
    EXPECT_EQ(summary.otherBytes, -500 * MB);
    EXPECT_EQ(summary.unattributedBytes, 1'500 * MB);
    // Developer data: dev and dev2, as the map's Developer block; the VM's
    // -1 GB is the Containers & VMs block's row. Personal files: docs +0.5 GB
    // and unknown -1 GB. The remainder (+1.5 GB) is not below every row, so
    // it is "Other changes".
    EXPECT_EQ(rowsOf(summary), (Rows{{"Developer data", "\u22123 GB"},
                                     {"Containers & VMs", "\u22121 GB"},
                                     {"Personal files", "\u22120.5 GB"},
                                     {"Other changes", "+1.5 GB"}}));
}

TEST(HeroSummaryBuilderTest, groupRowsFromOneHundredMegabytes)
{
    for (const std::int64_t change : {100 * MB, 100 * MB - 1}) {
        SCOPED_TRACE(change);
        const std::vector<StorageSnapshot> snapshots{
            scan(base, 100 * GB,
                 {sized("dev", StorageCategory::developer, 10 * GB),
                  sized("docs", StorageCategory::userFiles, 10 * GB)}),
            scan(now - day, 102 * GB,
                 {sized("dev", StorageCategory::developer, 12 * GB - change),
                  sized("docs", StorageCategory::userFiles, 10 * GB + change)}),
        };
        const bool isRow = change >= 100 * MB;
        const Rows expected =
            isRow ? Rows{{"Developer data", "+1.9 GB"}, {"Personal files", "+0.1 GB"}}
                  : Rows{{"Developer data", "+1.9 GB"}, {"Other smaller changes", "+0.1 GB"}};
        EXPECT_EQ(rowsOf(heroSummary(engine, snapshots, at(now))), expected);
    }
}

// The developer data row is the storage map's Developer block: what
// containers and virtual machines changed is a row of its own, as the map's
// Containers & VMs block, or part of the rest below 100 MB.
TEST(HeroSummaryBuilderTest, theDeveloperRowLeavesContainersAndVirtualMachinesToTheirOwnRow)
{
    struct Case {
        const char* name;
        std::int64_t vmChange;
        Rows expected;
    };
    const Case cases[] = {
        {"a row of its own", 300 * MB,
         {{"Developer data", "+10.1 GB"}, {"Containers & VMs", "+0.3 GB"}}},
        {"too small for a row", 60 * MB,
         {{"Developer data", "+10.1 GB"}, {"Other smaller changes", "+0.1 GB"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<StorageSnapshot> snapshots{
            scan(base, 100 * GB,
                 {sized("dev", StorageCategory::developer, 10 * GB),
                  sized("vm", StorageCategory::containersAndVMs, 20 * GB)}),
            scan(now - day, 100 * GB + 10'100 * MB + c.vmChange,
                 {sized("dev", StorageCategory::developer, 20'100 * MB),
                  sized("vm", StorageCategory::containersAndVMs, 20 * GB + c.vmChange)}),
        };
        EXPECT_EQ(rowsOf(heroSummary(engine, snapshots, at(now))), c.expected);
    }
}

TEST(HeroSummaryBuilderTest, remainderRows)
{
    struct Case {
        const char* name;
        std::int64_t used;
        std::int64_t dev;
        Rows rows;
    };
    // The developer recipe starts at 10 GB and the disk at 100 GB used.
    const Case cases[] = {
        {"smaller than every row",
         105 * GB,
         14 * GB,
         {{"Developer data", "+4 GB"}, {"Other smaller changes", "+1 GB"}}},
        {"as large as a row",
         108 * GB,
         14 * GB,
         {{"Developer data", "+4 GB"}, {"Other changes", "+4 GB"}}},
        {"rounding to zero", 104'020 * MB, 14 * GB, {{"Developer data", "+4 GB"}}},
        {"no rows at all", 105 * GB, 10 * GB, {{"Other changes", "+5 GB"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<StorageSnapshot> snapshots{
            scan(base, 100 * GB, {sized("dev", StorageCategory::developer, 10 * GB)}),
            scan(now - day, c.used, {sized("dev", StorageCategory::developer, c.dev)}),
        };
        EXPECT_EQ(rowsOf(heroSummary(engine, snapshots, at(now))), c.rows);
    }
}

TEST(HeroSummaryBuilderTest, aRowRoundingToZeroGivesItsBytesToTheRemainder)
{
    // 500 GB in whole gigabytes: the 0.3 GB of personal files cannot show.
    const std::vector<StorageSnapshot> snapshots{
        scan(base, 100 * GB,
             {sized("dev", StorageCategory::developer, 10 * GB),
              sized("docs", StorageCategory::userFiles, GB)}),
        scan(now - day, 600 * GB,
             {sized("dev", StorageCategory::developer, 509'700 * MB),
              sized("docs", StorageCategory::userFiles, 1'300 * MB)}),
    };
    const HeroSummary summary = heroSummary(engine, snapshots, at(now));
    EXPECT_EQ(summary.headline, "Storage use grew by 500 GB this week");
    EXPECT_EQ(rowsOf(summary), (Rows{{"Developer data", "+500 GB"}}));
    EXPECT_EQ(summary.rows[0].bytes, 499'700 * MB);
}

TEST(HeroSummaryBuilderTest, significantRowsAroundATotalThatRoundsToZero)
{
    const std::vector<StorageSnapshot> snapshots{
        scan(base, 100 * GB,
             {sized("dev", StorageCategory::developer, 10 * GB),
              sized("docs", StorageCategory::userFiles, 10 * GB)}),
        scan(now - day, 100 * GB,
             {sized("dev", StorageCategory::developer, 12 * GB),
              sized("docs", StorageCategory::userFiles, 8 * GB)}),
    };
    const HeroSummary summary = heroSummary(engine, snapshots, at(now));
    EXPECT_EQ(summary.state, State::change);
    EXPECT_EQ(summary.headline, "Storage use stayed about the same this week");
    EXPECT_EQ(rowsOf(summary),
              (Rows{{"Developer data", "+2 GB"}, {"Personal files", "\u22122 GB"}}));
}

TEST(HeroSummaryBuilderTest, systemDataShowsItsOwnChange)
{
    // The caches recipe grew 2 GB; the Spotlight index 3 GB more.
    StorageSnapshot older =
        scan(base, 100 * GB, {sized("caches", StorageCategory::applicationCaches, 10 * GB)});
    older.system = SystemFacts{};
    older.system->spotlightBytes = 2 * GB;
    StorageSnapshot newer =
        scan(now - day, 105 * GB, {sized("caches", StorageCategory::applicationCaches, 12 * GB)});
    newer.system = SystemFacts{};
    newer.system->spotlightBytes = 5 * GB;
    const std::vector<StorageSnapshot> snapshots{older, newer};
    EXPECT_EQ(rowsOf(heroSummary(engine, snapshots, at(now))), (Rows{{"System Data", "+5 GB"}}));
}

// The signed amount and unit of a shown size: "+1.5 GB" gives (1.5, "GB").
std::pair<double, std::string> amountOf(const std::string& text)
{
    std::string rest = text;
    double sign = 1;
    if (rest.starts_with("+")) {
        rest.erase(0, 1);
    } else if (rest.starts_with("\u2212")) {
        rest.erase(0, std::string_view("\u2212").size());
        sign = -1;
    }
    const auto blank = rest.find(' ');
    return {sign * std::stod(rest.substr(0, blank)), rest.substr(blank + 1)};
}

TEST(HeroSummaryBuilderTest, shownRowsAddUpToTheShownTotal)
{
    std::mt19937_64 random(7);
    std::uniform_int_distribution<std::int64_t> change(-40 * GB, 40 * GB);
    std::uniform_int_distribution<std::int64_t> small(-300 * MB, 300 * MB);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const std::int64_t dev = change(random);
        const std::int64_t docs = round % 2 == 0 ? small(random) : change(random);
        const std::int64_t caches = small(random);
        const std::int64_t other = change(random);
        const std::vector<StorageSnapshot> snapshots{
            scan(base, 200 * GB,
                 {sized("dev", StorageCategory::developer, 50 * GB),
                  sized("docs", StorageCategory::userFiles, 50 * GB),
                  sized("caches", StorageCategory::applicationCaches, 50 * GB)}),
            scan(now - day, 200 * GB + dev + docs + caches + other,
                 {sized("dev", StorageCategory::developer, 50 * GB + dev),
                  sized("docs", StorageCategory::userFiles, 50 * GB + docs),
                  sized("caches", StorageCategory::applicationCaches, 50 * GB + caches)}),
        };
        const HeroSummary summary = heroSummary(engine, snapshots, at(now));
        if (summary.state != State::change || summary.rows.empty()) {
            continue;
        }
        double sum = 0;
        const std::string unit = amountOf(summary.rows.front().shown).second;
        for (const HeroRow& row : summary.rows) {
            const auto [amount, rowUnit] = amountOf(row.shown);
            EXPECT_EQ(rowUnit, unit) << row.shown;
            EXPECT_NE(amount, 0) << row.title;
            sum += amount;
        }
        const std::string& headline = summary.headline;
        if (headline.starts_with("Storage use stayed about the same")) {
            EXPECT_NEAR(sum, 0, 1e-9);
            continue;
        }
        const bool grew = headline.starts_with("Storage use grew by ");
        const std::string size = headline.substr(std::string_view("Storage use grew by ").size());
        const auto [total, totalUnit] = amountOf(size.substr(0, size.find(" this week")));
        EXPECT_EQ(totalUnit, unit) << headline;
        EXPECT_NEAR(sum, grew ? total : -total, 1e-9) << headline;
    }
}

TEST(HeroSummaryBuilderTest, allSnapshotsWithinTheWeek)
{
    const std::vector<StorageSnapshot> snapshots{
        scan(now - 3 * day, 100 * GB, {}),
        scan(now - day, 103 * GB, {}),
    };
    const HeroSummary summary = heroSummary(engine, snapshots, at(now), TextLocale{"en_US", "UTC"});
    EXPECT_EQ(summary.periodStart, at(now - 3 * day));
    EXPECT_EQ(summary.headline, "Storage use grew by 3 GB since Monday");
}

// What Changed gives one figure for a period: the headline leaves out the
// growth that a place measured for the first time takes up, as the change
// elsewhere does, so two scans of one day whose only change nothing explains
// read the same size in the headline and in that change.
TEST(HeroSummaryBuilderTest, theHeadlineAndTheChangeElsewhereGiveOneFigure)
{
    const double morning = now - 6 * 3600;
    struct Case {
        const char* name;
        std::int64_t usedAfter;
        std::int64_t newPlace; // bytes of a place the later scan measured first
        std::optional<std::string> headline;
        std::optional<std::int64_t> elsewhere; // the unattributed event's change
    };
    const Case cases[] = {
        {"grew, a place seen for the first time", 212'500 * MB, 1'400 * MB,
         "Storage use grew by 11.1 GB today", 11'100 * MB},
        {"grew, no new place", 212'500 * MB, 0, "Storage use grew by 12.5 GB today", 12'500 * MB},
        {"grew by the new place only", 201'400 * MB, 1'400 * MB, std::nullopt, std::nullopt},
        {"shrank: the new place takes up nothing", 195'000 * MB, 1'400 * MB,
         "Storage use fell by 5 GB today", -5'000 * MB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorageSnapshot older = scan(morning, 200 * GB, {sized("docs", StorageCategory::userFiles, GB)});
        StorageSnapshot newer = scan(now - 3600, c.usedAfter,
                                     {sized("docs", StorageCategory::userFiles, GB)});
        if (c.newPlace > 0)
            newer.measurements["dev"] = sized("dev", StorageCategory::developer, c.newPlace);
        older.id = 1;
        newer.id = 2;
        const std::vector<StorageSnapshot> snapshots{older, newer};
        const HeroSummary summary = heroSummary(engine, snapshots, at(now));
        EXPECT_EQ(summary.state == State::change ? std::optional(summary.headline) : std::nullopt,
                  c.headline);
        std::optional<std::int64_t> elsewhere;
        EventSources sources;
        sources.snapshots = snapshots;
        for (const StorageEvent& event : events(engine, sources, at(now)))
            if (event.kind == StorageEvent::Kind::unattributed)
                elsewhere = event.deltaBytes;
        EXPECT_EQ(elsewhere, c.elsewhere);
        if (elsewhere) {
            EXPECT_EQ(summary.deltaBytes, *elsewhere) << "one figure for the period";
        }
    }
}

} // namespace
} // namespace korvane::hero_summary_builder_test
