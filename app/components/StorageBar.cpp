#include "components/StorageBar.h"

#include "components/StorageChartAccessible.h"
#include "components/internal/StorageMotion.h"
#include "support/Localized.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace korvane::app {

void paintHatch(QPainter& painter, const QRectF& rect, const QColor& fill, const QColor& stripe)
{
    QColor ground = fill;
    ground.setAlphaF(ground.alphaF() * 0.45f);
    painter.fillRect(rect, ground);
    QPen pen(stripe, 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    for (const HatchStroke& s : hatchStrokes(rect.x(), rect.y(), rect.width(), rect.height(), 4.5))
        painter.drawLine(QPointF(s.x1, s.y1), QPointF(s.x2, s.y2));
}

StorageBar::StorageBar(QWidget* parent)
    : QWidget(parent)
    , m_motion(new StorageMotion(*this))
{
    setMouseTracking(true);
    installStorageChartAccessibility();
    setMinimumHeight(static_cast<int>(storageBarHeight));
    setAccessibleName(QString::fromStdString(localized("Disk usage", "Storage chart: its title")));
    connect(&TextScale::shared(), &TextScale::factorChanged, this, [this] { updateGeometry(); });
}

void StorageBar::setStorage(const StorageRecord& storage)
{
    if (storage == m_storage)
        return;
    // The segments move from where they are drawn now, also in the middle of a move.
    m_fromSegments = drawnSegments();
    m_fromWidth = width();
    const bool moves = !m_storage.parts.empty() && width() > 0;
    m_storage = storage;
    m_motion->recordChanged(moves);
    setAccessibleDescription(QString::fromStdString(storageSpokenValue(storage)));
    updateGeometry();
    update();
}

std::vector<StorageSegment> StorageBar::drawnSegments() const
{
    const double w = width();
    std::vector<StorageSegment> from = m_fromSegments;
    if (m_fromWidth > 0 && w != m_fromWidth)
        for (StorageSegment& segment : from) {
            segment.x *= w / m_fromWidth;
            segment.width *= w / m_fromWidth;
        }
    return interpolatedSegments(from, storageBarSegments(m_storage, w), m_motion->recordProgress());
}

bool StorageBar::isMoving() const
{
    return m_motion->isMoving();
}

void StorageBar::setHighlighted(std::optional<std::string> id)
{
    if (id == m_highlighted)
        return;
    m_motion->highlightChanged(m_highlighted, id);
    m_highlighted = std::move(id);
    update();
}

void StorageBar::highlight(std::optional<std::string> id)
{
    setHighlighted(id);
    if (onHighlight)
        onHighlight(m_highlighted);
}

QSize StorageBar::sizeHint() const
{
    const QFontMetrics metrics(TextScale::font(10, QFont::Medium));
    return {400, static_cast<int>(storageBarHeight) + 2 + metrics.height()};
}

void StorageBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = currentAppearance();
    const double w = width();
    const auto segments = drawnSegments();
    const QRectF bar(0, 0, w, storageBarHeight);
    QPainterPath outline;
    outline.addRoundedRect(bar, 8, 8);

    p.save();
    p.setClipPath(outline);
    p.fillRect(bar, storageTrackColor(appearance));
    for (const StorageSegment& s : segments) {
        const double dw = segmentDrawnWidth(s);
        const double h = segmentHatchWidth(s);
        p.setOpacity(m_motion->opacity(s.part.id));
        const QColor partColor = storagePartColor(s.part, m_storage, appearance);
        p.fillRect(QRectF(s.x, 0, dw - h, storageBarHeight), partColor);
        if (h > 0) {
            // The hatch is not clipped per segment: only the bar's outline confines it.
            paintHatch(p, QRectF(s.x + dw - h, 0, h, storageBarHeight), partColor,
                       storageStripeColor(s.part, appearance));
        }
        if (isHighContrast(appearance)) {
            QColor border = Palette::primaryText(appearance);
            border.setAlphaF(0.5f);
            p.setPen(QPen(border, 0.5));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(s.x + 0.25, 0.25, dw - 0.5, storageBarHeight - 0.5));
        }
    }
    p.setOpacity(1.0);
    p.restore();
    if (isHighContrast(appearance)) {
        QColor border = Palette::primaryText(appearance);
        border.setAlphaF(0.6f);
        p.setPen(QPen(border, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(bar.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }

    // "Free" stands where the parts end once they are in place.
    const auto settled = storageBarSegments(m_storage, w);
    const auto placement = freeLabelPlacement(m_storage, settled, w);
    if (placement == FreeLabelPlacement::none)
        return;
    const double usedEnd = settled.empty() ? 0 : settled.back().x + settled.back().width;
    p.setFont(TextScale::font(10, QFont::Medium));
    p.setPen(Palette::secondaryText(appearance));
    const QString free =
        QString::fromStdString(localized("Free", "Storage bar: the disk space not in use"));
    if (placement == FreeLabelPlacement::insideBar)
        p.drawText(QRectF(usedEnd, 0, w - usedEnd, storageBarHeight), Qt::AlignCenter, free);
    else
        p.drawText(QRectF(0, storageBarHeight + 2, w - 8, height() - storageBarHeight - 2),
                   Qt::AlignRight | Qt::AlignTop, free);
}

void StorageBar::mouseMoveEvent(QMouseEvent* event)
{
    highlight(segmentAt(storageBarSegments(m_storage, width()), event->position().x()));
}

void StorageBar::leaveEvent(QEvent*)
{
    highlight(std::nullopt);
}

void StorageBar::mousePressEvent(QMouseEvent* event)
{
    if (!open || event->button() != Qt::LeftButton)
        return;
    if (const auto id = segmentAt(storageBarSegments(m_storage, width()), event->position().x()))
        open(*id);
}

bool StorageBar::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const auto id = segmentAt(storageBarSegments(m_storage, width()), help->pos().x());
        for (const StoragePart& part : m_storage.parts)
            if (id == part.id) {
                QToolTip::showText(help->globalPos(),
                                   QString::fromStdString(
                                       localized("%@: %@", "Storage bar: a group's name and size",
                                                 {part.title, part.shown})),
                                   this);
                return true;
            }
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

} // namespace korvane::app
