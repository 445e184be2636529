#include "map/MapLevel.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <limits>
#include <numeric>

namespace korvane::map_level_test {
namespace {

using Kind = MapBlock::Change::Kind;
using PlaceKind = MapBlock::Place::Kind;

MapBlock folderBlock(const std::string& name, std::int64_t bytes,
                     std::optional<std::int64_t> delta = std::nullopt, bool complete = true)
{
    return MapBlock::make("folder." + name, MapBlock::Place::withValue(PlaceKind::folder, name),
                          name, bytes, complete, MapBlock::Change::fromDelta(bytes, delta));
}

std::vector<MapBlock> equalBlocks(int count, std::int64_t bytes)
{
    std::vector<MapBlock> blocks;
    // Given in reverse so the order of the result is the grouping's doing.
    for (int i = count - 1; i >= 0; --i) {
        blocks.push_back(folderBlock(fmt::format("f{:02}", i), bytes, 1'000));
    }
    return blocks;
}

std::vector<std::string> ids(const std::vector<MapBlock>& blocks)
{
    std::vector<std::string> result;
    for (const auto& block : blocks) {
        result.push_back(block.id);
    }
    return result;
}

TEST(MapLevelTest, sortsLargerFirstThenByIdStably)
{
    std::vector<MapBlock> blocks{folderBlock("b", 5), folderBlock("c", 9), folderBlock("a", 5),
                                 folderBlock("a", 5, 7)};
    MapLevel::sortBlocks(blocks);
    EXPECT_EQ(ids(blocks),
              (std::vector<std::string>{"folder.c", "folder.a", "folder.a", "folder.b"}));
    EXPECT_EQ(blocks[1].change, MapBlock::Change::noHistory()); // the first "a" stays first
}

TEST(MapLevelTest, gathersBlocksBeyondTheLimitIntoOneSmallerItemsBlockThatKeepsTotalsAndCounts)
{
    const auto level = MapLevel::groupingSmaller(equalBlocks(35, 1'000'000), "top");
    ASSERT_EQ(level.size(), 31U);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(level[i].id, fmt::format("folder.f{:02}", i));
    }
    const MapBlock& smaller = level.back();
    EXPECT_EQ(smaller.id, "smaller.top");
    EXPECT_EQ(smaller.place, MapBlock::Place::ofKind(PlaceKind::smaller));
    EXPECT_EQ(smaller.title, "Smaller items");
    EXPECT_EQ(smaller.bytes, 5'000'000);
    EXPECT_EQ(smaller.members, 5);
    EXPECT_TRUE(smaller.canOpen);
    EXPECT_TRUE(smaller.isComplete);
    EXPECT_EQ(ids(smaller.children),
              (std::vector<std::string>{"folder.f30", "folder.f31", "folder.f32", "folder.f33",
                                        "folder.f34"}));
    EXPECT_EQ(smaller.change, (MapBlock::Change{Kind::aboutTheSame, 5'000}));

    std::int64_t total = 0;
    for (const auto& block : level) {
        total += block.bytes;
    }
    EXPECT_EQ(total, 35'000'000);
}

TEST(MapLevelTest, aSingleSmallBlockStandsLastUnwrapped)
{
    auto blocks = equalBlocks(31, 1'000'000);
    const auto level = MapLevel::groupingSmaller(blocks, "top");
    ASSERT_EQ(level.size(), 31U);
    EXPECT_EQ(level.back().id, "folder.f30"); // the last by id at equal size

    // A below-threshold block stands last even though a larger one exists.
    std::vector<MapBlock> mixed{folderBlock("big", 1'000'000), folderBlock("tiny", 4'000),
                                folderBlock("mid", 600'000)};
    EXPECT_EQ(ids(MapLevel::groupingSmaller(mixed, "x")),
              (std::vector<std::string>{"folder.big", "folder.mid", "folder.tiny"}));
}

TEST(MapLevelTest, thresholdLimitAndHiddenBlocks)
{
    EXPECT_TRUE(MapLevel::groupingSmaller({}, "top").empty());

    // All zero: the threshold is 0 and every block is shown up to the limit.
    const auto zeros = MapLevel::groupingSmaller(equalBlocks(3, 0), "top");
    EXPECT_EQ(ids(zeros), (std::vector<std::string>{"folder.f00", "folder.f01", "folder.f02"}));

    const auto hidden = [](bool complete) {
        return MapBlock::make("hidden", MapBlock::Place::ofKind(PlaceKind::hidden), "h", 1,
                              complete, MapBlock::Change::noHistory());
    };
    // An incomplete hidden block is shown in map order, whatever its size
    // and even past the limit; a complete one is gathered like any other.
    auto withIncomplete = equalBlocks(31, 1'000'000);
    withIncomplete.push_back(hidden(false));
    withIncomplete.push_back(folderBlock("zz", 2));
    const auto level = MapLevel::groupingSmaller(withIncomplete, "top");
    ASSERT_EQ(level.size(), 32U);
    EXPECT_EQ(level[30].id, "hidden");
    EXPECT_EQ(level[31].id, "smaller.top");
    EXPECT_EQ(ids(level[31].children), (std::vector<std::string>{"folder.f30", "folder.zz"}));

    auto withComplete = equalBlocks(3, 1'000'000);
    withComplete.push_back(hidden(true));
    withComplete.push_back(folderBlock("zz", 2));
    const auto gathered = MapLevel::groupingSmaller(withComplete, "top");
    EXPECT_EQ(gathered.back().id, "smaller.top");
    EXPECT_EQ(ids(gathered.back().children), (std::vector<std::string>{"folder.zz", "hidden"}));
}

TEST(MapLevelTest, theSmallerItemsChangeSumsTheMembersOrHasNoHistory)
{
    const auto tail = [](std::optional<std::int64_t> secondDelta, bool secondComplete) {
        std::vector<MapBlock> blocks{folderBlock("big", 1'000'000'000'000),
                                     folderBlock("a", 1'000, 60'000'000),
                                     folderBlock("b", 1'000, secondDelta, secondComplete)};
        return MapLevel::groupingSmaller(blocks, "folder.Movies").back();
    };
    const MapBlock summed = tail(40'000'000, true);
    EXPECT_EQ(summed.id, "smaller.folder.Movies");
    EXPECT_EQ(summed.change, (MapBlock::Change{Kind::grew, 100'000'000}));
    EXPECT_TRUE(summed.isComplete);

    const MapBlock unknown = tail(std::nullopt, false);
    EXPECT_EQ(unknown.change, MapBlock::Change::noHistory());
    EXPECT_FALSE(unknown.isComplete);

    // Sums stop at the limits rather than wrapping.
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    std::vector<MapBlock> huge{folderBlock("a", max, max), folderBlock("b", max, max),
                               folderBlock("c", max, max)};
    const auto level = MapLevel::groupingSmaller(huge, "top", 1);
    EXPECT_EQ(level.back().bytes, max);
    EXPECT_EQ(level.back().change.delta(), max);
}

} // namespace
} // namespace korvane::map_level_test
