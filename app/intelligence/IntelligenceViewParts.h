#pragma once

// Small widgets the pages and sheets of this area share.

#include <QColor>
#include <QFont>
#include <QWidget>

namespace korvane::app {

// `content` inset by the margins, as a row of a grouped section; with
// `faint`, on the primary colour at 2.5 % (a section's total or heading row).
QWidget* insetRow(QWidget* content, int horizontal, int vertical, bool faint = false);

// A stylesheet background of `color` with rounded corners, for a symbol's tile.
void setTileBackground(QWidget* widget, QColor color, double opacity, int radius = 8);

// The system's monospaced font at `pointSize`; a monospaced family is asked
// for by name too, as some platforms' fixed font resolves to a proportional
// face.
QFont monospacedFont(double pointSize);

} // namespace korvane::app
