#pragma once

#include "components/StorageCharts.h"

#include <QWidget>
#include <functional>

namespace korvane::app {

// The disk's parts as one horizontal bar, cleanable shares hatched at each
// segment's end and free space left as track. Hover reports the part under
// the pointer; a click opens it when an open action is set. A new highlighted
// part fades the others in 0.15 s and a new record moves the segments in
// 0.22 s (at once when motion is reduced).
class StorageBar : public QWidget {
public:
    explicit StorageBar(QWidget* parent = nullptr);

    void setStorage(const StorageRecord& storage);
    const StorageRecord& storage() const { return m_storage; }
    void setHighlighted(std::optional<std::string> id);
    const std::optional<std::string>& highlighted() const { return m_highlighted; }
    // Called with the part under the pointer (none over free space or on leaving).
    std::function<void(std::optional<std::string>)> onHighlight;
    // Opening a part; unset means a click does nothing.
    std::function<void(const std::string&)> open;

    QSize sizeHint() const override;
    // Whether a highlight or a record is moving now.
    bool isMoving() const;
    // The segments as drawn now at the bar's width.
    std::vector<StorageSegment> drawnSegments() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    bool event(QEvent*) override;

private:
    void highlight(std::optional<std::string> id);

    StorageRecord m_storage;
    std::optional<std::string> m_highlighted;
    // Where the segments stood when the record changed, as fractions of the
    // width then (so a resize during the move keeps them in proportion).
    std::vector<StorageSegment> m_fromSegments;
    double m_fromWidth = 0;
    class StorageMotion* m_motion;
};

// Paints a hatch (ground at 45 % and 45° stripes) into `rect`; the caller clips.
void paintHatch(class QPainter& painter, const QRectF& rect, const QColor& fill,
                const QColor& stripe);

} // namespace korvane::app
