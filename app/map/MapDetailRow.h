#pragma once

// The card under the map (map.detail): one sentence about the block in focus
// (under the pointer, else selected, else the level's own block) with a note
// on how it was measured, and the actions of the selected block as buttons.

#include "map/MapModel.h"

#include <QFrame>

class QHBoxLayout;
class QLabel;

namespace korvane::app {

class AppModel;

class MapDetailRow : public QFrame {
public:
    MapDetailRow(AppModel& model, MapModel& map, QWidget* parent = nullptr);
    void setLevel(const MapModel::Level& level);
    // Follows the map's selection and hover.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel& m_model;
    MapModel& m_map;
    MapModel::Level m_level;
    QLabel* m_sentence;
    QLabel* m_note;
    QHBoxLayout* m_buttons;
    std::optional<MapBlock> m_buttonsBlock;
    std::vector<MapAction> m_buttonsActions;
};

} // namespace korvane::app
