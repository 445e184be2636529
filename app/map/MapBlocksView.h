#pragma once

// One level of the storage map drawn as a treemap ("map.blocks"): a rounded
// block per map block, coloured by its change, hatched where it has no
// history, labelled where the label fits. Pointing marks a block, a click
// opens or selects it, the arrow keys walk to the neighbour the layout names,
// Return opens the selection, Escape goes up, and a context menu offers the
// block's actions. The blocks it cannot label go to the map's unlabeledIDs.
//
// Selection, hover and the trail live in the MapModel; the view keeps only
// its layout, computed when its size or level changes.

#include "map/MapLayout.h"
#include "map/MapModel.h"

#include <QWidget>
#include <vector>

class QMenu;

namespace korvane::app {

class AppModel;

class MapBlocksView : public QWidget {
public:
    MapBlocksView(AppModel& model, MapModel& map, QWidget* parent = nullptr);

    void setLevel(MapModel::Level level);
    const MapModel::Level& level() const { return m_level; }
    // One rectangle per block of the level, in level order.
    const std::vector<MapRect>& rects() const { return m_rects; }
    // The index of the block under `point`, or none.
    std::optional<std::size_t> blockAt(QPointF point) const;
    // The context menu for the hovered (else selected) block; empty without one.
    QMenu* makeContextMenu(QWidget* parent);
    // What a click on a block does (open it or select it), and selecting it.
    void activateBlock(const MapBlock& block);
    void selectBlock(const MapBlock& block);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    void relayout();

    AppModel& m_model;
    MapModel& m_map;
    MapModel::Level m_level;
    std::vector<MapRect> m_rects;
    std::vector<bool> m_labelled;
};

} // namespace korvane::app
