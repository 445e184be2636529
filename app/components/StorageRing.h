#pragma once

#include "components/StorageCharts.h"

#include <QWidget>
#include <functional>

class QVariantAnimation;

namespace korvane::app {

// The disk's parts as arcs clockwise from twelve o'clock, cleanable shares
// striped at each arc's clockwise end, free space as bare track and as the
// number in the middle. Draws itself in once when first shown; a new
// highlighted part fades the others in 0.15 s and a new record moves the arcs
// in 0.22 s (at once when motion is reduced).
class StorageRing : public QWidget {
public:
    explicit StorageRing(QWidget* parent = nullptr);

    void setStorage(const StorageRecord& storage);
    const StorageRecord& storage() const { return m_storage; }
    void setHighlighted(std::optional<std::string> id);
    const std::optional<std::string>& highlighted() const { return m_highlighted; }
    // The draw-in progress, 0 to 1; the page keeps it so it runs once.
    void setDrawn(double drawn);
    double drawn() const { return m_drawn; }
    std::function<void(std::optional<std::string>)> onHighlight;
    std::function<void(double)> onDrawn;
    std::function<void(const std::string&)> open;

    QSize sizeHint() const override;
    // Whether a highlight or a record is moving now.
    bool isMoving() const;
    // The arcs as drawn now.
    std::vector<StorageArc> drawnArcs() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    std::optional<std::string> arcAt(QPointF point) const;
    QRectF ringSquare() const;
    void highlight(std::optional<std::string> id);

    StorageRecord m_storage;
    std::optional<std::string> m_highlighted;
    double m_drawn = 0;
    QVariantAnimation* m_animation = nullptr;
    std::vector<StorageArc> m_fromArcs; // where the arcs stood when the record changed
    class StorageMotion* m_motion;
};

} // namespace korvane::app
