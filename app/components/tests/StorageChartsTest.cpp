#include "components/StorageCharts.h"

#include <gtest/gtest.h>
#include <limits>
#include <tuple>

namespace korvane::app::storage_charts_test {
namespace {

StoragePart part(std::string id, std::int64_t bytes,
                 std::optional<DisplayGroup> group = std::nullopt, std::int64_t cleanable = 0)
{
    StoragePart p;
    p.id = id;
    p.title = id;
    p.group = group;
    p.bytes = bytes;
    p.shown = std::to_string(bytes) + " B";
    p.cleanableBytes = cleanable;
    return p;
}

StorageRecord record(std::vector<StoragePart> parts, std::int64_t scale, std::int64_t free = 0)
{
    StorageRecord r;
    r.parts = std::move(parts);
    r.scaleBytes = scale;
    r.freeBytes = free;
    r.usedShown = "60 GB";
    r.totalShown = "100 GB";
    r.freeShown = "40 GB";
    return r;
}

std::vector<double> widths(const std::vector<StorageSegment>& segments)
{
    std::vector<double> out;
    for (const auto& s : segments)
        out.push_back(s.width);
    return out;
}

TEST(StorageBarSegmentsTest, tinyPartsBorrowFromLargeOnesOnlyWhenTheyCanAffordIt)
{
    struct Case {
        std::vector<std::int64_t> bytes;
        double width;
        std::int64_t scale;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {{990, 5, 5}, 300, 1000, {290, 5, 5}},
        {{4, 4, 10}, 100, 100, {5, 5, 8}}, // shortfall 2, large 10 > 4
        {{1, 6}, 100, 100, {1, 6}},        // shortfall 4, large 6 < 8: raw widths stand
        {{5, 50, 1}, 100, 100, {5 - 20.0 / 55, 50 - 200.0 / 55, 5}}, // exactly 5 counts as large
    };
    for (const Case& c : cases) {
        std::vector<StoragePart> parts;
        for (std::size_t i = 0; i < c.bytes.size(); ++i)
            parts.push_back(part("p" + std::to_string(i), c.bytes[i]));
        const auto segments = storageBarSegments(record(parts, c.scale), c.width);
        const auto got = widths(segments);
        ASSERT_EQ(got.size(), c.expected.size());
        double x = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i], c.expected[i], 1e-9) << "part " << i;
            EXPECT_NEAR(segments[i].x, x, 1e-9);
            x += got[i];
        }
    }
}

TEST(StorageBarSegmentsTest, noScaleOrNoWidthGivesNoSegments)
{
    EXPECT_TRUE(storageBarSegments(record({part("a", 10)}, 0, 5), 300).empty());
    EXPECT_TRUE(storageBarSegments(record({part("a", 10)}, 100, 5), 0).empty());
    const auto empty = record({part("a", 10)}, 0, 5);
    EXPECT_EQ(freeLabelPlacement(empty, {}, 300), FreeLabelPlacement::insideBar);
}

TEST(StorageBarSegmentsTest, freeLabelGoesInsideFromFortyFourPixels)
{
    // 1000 px for 1000 bytes: a part of 956 leaves 44 px free, 956.1 leaves 43.9.
    const auto at44 = record({part("a", 9560)}, 10000, 1);
    EXPECT_EQ(freeLabelPlacement(at44, storageBarSegments(at44, 1000), 1000),
              FreeLabelPlacement::insideBar);
    const auto at439 = record({part("a", 9561)}, 10000, 1);
    EXPECT_EQ(freeLabelPlacement(at439, storageBarSegments(at439, 1000), 1000),
              FreeLabelPlacement::underBar);
    const auto noFree = record({part("a", 9561)}, 10000, 0);
    EXPECT_EQ(freeLabelPlacement(noFree, storageBarSegments(noFree, 1000), 1000),
              FreeLabelPlacement::none);
}

TEST(StorageBarSegmentsTest, hatchCoversTheCleanableShareOnly)
{
    StorageSegment s{part("a", 100, DisplayGroup::developer, 25), 0, 102};
    EXPECT_DOUBLE_EQ(segmentDrawnWidth(s), 100);
    EXPECT_DOUBLE_EQ(segmentHatchWidth(s), 25);
    s.part.cleanableBytes = 500;
    EXPECT_DOUBLE_EQ(segmentHatchWidth(s), 100);
    s.part.bytes = 0;
    EXPECT_DOUBLE_EQ(segmentHatchWidth(s), 0);
    EXPECT_DOUBLE_EQ(segmentDrawnWidth({part("b", 1), 0, 0.5}), 1);
}

TEST(StorageBarSegmentsTest, hitTestCountsGapsAndClearsOverFreeSpace)
{
    const auto r = record({part("a", 50), part("b", 30)}, 100, 20);
    const auto segments = storageBarSegments(r, 100);
    EXPECT_EQ(segmentAt(segments, 0), "a");
    EXPECT_EQ(segmentAt(segments, 49.5), "a"); // inside a's 2-px gap
    EXPECT_EQ(segmentAt(segments, 50), "b");
    EXPECT_EQ(segmentAt(segments, 85), std::nullopt);
}

TEST(StoragePartColorTest, shadesEverySecondGroupedPartFromTheLast)
{
    const auto r =
        record({part("A", 1, DisplayGroup::developer), part("U", 1),
                part("B", 1, DisplayGroup::personal), part("C", 1, DisplayGroup::systemData)},
               10);
    const auto a = Appearance::light;
    EXPECT_FALSE(isShadedStoragePart(r.parts[0], r));
    EXPECT_TRUE(isShadedStoragePart(r.parts[2], r));
    EXPECT_FALSE(isShadedStoragePart(r.parts[3], r));
    EXPECT_EQ(storagePartColor(r.parts[0], r, a), color(DisplayGroup::developer, a));
    EXPECT_EQ(storagePartColor(r.parts[1], r, a), ungroupedPartColor(a));
    EXPECT_EQ(storagePartColor(r.parts[2], r, a),
              shadedChartColor(color(DisplayGroup::personal, a), a));
    EXPECT_EQ(storageStripeColor(r.parts[2], a), color(DisplayGroup::personal, a));
}

TEST(StoragePartColorTest, shadingBlendsTowardWhiteOrBlack)
{
    const QColor mid = QColor::fromRgbF(0.5, 0.5, 0.5);
    EXPECT_NEAR(shadedChartColor(mid, Appearance::light).redF(), 0.5 + 0.5 * 0.48, 1e-3);
    EXPECT_NEAR(shadedChartColor(mid, Appearance::dark).redF(), 0.5 * 0.6, 1e-3);
}

TEST(HatchTest, strokesStartLeftOfTheRectangleAndStepBySpacing)
{
    const auto strokes = hatchStrokes(0, 0, 10, 8, 4.5);
    ASSERT_FALSE(strokes.empty());
    EXPECT_EQ(strokes.front(), (HatchStroke{-8, 8, 0, 0}));
    EXPECT_LT(strokes.back().x1, 10);
    EXPECT_EQ(strokes.size(), 4u); // -8, -3.5, 1, 5.5
    EXPECT_TRUE(hatchStrokes(0, 0, 10, 8, 0).empty());
}

TEST(StorageLegendTest, cutsPartsIntoColumnsInOrder)
{
    std::vector<StoragePart> five, six, four;
    for (int i = 0; i < 6; ++i) {
        if (i < 5)
            five.push_back(part(std::to_string(i), 1));
        if (i < 4)
            four.push_back(part(std::to_string(i), 1));
        six.push_back(part(std::to_string(i), 1));
    }
    const auto sizes = [](const auto& columns) {
        std::vector<std::size_t> out;
        for (const auto& c : columns)
            out.push_back(c.size());
        return out;
    };
    EXPECT_EQ(sizes(legendColumns(five, 3)), (std::vector<std::size_t>{2, 2, 1}));
    EXPECT_EQ(sizes(legendColumns(six, 2)), (std::vector<std::size_t>{3, 3}));
    EXPECT_EQ(sizes(legendColumns(four, 3)), (std::vector<std::size_t>{2, 2}));
    EXPECT_TRUE(legendColumns({}, 3).empty());
    EXPECT_EQ(legendColumns(five, 3)[1][0].id, "2");
}

TEST(StorageLegendTest, picksTheWidestLayoutThatFits)
{
    std::vector<StoragePart> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(part(std::to_string(i), 1));
    EXPECT_EQ(legendColumnCount(five, 918, 1.0), 3);
    EXPECT_EQ(legendColumnCount(five, 917, 1.0), 2);
    EXPECT_EQ(legendColumnCount(five, 604, 1.0), 2);
    EXPECT_EQ(legendColumnCount(five, 603, 1.0), 1);
    EXPECT_EQ(legendColumnCount(five, 918, 1.15), 2); // 334-px columns
    EXPECT_EQ(legendColumnCount(five, 691, 1.15), 1);
}

TEST(StorageRingTest, everyPartGetsAMinimumAndTheCircleNeverOverflows)
{
    const auto tiny = storageRingArcs(record({part("a", 1), part("b", 1)}, 1'000'000'000));
    ASSERT_EQ(tiny.size(), 2u);
    EXPECT_DOUBLE_EQ(tiny[0].end - tiny[0].start, 0.006);
    EXPECT_DOUBLE_EQ(tiny[1].start, 0.006);
    const auto trim = storageArcTrim(tiny[0], 1);
    EXPECT_NEAR(trim.to - trim.from, 0.002, 1e-12);

    const auto over = storageRingArcs(record({part("a", 60), part("b", 60)}, 100));
    EXPECT_NEAR(over[0].end, 0.5, 1e-12);
    EXPECT_LE(over[1].end, 1.0);
    EXPECT_NEAR(over[1].end, 1.0, 1e-12);

    EXPECT_TRUE(storageRingArcs(record({part("a", 60)}, 0)).empty());
}

TEST(StorageRingTest, trimsGapsAndStripesTheCleanableEnd)
{
    const StorageArc arc{part("a", 100, DisplayGroup::developer, 50), 0.1, 0.5};
    const auto full = storageArcTrim(arc, 1);
    EXPECT_DOUBLE_EQ(full.from, 0.102);
    EXPECT_DOUBLE_EQ(full.to, 0.498);
    ASSERT_TRUE(full.hatchFrom);
    EXPECT_NEAR(*full.hatchFrom, 0.3, 1e-12);
    const auto half = storageArcTrim(arc, 0.5);
    EXPECT_DOUBLE_EQ(half.from, 0.052);
    EXPECT_DOUBLE_EQ(half.to, 0.248);
    // Shorter than the two gaps: nothing to draw.
    const StorageArc sliver{part("b", 1), 0.2, 0.203};
    const auto s = storageArcTrim(sliver, 1);
    EXPECT_EQ(s.from, s.to);
    EXPECT_FALSE(s.hatchFrom);
    StorageArc over = arc;
    over.part.cleanableBytes = 1000;
    EXPECT_DOUBLE_EQ(*storageArcTrim(over, 1).hatchFrom, 0.102);
}

TEST(StorageRingTest, hitTestReachesThreePixelsBeyondTheStroke)
{
    const std::vector<StorageArc> arcs{{part("a", 1), 0, 0.25}, {part("b", 1), 0.25, 0.6}};
    const double size = 140, middle = 70 - 7.5; // 62.5
    const double cx = 70, cy = 70;
    // Straight up from the centre: t = 0.
    EXPECT_EQ(storageRingArcAt(arcs, cx, cy - middle, size, size), "a");
    EXPECT_EQ(storageRingArcAt(arcs, cx, cy - (middle + 10.5), size, size), "a");
    EXPECT_EQ(storageRingArcAt(arcs, cx, cy - (middle - 10.5), size, size), "a");
    EXPECT_EQ(storageRingArcAt(arcs, cx, cy - (middle + 10.6), size, size), std::nullopt);
    EXPECT_EQ(storageRingArcAt(arcs, cx, cy - (middle - 10.6), size, size), std::nullopt);
    // Three o'clock is t = 0.25: the second arc.
    EXPECT_EQ(storageRingArcAt(arcs, cx + middle, cy, size, size), "b");
    // Nine o'clock is t = 0.75: free space.
    EXPECT_EQ(storageRingArcAt(arcs, cx - middle, cy, size, size), std::nullopt);
    EXPECT_EQ(storageRingArcAt(arcs, cx, cy, size, size), std::nullopt);
    EXPECT_EQ(storageRingSize(1.15), 161);
}

TEST(StorageSpokenTest, headlineSizesAndCleanableSentences)
{
    EXPECT_EQ(storageSpokenValue(record({}, 100)), "60 GB of 100 GB used, 40 GB free.");
    auto r = record({part("Developer", 5), part("Personal", 7)}, 100);
    r.parts[0].cleanableBytes = 3'000'000'000;
    r.parts[0].shown = "5 GB";
    r.parts[1].shown = "7 GB";
    EXPECT_EQ(storageSpokenValue(r), "60 GB of 100 GB used, 40 GB free. Developer 5 GB. "
                                     "Personal 7 GB. In Developer: about 3 GB can be cleaned up.");
    const auto d = StorageChartDescriptor::make(r);
    EXPECT_EQ(d.summary, "60 GB of 100 GB used, 40 GB free. In Developer: about 3 GB can be "
                         "cleaned up.");
}

TEST(StorageSpokenTest, descriptorListsPartsThenFreeInGigabytes)
{
    const auto empty = StorageChartDescriptor::make(record({}, 0, 0));
    EXPECT_EQ(empty.categories, (std::vector<std::string>{"Free"}));
    EXPECT_EQ(empty.values, (std::vector<double>{0}));
    EXPECT_DOUBLE_EQ(empty.yMax, 1);
    const auto d = StorageChartDescriptor::make(
        record({part("A", 250'000'000), part("B", 2'500'000'000)}, 10, 400'000'000));
    EXPECT_EQ(d.categories, (std::vector<std::string>{"A", "B", "Free"}));
    EXPECT_EQ(d.values, (std::vector<double>{0.25, 2.5, 0.4}));
    EXPECT_DOUBLE_EQ(d.yMax, 2.5);
    EXPECT_EQ(StorageChartDescriptor::describeValue(2.5), "2.5 GB");
}

TEST(StorageMotionTest, aNewRecordMovesTheSegmentsFromWhereTheyStood)
{
    const std::vector<StorageSegment> from{{part("a", 1), 0, 40}, {part("gone", 1), 40, 20}};
    const std::vector<StorageSegment> to{{part("new", 1), 0, 30}, {part("a", 1), 30, 60}};
    const auto spans = [](const std::vector<StorageSegment>& segments) {
        std::vector<std::tuple<std::string, double, double>> out;
        for (const auto& s : segments)
            out.emplace_back(s.part.id, s.x, s.width);
        return out;
    };
    using Spans = std::vector<std::tuple<std::string, double, double>>;
    const struct {
        double t;
        Spans drawn;
    } cases[] = {
        // A part in both moves; a new one grows at its place; a gone one shrinks at its.
        {0, Spans{{"new", 0, 0}, {"a", 0, 40}, {"gone", 40, 20}}},
        {0.5, Spans{{"new", 0, 15}, {"a", 15, 50}, {"gone", 40, 10}}},
        {1, Spans{{"new", 0, 30}, {"a", 30, 60}, {"gone", 40, 0}}},
        {1.7, Spans{{"new", 0, 30}, {"a", 30, 60}, {"gone", 40, 0}}}, // held at the end
        {std::numeric_limits<double>::quiet_NaN(), Spans{{"new", 0, 30}, {"a", 30, 60}, {"gone", 40, 0}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(spans(interpolatedSegments(from, to, c.t)), c.drawn) << c.t;
}

TEST(StorageMotionTest, aNewRecordMovesTheArcsByTheirEnds)
{
    const std::vector<StorageArc> from{{part("a", 1), 0, 0.4}};
    const std::vector<StorageArc> to{{part("a", 1), 0, 0.2}, {part("b", 1), 0.2, 0.6}};
    const auto half = interpolatedArcs(from, to, 0.5);
    ASSERT_EQ(half.size(), 2u);
    EXPECT_DOUBLE_EQ(half[0].end, 0.3);
    EXPECT_DOUBLE_EQ(half[1].start, 0.2);
    EXPECT_DOUBLE_EQ(half[1].end, 0.4);
    EXPECT_EQ(interpolatedArcs(from, to, 1), to);
}

TEST(StorageMotionTest, theHighlightFadesTheOtherPartsAndMotionCanBeReduced)
{
    const struct {
        const char* part;
        std::optional<std::string> from;
        std::optional<std::string> to;
        double t;
        double opacity;
    } cases[] = {
        {"a", std::nullopt, "b", 0, 1},     {"a", std::nullopt, "b", 1, 0.35},
        {"a", std::nullopt, "b", 0.5, 0.675}, {"b", std::nullopt, "b", 0.5, 1},
        {"a", "b", std::nullopt, 0.5, 0.675}, {"a", "b", "a", 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(storagePartOpacity(c.part, c.from, c.to, c.t), c.opacity)
            << c.part << " at " << c.t;
    EXPECT_EQ(storageHighlightDuration(false), 150);
    EXPECT_EQ(storageRecordDuration(false), 220);
    EXPECT_EQ(storageHighlightDuration(true), 0);
    EXPECT_EQ(storageRecordDuration(true), 0);
}

} // namespace
} // namespace korvane::app::storage_charts_test
