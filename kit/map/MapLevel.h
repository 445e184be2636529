#pragma once

// The rules every level of the storage map shares: the order of its blocks,
// and the gathering of blocks too small to draw into one "Smaller items"
// block. Pure functions.

#include "map/MapBlock.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::MapLevel {

// A level draws at most this many blocks; the rest are gathered.
inline constexpr std::int64_t blockLimit = 30;

// Map order: larger bytes first, equal sizes by id in ascending byte order
// (ids are ASCII prefixes followed by paths or recipe ids). Stable.
void sortBlocks(std::vector<MapBlock>& blocks);

// The level as it is drawn: the blocks in map order, then the small ones.
// A block is small when `limit` blocks are already shown or its bytes are
// below half a percent of the level's total; an incomplete hidden block is
// always shown. One small block stands last on its own; two or more are
// gathered into a Smaller items block "smaller.<suffix>" that stands last,
// with the members' summed bytes, their count and their summed change
// (noHistory when any member has none).
std::vector<MapBlock> groupingSmaller(std::vector<MapBlock> blocks, std::string_view suffix,
                                      std::int64_t limit = blockLimit);

} // namespace korvane::MapLevel
