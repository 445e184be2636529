#include "components/StorageRing.h"

#include "components/StorageChartAccessible.h"
#include "components/internal/StorageMotion.h"
#include "support/Localized.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace korvane::app {

StorageRing::StorageRing(QWidget* parent)
    : QWidget(parent)
    , m_motion(new StorageMotion(*this))
{
    setMouseTracking(true);
    installStorageChartAccessibility();
    setObjectName("overview.ring");
    setAccessibleName(QString::fromStdString(localized("Disk usage", "Storage chart: its title")));
    connect(&TextScale::shared(), &TextScale::factorChanged, this, [this] {
        updateGeometry();
        update();
    });
}

void StorageRing::setStorage(const StorageRecord& storage)
{
    if (storage == m_storage)
        return;
    // The arcs move from where they are drawn now, also in the middle of a move.
    m_fromArcs = drawnArcs();
    const bool moves = !m_storage.parts.empty() && m_drawn > 0;
    m_storage = storage;
    m_motion->recordChanged(moves);
    setAccessibleDescription(QString::fromStdString(storageSpokenValue(storage)));
    update();
}

std::vector<StorageArc> StorageRing::drawnArcs() const
{
    return interpolatedArcs(m_fromArcs, storageRingArcs(m_storage), m_motion->recordProgress());
}

bool StorageRing::isMoving() const
{
    return m_motion->isMoving();
}

void StorageRing::setHighlighted(std::optional<std::string> id)
{
    if (id == m_highlighted)
        return;
    m_motion->highlightChanged(m_highlighted, id);
    m_highlighted = std::move(id);
    update();
}

void StorageRing::highlight(std::optional<std::string> id)
{
    setHighlighted(id);
    if (onHighlight)
        onHighlight(m_highlighted);
}

void StorageRing::setDrawn(double drawn)
{
    m_drawn = drawn;
    if (onDrawn)
        onDrawn(drawn);
    update();
}

QSize StorageRing::sizeHint() const
{
    const int side = storageRingSize(TextScale::shared().factor());
    return {side, side};
}

QRectF StorageRing::ringSquare() const
{
    const double side = storageRingSize(TextScale::shared().factor());
    return {(width() - side) / 2, (height() - side) / 2, side, side};
}

std::optional<std::string> StorageRing::arcAt(QPointF point) const
{
    const QRectF square = ringSquare();
    return storageRingArcAt(storageRingArcs(m_storage), point.x() - square.x(),
                            point.y() - square.y(), square.width(), square.height());
}

void StorageRing::showEvent(QShowEvent*)
{
    if (m_drawn >= 1)
        return;
    if (reduceMotion()) {
        setDrawn(1);
        return;
    }
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setDuration(800);
        m_animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_animation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { setDrawn(v.toDouble()); });
    }
    m_animation->setStartValue(m_drawn);
    m_animation->setEndValue(1.0);
    m_animation->start();
}

namespace {
// Qt measures angles counter-clockwise from three o'clock in 1/16 degrees;
// fractions here run clockwise from twelve.
void strokeTrim(QPainter& p, const QRectF& circle, double from, double to)
{
    if (to <= from)
        return;
    const int start = static_cast<int>(std::lround((90.0 - from * 360.0) * 16));
    const int span = -static_cast<int>(std::lround((to - from) * 360.0 * 16));
    if (span != 0)
        p.drawArc(circle, start, span);
}
} // namespace

void StorageRing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = currentAppearance();
    const QRectF square = ringSquare();
    const QRectF circle = square.adjusted(7.5, 7.5, -7.5, -7.5);

    p.setPen(QPen(storageTrackColor(appearance), ringStroke));
    p.drawEllipse(circle);

    for (const StorageArc& arc : drawnArcs()) {
        const ArcTrim trim = storageArcTrim(arc, m_drawn);
        const QColor partColor = storagePartColor(arc.part, m_storage, appearance);
        p.setOpacity(m_motion->opacity(arc.part.id));
        QPen pen(partColor, ringStroke, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        p.setPen(pen);
        strokeTrim(p, circle, trim.from, trim.to);
        if (trim.hatchFrom) {
            QColor band = Palette::cardBackground(appearance);
            band.setAlphaF(0.55f);
            p.setPen(QPen(band, ringStroke, Qt::SolidLine, Qt::FlatCap));
            strokeTrim(p, circle, *trim.hatchFrom, trim.to);
            QPen stripes(storageStripeColor(arc.part, appearance), ringStroke, Qt::CustomDashLine,
                         Qt::FlatCap, Qt::MiterJoin);
            // Qt dash lengths are in units of the pen width.
            stripes.setDashPattern({1.5 / ringStroke, 3.5 / ringStroke});
            stripes.setMiterLimit(10);
            p.setPen(stripes);
            strokeTrim(p, circle, *trim.hatchFrom, trim.to);
        }
    }
    p.setOpacity(1.0);

    if (isHighContrast(appearance)) {
        QColor outline = Palette::primaryText(appearance);
        outline.setAlphaF(0.6f);
        p.setPen(QPen(outline, 1));
        p.drawEllipse(square.adjusted(0.5, 0.5, -0.5, -0.5));
        p.drawEllipse(square.adjusted(15.5, 15.5, -15.5, -15.5));
    }

    const double factor = TextScale::shared().factor();
    const double textWidth = square.width() - 42;
    QFont big = TextScale::font(24, QFont::DemiBold);
    big.setPixelSize(TextScale::wholePointSize(24, factor));
    const QString freeShown = QString::fromStdString(m_storage.freeShown);
    // Shrinks to at most half its size to fit.
    for (int i = 0; i < 12 && QFontMetricsF(big).horizontalAdvance(freeShown) > textWidth &&
                    big.pixelSize() > TextScale::wholePointSize(12, factor);
         ++i)
        big.setPixelSize(big.pixelSize() - 1);
    const QFont small = TextScale::font(12);
    const double bigHeight = QFontMetricsF(big).height();
    const double smallHeight = QFontMetricsF(small).height();
    const double top = square.center().y() - (bigHeight + smallHeight) / 2;
    p.setPen(Palette::primaryText(appearance));
    p.setFont(big);
    p.drawText(QRectF(square.center().x() - textWidth / 2, top, textWidth, bigHeight),
               Qt::AlignCenter, freeShown);
    p.setPen(Palette::secondaryText(appearance));
    p.setFont(small);
    p.drawText(QRectF(square.center().x() - textWidth / 2, top + bigHeight, textWidth, smallHeight),
               Qt::AlignCenter,
               QString::fromStdString(localized("Free", "Storage bar: the disk space not in use")));
}

void StorageRing::mouseMoveEvent(QMouseEvent* event)
{
    highlight(arcAt(event->position()));
}

void StorageRing::leaveEvent(QEvent*)
{
    highlight(std::nullopt);
}

void StorageRing::mousePressEvent(QMouseEvent* event)
{
    if (!open || event->button() != Qt::LeftButton)
        return;
    if (const auto id = arcAt(event->position()))
        open(*id);
}

} // namespace korvane::app
