#include "map/MapLayout.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace korvane::map_layout_test {
namespace {

using MapLayout::Direction;

constexpr double tolerance = 1e-9;

void expectRect(const MapRect& actual, const MapRect& expected)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.width, expected.width, tolerance);
    EXPECT_NEAR(actual.height, expected.height, tolerance);
}

double overlapArea(const MapRect& a, const MapRect& b)
{
    const double w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    return w > 0 && h > 0 ? w * h : 0;
}

TEST(MapLayoutTest, lays6_6_4_3_2_2_1OutAsSquarifiedRows)
{
    const std::vector<std::int64_t> sizes{6, 6, 4, 3, 2, 2, 1};
    const auto rects = MapLayout::rects(sizes, MapRect{0, 0, 6, 4});
    ASSERT_EQ(rects.size(), 7U);
    // A column of the two 6s at the left edge, each 3 wide and 2 high.
    expectRect(rects[0], {0, 0, 3, 2});
    expectRect(rects[1], {0, 2, 3, 2});
    // The rest fills the 3 × 4 area to its right: 4 and 3 as a band along
    // its top (7 ÷ 3 high), then 2 and 2 below, then 1.
    expectRect(rects[2], {3, 0, 3 * 4.0 / 7, 7.0 / 3});
    expectRect(rects[3], {3 + 3 * 4.0 / 7, 0, 3 * 3.0 / 7, 7.0 / 3});
    for (std::size_t i = 2; i < rects.size(); ++i) {
        EXPECT_GE(rects[i].minX(), 3 - tolerance);
        EXPECT_NEAR(rects[i].width * rects[i].height, static_cast<double>(sizes[i]), tolerance);
    }
}

TEST(MapLayoutTest, degenerateInputsGiveZeroRectangles)
{
    struct Case {
        const char* name;
        std::vector<std::int64_t> sizes;
        MapRect area;
    };
    const Case cases[] = {
        {"two zero sizes", {0, 0}, {0, 0, 100, 100}},
        {"negative sizes", {-5, -1}, {0, 0, 100, 100}},
        {"no width", {3, 4}, {0, 0, 0, 100}},
        {"no height", {3, 4}, {0, 0, 100, 0}},
        {"not a number", {3, 4}, {0, 0, std::numeric_limits<double>::quiet_NaN(), 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rects = MapLayout::rects(c.sizes, c.area);
        ASSERT_EQ(rects.size(), c.sizes.size());
        for (const auto& rect : rects) {
            EXPECT_EQ(rect, MapRect{});
        }
    }
    EXPECT_TRUE(MapLayout::rects({}, MapRect{0, 0, 10, 10}).empty());
    expectRect(MapLayout::rects(std::vector<std::int64_t>{42}, MapRect{0, 0, 80, 30})[0],
               {0, 0, 80, 30});

    // A negative size keeps its zero rectangle and does not count.
    const auto mixed = MapLayout::rects(std::vector<std::int64_t>{-7, 5}, MapRect{0, 0, 10, 10});
    EXPECT_EQ(mixed[0], MapRect{});
    expectRect(mixed[1], {0, 0, 10, 10});
}

TEST(MapLayoutTest, equalSizesKeepTheirOrder)
{
    const auto rects =
        MapLayout::rects(std::vector<std::int64_t>{5, 5, 5, 5}, MapRect{0, 0, 20, 5});
    for (std::size_t i = 0; i + 1 < rects.size(); ++i) {
        EXPECT_LT(rects[i].x, rects[i + 1].x);
    }
}

TEST(MapLayoutTest, rectanglesStayInsideTheAreaNeverOverlapAndCoverItInProportion)
{
    std::mt19937_64 random(20240601);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        std::uniform_int_distribution<int> count(1, 40);
        std::uniform_int_distribution<std::int64_t> size(-10, 5'000'000'000);
        std::vector<std::int64_t> sizes(count(random));
        for (auto& s : sizes) {
            s = random() % 4 == 0 ? size(random) % 1000 : size(random);
        }
        const MapRect area{7, 11, 300 + static_cast<double>(random() % 900),
                           1 + static_cast<double>(random() % 700)};
        const auto rects = MapLayout::rects(sizes, area);
        ASSERT_EQ(rects.size(), sizes.size());
        double total = 0;
        for (auto s : sizes) {
            total += s > 0 ? static_cast<double>(s) : 0;
        }
        const double slack = 1e-6 * std::max(area.width, area.height);
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const MapRect& r = rects[i];
            if (sizes[i] <= 0) {
                EXPECT_EQ(r, MapRect{});
                continue;
            }
            EXPECT_GE(r.minX(), area.minX() - slack);
            EXPECT_GE(r.minY(), area.minY() - slack);
            EXPECT_LE(r.maxX(), area.maxX() + slack);
            EXPECT_LE(r.maxY(), area.maxY() + slack);
            const double expectedArea =
                static_cast<double>(sizes[i]) / total * area.width * area.height;
            EXPECT_NEAR(r.width * r.height, expectedArea, 1e-6 * area.width * area.height);
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                EXPECT_LE(overlapArea(r, rects[j]), 1e-6 * area.width * area.height)
                    << i << " " << j;
            }
        }
    }
}

TEST(MapLayoutTest, sizesThatAddUpPastThe64BitLimitShareTheAreaInProportion)
{
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* name;
        std::vector<std::int64_t> sizes;
    };
    const Case cases[] = {
        {"three of 2^62", {std::int64_t{1} << 62, std::int64_t{1} << 62, std::int64_t{1} << 62}},
        {"two of the largest", {largest, largest}},
        {"the largest beside small ones", {largest, largest / 2, 1, largest}},
    };
    const MapRect area{0, 0, 100, 100};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rects = MapLayout::rects(c.sizes, area);
        ASSERT_EQ(rects.size(), c.sizes.size());
        double total = 0;
        for (const std::int64_t size : c.sizes) {
            total += static_cast<double>(size);
        }
        double covered = 0;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const MapRect& r = rects[i];
            ASSERT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
                        std::isfinite(r.height))
                << i;
            EXPECT_GE(r.minX(), area.minX());
            EXPECT_GE(r.minY(), area.minY());
            EXPECT_LE(r.maxX(), area.maxX());
            EXPECT_LE(r.maxY(), area.maxY());
            EXPECT_NEAR(r.width * r.height, static_cast<double>(c.sizes[i]) / total * 10'000, 1e-6)
                << i;
            covered += r.width * r.height;
        }
        EXPECT_NEAR(covered, 10'000, 1e-6) << "the blocks fill the area";
    }
}

TEST(MapLayoutTest, neighbourFollowsTheDirectionAndNeedsMoreThanAPointOfOverlap)
{
    // 0 is at the left; 1 to its right overlaps it by exactly 1 point of
    // height; 2 to its right overlaps fully; 3 and 4 mirror each other below.
    const std::vector<MapRect> rects{
        {0, 0, 10, 10},  // 0
        {10, 9, 10, 10}, // 1: overlap 1 point only
        {30, 0, 10, 10}, // 2
        {0, 20, 10, 10}, // 3
        {0, 40, 10, 10}, // 4
        {0, 0, 0, 0},    // 5: a block of 0 bytes
    };
    EXPECT_EQ(MapLayout::neighbour(0, rects, Direction::right), 2U);
    EXPECT_EQ(MapLayout::neighbour(0, rects, Direction::down), 3U);
    EXPECT_EQ(MapLayout::neighbour(0, rects, Direction::left), std::nullopt);
    EXPECT_EQ(MapLayout::neighbour(0, rects, Direction::up), std::nullopt);
    EXPECT_EQ(MapLayout::neighbour(4, rects, Direction::up), 3U);
    EXPECT_EQ(MapLayout::neighbour(9, rects, Direction::up), std::nullopt);

    // Two candidates at the same score: the smaller index wins.
    const std::vector<MapRect> tie{{0, 10, 10, 10}, {20, 0, 10, 20}, {20, 10, 10, 20}};
    EXPECT_EQ(MapLayout::neighbour(0, tie, Direction::right), 1U);
}

TEST(MapLayoutTest, neighbourNeverReturnsTheBlockItselfNorAnEmptyOne)
{
    std::mt19937_64 random(7);
    for (int round = 0; round < 50; ++round) {
        std::vector<std::int64_t> sizes(1 + random() % 30);
        for (auto& s : sizes) {
            s = static_cast<std::int64_t>(random() % 5) == 0
                    ? 0
                    : static_cast<std::int64_t>(random() % 10'000);
        }
        const auto rects = MapLayout::rects(sizes, MapRect{0, 0, 640, 480});
        for (std::size_t i = 0; i < rects.size(); ++i) {
            for (auto direction :
                 {Direction::left, Direction::right, Direction::up, Direction::down}) {
                const auto next = MapLayout::neighbour(i, rects, direction);
                if (next) {
                    EXPECT_NE(*next, i);
                    EXPECT_GT(sizes[*next], 0);
                }
            }
        }
    }
}

} // namespace
} // namespace korvane::map_layout_test
