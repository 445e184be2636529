#pragma once

// Small widgets the pages and sheets of this area share.

#include "components/Components.h"

#include <QColor>
#include <QFont>
#include <QWidget>

namespace korvane::app {

// `content` inset by the margins, as a row of a grouped section; with
// `faint`, on the primary colour at 2.5 % (a section's total or heading row).
QWidget* insetRow(QWidget* content, int horizontal, int vertical, bool faint = false);

// A stylesheet background of `color` with rounded corners, for a symbol's tile.
void setTileBackground(QWidget* widget, QColor color, double opacity, int radius = 8);

// An empty line that asks its column for `width` (and takes any less when
// the window is narrower), so a page of wrapping texts still fills its
// column's full width.
QWidget* widthStrut(int width, QWidget* parent = nullptr);

} // namespace korvane::app
