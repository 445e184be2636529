#pragma once

// One level of the storage map as a list ("map.list"): a row per block with
// its title, a bar against the level's largest block, its size, its change
// and a chevron where it opens. A click opens or selects the block as on the
// canvas; resting on a row marks it hovered for the detail row.

#include "map/MapModel.h"

#include <QScrollArea>

namespace korvane::app {

class AppModel;

class MapListView : public QScrollArea {
public:
    MapListView(AppModel& model, MapModel& map, QWidget* parent = nullptr);
    void setLevel(const MapModel::Level& level);

private:
    AppModel& m_model;
    MapModel& m_map;
};

} // namespace korvane::app
