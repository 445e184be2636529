/*
 * Supplies the map's fill colours and its diagonal hatching. The two functions share no state: the
 * colour lookup is told the appearance, while the hatching reads the current one for its line
 * colour.
 */
#include "map/MapPalette.h"

#include <QPainter>

namespace korvane::app {

QColor mapColorValue(MapColor color, Appearance appearance)
{
    struct Pair {
        QColor light;
        QColor dark;
    };
    auto pair = [&]() -> Pair {
        switch (color) {
        case MapColor::grewALot:
            return {QColor(237, 194, 176), QColor(110, 63, 48)};
        case MapColor::grew:
            return {QColor(241, 221, 182), QColor(94, 75, 44)};
        case MapColor::aboutTheSame:
            return {QColor(226, 227, 231), QColor(59, 62, 69)};
        case MapColor::shrank:
            return {QColor(200, 218, 238), QColor(46, 74, 104)};
        case MapColor::noHistory:
            return {QColor(238, 239, 242), QColor(52, 54, 60)};
        case MapColor::notMeasured:
            return {QColor(230, 231, 234), QColor(42, 44, 49)};
        }
        // Reached only for a value outside the cases above; it gets the same pair as noHistory.
        return {QColor(238, 239, 242), QColor(52, 54, 60)};
    }();
    return isDark(appearance) ? pair.dark : pair.light;
}

void drawHatching(QPainter& painter, const QRectF& rect, const QPainterPath& shape,
                  double spacing, double opacity)
{
    painter.save();
    painter.setClipPath(shape, Qt::IntersectClip);
    QColor line = Palette::primaryText(currentAppearance());
    line.setAlphaF(static_cast<float>(opacity));
    painter.setPen(QPen(line, 1));
    QPainterPath path;
    // Starts one height left of the rectangle so the slanted lines also cover its left edge. At
    // 100 wide, 20 high and spacing 10, x runs from -20 to 90. The spacing must be positive, or
    // the loop never ends.
    for (double x = rect.left() - rect.height(); x < rect.right(); x += spacing) {
        path.moveTo(x, rect.bottom());
        path.lineTo(x + rect.height(), rect.top());
    }
    painter.drawPath(path);
    painter.restore();
}

} // namespace korvane::app
