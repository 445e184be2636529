#include "window/MenuBarIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace korvane::app {

MenuBarIconState menuBarIconState(bool hasModel, bool scanning, std::optional<double> fraction)
{
    if (!hasModel || !scanning)
        return {0, true};
    if (!fraction || !std::isfinite(*fraction))
        return {0, false};
    return {*fraction, false};
}

double menuBarArcEndAngle(double progress)
{
    if (!(progress > 0))
        return 90;
    return 90 - 360 * std::min(progress, 1.0);
}

void paintKorvaneMark(QPainter& painter, const QRectF& rect, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = rect.width();
    // A disk: the outline, and three quarters of it filled like a used share.
    QPen pen(color, std::max(1.0, w * 0.1));
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF outer = rect.adjusted(w * 0.08, w * 0.08, -w * 0.08, -w * 0.08);
    painter.drawEllipse(outer);
    const QRectF inner = rect.adjusted(w * 0.24, w * 0.24, -w * 0.24, -w * 0.24);
    QPainterPath share;
    share.moveTo(inner.center());
    share.arcTo(inner, 90, -270);
    share.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(share);
    painter.restore();
}

QImage drawMenuBarIcon(const MenuBarIconState& state, int pixels, const QColor& foreground,
                       bool withArtwork)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double unit = pixels / 18.0;
    const QRectF r(0, 0, pixels, pixels);
    if (state.plain) {
        if (withArtwork)
            paintKorvaneMark(painter, r.adjusted(unit, unit, -unit, -unit), foreground);
        return image;
    }
    const QRectF r1 = r.adjusted(unit, unit, -unit, -unit);
    QColor track = foreground;
    track.setAlphaF(0.25 * foreground.alphaF());
    painter.setPen(QPen(track, 1.5 * unit));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(r1);
    const double end = menuBarArcEndAngle(state.progress);
    if (end != 90) {
        // Qt counts in sixteenths of a degree, anticlockwise positive.
        painter.setPen(QPen(foreground, 1.5 * unit, Qt::SolidLine, Qt::FlatCap));
        painter.drawArc(r1, 90 * 16, static_cast<int>(std::lround((end - 90) * 16)));
    }
    if (withArtwork)
        paintKorvaneMark(painter, r.adjusted(4 * unit, 4 * unit, -4 * unit, -4 * unit), foreground);
    return image;
}

} // namespace korvane::app
