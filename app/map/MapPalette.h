#pragma once

// The map's six colours for each appearance, and the diagonal hatch drawn on
// blocks without history or not measured.

#include "components/Theme.h"
#include "map/MapPresentation.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace korvane::app {

QColor mapColorValue(MapColor color, Appearance appearance);
// Lines rising right at 45 degrees, `spacing` apart along x, over `rect`,
// clipped to `shape`, 1 point wide in the primary colour at `opacity`.
void drawHatching(QPainter& painter, const QRectF& rect, const QPainterPath& shape,
                  double spacing, double opacity);

} // namespace korvane::app
