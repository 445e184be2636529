#pragma once

// The tray icon: the application's mark, and while a scan runs a progress
// ring drawn around a smaller copy of it. Drawn in one foreground colour (the
// track at a quarter of its strength), like a template image.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <optional>

namespace korvane::app {

struct MenuBarIconState {
    double progress = 0;
    bool plain = true;
    bool operator==(const MenuBarIconState&) const = default;
};

// Plain without a model or a running scan; a ring from 0 while a scan has no
// progress yet; otherwise the scan's fraction (a value that is not finite
// counts as 0).
MenuBarIconState menuBarIconState(bool hasModel, bool scanning, std::optional<double> fraction);

// The arc's end angle in degrees (90 is the top, angles grow anticlockwise):
// 90 − 360 × min(progress, 1), or 90 (no arc) for progress 0 or below.
double menuBarArcEndAngle(double progress);

// Draws the icon into a square of `pixels` (an 18-point design scaled).
// Without the artwork the plain state draws nothing and the ring state only
// its track and arc.
QImage drawMenuBarIcon(const MenuBarIconState& state, int pixels, const QColor& foreground,
                       bool withArtwork = true);

// The application's mark (a disk with a filled share) in `rect`.
void paintKorvaneMark(QPainter& painter, const QRectF& rect, const QColor& color);

} // namespace korvane::app
