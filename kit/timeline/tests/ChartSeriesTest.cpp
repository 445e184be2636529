#include "timeline/ChartSeries.h"

#include "testing/HistoryBuilders.h"
#include "timeline/SystemDataBreakdown.h"
#include "timeline/TimelineEngine.h"

#include <gtest/gtest.h>

namespace korvane::chart_series_test {
namespace {

using namespace korvane::testing;

const TimelineEngine engine(std::vector<ClassificationRule>{});

std::vector<StorageSnapshot> daily(std::size_t count, double first)
{
    std::vector<StorageSnapshot> snapshots;
    for (std::size_t i = 0; i < count; ++i) {
        snapshots.push_back(snapshot(first + static_cast<double>(i) * 3600));
    }
    return snapshots;
}

// The hours after `first` at which the points lie.
std::vector<int> hoursOf(const std::vector<SeriesPoint>& points, double first)
{
    std::vector<int> hours;
    for (const SeriesPoint& point : points) {
        hours.push_back(static_cast<int>((point.date.secondsSince1970 - first) / 3600));
    }
    return hours;
}

std::vector<int> range(int from, int to, int step = 1)
{
    std::vector<int> values;
    for (int i = from; i <= to; i += step) {
        values.push_back(i);
    }
    return values;
}

TEST(ChartSeriesTest, samplingKeepsTheNewestPoint)
{
    std::vector<int> evens = range(0, 358, 2);
    evens.push_back(359);
    struct Case {
        const char* name;
        std::size_t count;
        std::int64_t maxPoints;
        std::vector<int> hours;
    };
    const Case cases[] = {
        {"360 snapshots, 180 points", 360, 180, evens},
        {"181 snapshots, 180 points", 181, 180, range(0, 180)},
        {"10 snapshots, 180 points", 10, 180, range(0, 9)},
        {"7 snapshots, 3 points: stride 7/3", 7, 3, {0, 2, 4, 6}},
        {"7 snapshots, 2 points: the newest appended", 7, 2, {0, 3, 6}},
        {"no points asked for: the newest alone", 5, 0, {4}},
        {"none", 0, 180, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto snapshots = daily(c.count, start);
        const auto points = series(engine, snapshots, TimeRange::all, at(start), c.maxPoints);
        EXPECT_EQ(hoursOf(points, start), c.hours);
        EXPECT_LE(points.size(),
                  static_cast<std::size_t>(std::max<std::int64_t>(c.maxPoints, 0)) + 1);
    }
}

TEST(ChartSeriesTest, theRangeStartsAtItsCutOff)
{
    const double now = start + 30 * day;
    // Newest first on purpose: the series sorts.
    const std::vector<StorageSnapshot> snapshots{snapshot(now), snapshot(now - 7 * day),
                                                 snapshot(now - 7 * day - 1),
                                                 snapshot(now - 40 * day)};
    EXPECT_EQ(series(engine, snapshots, TimeRange::week, at(now), 180).size(), 2u);
    EXPECT_EQ(series(engine, snapshots, TimeRange::month, at(now), 180).size(), 3u);
    EXPECT_EQ(series(engine, snapshots, TimeRange::all, at(now), 180).size(), 4u);
    EXPECT_TRUE(series(engine, snapshots, TimeRange::week, at(now + 30 * day), 180).empty());
    const auto points = series(engine, snapshots, TimeRange::all, at(now), 180);
    EXPECT_EQ(points.front().date, at(now - 40 * day));
    EXPECT_EQ(points.back().date, at(now));
}

TEST(ChartSeriesTest, groupsAndTheUnexplainedRemainder)
{
    StorageSnapshot value =
        snapshot(start, 20 * GB,
                 {measurement("dev", StorageCategory::developer, 4 * GB),
                  measurement("caches", StorageCategory::applicationCaches, 3 * GB),
                  measurement("other", StorageCategory::unclassified, 2 * GB)});
    SeriesPoint p = point(engine, value);
    EXPECT_EQ(p.usedBytes, 20 * GB);
    EXPECT_EQ(p.groupBytes.at(DisplayGroup::developer), 4 * GB);
    EXPECT_EQ(p.groupBytes.at(DisplayGroup::systemData), 3 * GB);
    // The unclassified group is the used space nothing explains, not the recipe's 2 GB.
    EXPECT_EQ(p.groupBytes.at(DisplayGroup::unclassified), 11 * GB);
    EXPECT_EQ(p.systemDataBytes, 3 * GB);
    EXPECT_FALSE(p.countsAllOfSystemData);

    // More available than total: nothing used, nothing unexplained.
    value.volume.availableBytes = value.volume.totalBytes + GB;
    p = point(engine, value);
    EXPECT_EQ(p.usedBytes, 0);
    EXPECT_EQ(p.groupBytes.at(DisplayGroup::unclassified), 0);
}

TEST(ChartSeriesTest, systemFactsMoveKnownSystemDataOutOfTheRemainder)
{
    struct Case {
        const char* name;
        std::int64_t spotlight;
        std::int64_t systemData;
        std::int64_t unclassified;
    };
    // 10 GB of caches measured, 5 GB of the used space unexplained. System
    // Data is what its breakdown shows, never cut to the remainder, even
    // where the groups then exceed the used space.
    const Case cases[] = {
        {"more known than the remainder holds", 20 * GB, 30 * GB, 0},
        {"exactly the remainder", 5 * GB, 15 * GB, 0},
        {"less known than the remainder", 2 * GB, 12 * GB, 3 * GB},
        {"nothing known beyond the recipes", 0, 10 * GB, 5 * GB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorageSnapshot value = snapshot(
            start, 15 * GB, {measurement("caches", StorageCategory::applicationCaches, 10 * GB)});
        value.system = SystemFacts{};
        value.system->spotlightBytes = c.spotlight;
        const SeriesPoint p = point(engine, value);
        EXPECT_EQ(p.systemDataBytes, c.systemData);
        EXPECT_EQ(p.groupBytes.at(DisplayGroup::systemData), c.systemData);
        EXPECT_EQ(p.groupBytes.at(DisplayGroup::unclassified), c.unclassified);
        EXPECT_EQ(p.systemDataBytes,
                  SystemDataBreakdown::parts(value, std::nullopt, engine).shownTotal());
        EXPECT_TRUE(p.countsAllOfSystemData);
    }
}

// App data measured once and then carried forward, while the Library's
// application-data root grows 1 GB a day: each point's System Data is what
// the breakdown of its snapshot shows over the history before it, as on
// every page, not the carried recipes alone.
TEST(ChartSeriesTest, systemDataIsTheFigureThePagesShowForEachSnapshot)
{
    const TimelineEngine withAppData(std::vector<ClassificationRule>{
        rule("appdata", StorageCategory::applicationData, {"~/Library/Application Support/Foo"})});
    std::vector<StorageSnapshot> snapshots;
    for (int i = 0; i < 4; ++i) {
        StorageSnapshot value =
            snapshot(start + i * day, 500 * GB,
                     {measurement("appdata", StorageCategory::applicationData, 10 * GB, i > 0)});
        value.folders = folders({{"Library/Application Support", (50 + i) * GB}});
        value.system = SystemFacts{};
        snapshots.push_back(value);
    }
    const auto points = series(withAppData, snapshots, TimeRange::all, at(start + 4 * day), 180);
    ASSERT_EQ(points.size(), 4u);
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        const SystemDataBreakdown shown =
            SystemDataBreakdown::make(snapshots[i], snapshots, withAppData);
        EXPECT_EQ(points[i].systemDataBytes, shown.shownTotal());
        EXPECT_EQ(points[i].systemDataBytes, (10 + static_cast<std::int64_t>(i)) * GB);
    }
}

TEST(ChartSeriesTest, placesNotCheckedAndPinnedFolders)
{
    TimelineEngine pinned = engine;
    pinned.pinnedFolders = {"Movies/Edits", "Documents/Work", "Missing"};
    StorageSnapshot value =
        snapshot(start, 100 * GB,
                 {measurement("skipped", StorageCategory::userFiles, 2 * GB, true),
                  measurement("skippedEmpty", StorageCategory::userFiles, 0, true),
                  measurement("carriedOnly", StorageCategory::userFiles, GB, true),
                  measurement("measured", StorageCategory::userFiles, GB)});
    value.coverage.skippedForAccess = {"skipped", "skippedEmpty", "measured"};
    value.folders = folders({{"Movies/Edits", 5 * GB}, {"Documents/Work", 3 * GB}, {"Music", GB}});
    value.folders->unreadable = {"Documents"};
    const SeriesPoint p = point(pinned, value);
    EXPECT_EQ(p.notCheckedCount, 1);
    EXPECT_EQ(p.notCheckedBytes, 2 * GB);
    EXPECT_EQ(p.folderBytes, (std::map<std::string, std::int64_t>{{"Movies/Edits", 5 * GB}}));
    EXPECT_TRUE(point(engine, value).folderBytes.empty());
}

} // namespace
} // namespace korvane::chart_series_test
