#include "map/MapLevel.h"

#include "support/CheckedNumber.h"
#include "support/Localized.h"

#include <algorithm>
#include <cmath>
#include <ranges>
#include <utility>

namespace korvane::MapLevel {

namespace {

bool precedesInMapOrder(const MapBlock& a, const MapBlock& b)
{
    if (a.bytes != b.bytes) {
        return a.bytes > b.bytes;
    }
    return a.id < b.id;
}

MapBlock smallerItems(std::vector<MapBlock> members, std::string_view suffix)
{
    std::int64_t bytes = 0;
    std::int64_t delta = 0;
    bool allHaveDeltas = true;
    bool complete = true;
    for (const MapBlock& member : members) {
        bytes = saturatingAdd(bytes, member.bytes);
        complete = complete && member.isComplete;
        if (const auto memberDelta = member.change.delta()) {
            delta = saturatingAdd(delta, *memberDelta);
        } else {
            allHaveDeltas = false;
        }
    }
    const auto change =
        MapBlock::Change::fromDelta(bytes, allHaveDeltas ? std::optional(delta) : std::nullopt);
    MapBlock block = MapBlock::make(
        "smaller." + std::string(suffix), MapBlock::Place::ofKind(MapBlock::Place::Kind::smaller),
        localized("Smaller items", "Storage map: blocks too small to draw, together"), bytes,
        complete, change, true);
    block.members = static_cast<std::int64_t>(members.size());
    block.children = std::move(members);
    return block;
}

} // namespace

void sortBlocks(std::vector<MapBlock>& blocks)
{
    std::stable_sort(blocks.begin(), blocks.end(), precedesInMapOrder);
}

std::vector<MapBlock> groupingSmaller(std::vector<MapBlock> blocks, std::string_view suffix,
                                      std::int64_t limit)
{
    sortBlocks(blocks);
    std::int64_t total = 0;
    for (const MapBlock& block : blocks) {
        total = saturatingAdd(total, block.bytes);
    }
    const double threshold = static_cast<double>(total) * 0.005;

    std::vector<MapBlock> shown;
    std::vector<MapBlock> small;
    for (MapBlock& block : blocks) {
        const bool alwaysShown =
            block.place.kind == MapBlock::Place::Kind::hidden && !block.isComplete;
        const bool isSmall = !alwaysShown && (std::cmp_greater_equal(shown.size(), limit) ||
                                              static_cast<double>(block.bytes) < threshold);
        (isSmall ? small : shown).push_back(std::move(block));
    }
    if (small.size() == 1) {
        shown.push_back(std::move(small.front()));
    } else if (small.size() > 1) {
        shown.push_back(smallerItems(std::move(small), suffix));
    }
    return shown;
}

} // namespace korvane::MapLevel
