#pragma once

// The row under the map naming the blocks too small to label
// ("map.smallBlocks"): "Small on the map:" and a chip per block with its
// colour, title and size. A chip selects its block; it does not open it.
// Shows nothing at all when every block was labelled.

#include "map/MapModel.h"

#include <QWidget>

namespace korvane::app {

class MapSmallBlocks : public QWidget {
public:
    MapSmallBlocks(MapModel& map, QWidget* parent = nullptr);
    void setLevel(const MapModel::Level& level);
    // The blocks with a chip now, in level order.
    const std::vector<MapBlock>& blocks() const { return m_blocks; }

private:
    void rebuild();

    MapModel& m_map;
    MapModel::Level m_level;
    std::vector<MapBlock> m_blocks;
    std::set<std::string> m_shownUnlabeled;
};

} // namespace korvane::app
