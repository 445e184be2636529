#include "components/RollingDigitsLabel.h"

#include "components/QtText.h"
#include "components/Theme.h"

#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace korvane::app {

RollingDigitsLabel::RollingDigitsLabel(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void RollingDigitsLabel::setText(const std::string& text)
{
    if (text == m_text)
        return;
    m_columns = rollingColumns(m_text, text);
    m_text = text;
    setAccessibleName(qt(text));
    updateGeometry();
    if (m_animation)
        m_animation->stop();
    const int duration = rollingDigitsDuration(reduceMotion());
    if (duration == 0 || !isVisible()) {
        setRollProgress(1);
        return;
    }
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        // The easing is applied per frame by rollingFrame.
        connect(m_animation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { setRollProgress(value.toDouble()); });
    }
    m_animation->setDuration(duration);
    setRollProgress(0);
    m_animation->start();
}

void RollingDigitsLabel::setRollProgress(double progress)
{
    m_progress = std::clamp(std::isnan(progress) ? 1.0 : progress, 0.0, 1.0);
    update();
}

QSize RollingDigitsLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(qt(m_text)) + 1, metrics.height()};
}

QSize RollingDigitsLabel::minimumSizeHint() const
{
    // Narrower than the text is fine: it is cut with an ellipsis.
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("…")) * 4, metrics.height()};
}

void RollingDigitsLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetricsF metrics(font());
    const double lineHeight = metrics.height();
    const double top = std::floor((height() - lineHeight) / 2);
    const double baseline = top + metrics.ascent();
    const QString whole = qt(m_text);
    if (!isRolling() && metrics.horizontalAdvance(whole) > width()) {
        painter.drawText(QPointF(0, baseline), metrics.elidedText(whole, Qt::ElideRight, width()));
        return;
    }
    // Column by column, still or not, so that nothing shifts when a roll
    // ends. A roll shows inside the line's own box: what leaves upward and
    // what arrives from below are cut at its edges.
    const RollingFrame frame = rollingFrame(m_progress);
    double x = 0;
    for (const RollingColumn& column : m_columns) {
        const QString from = qt(column.from);
        const QString to = qt(column.to);
        if (!column.rolls()) {
            painter.drawText(QPointF(x, baseline), to);
            x += metrics.horizontalAdvance(to);
            continue;
        }
        const double fromWidth = metrics.horizontalAdvance(from);
        const double toWidth = metrics.horizontalAdvance(to);
        const double width = fromWidth + (toWidth - fromWidth) * frame.share;
        painter.save();
        painter.setClipRect(QRectF(x, top, width, lineHeight));
        painter.setOpacity(frame.leavingOpacity);
        painter.drawText(QPointF(x, baseline + frame.leavingOffset * lineHeight), from);
        painter.setOpacity(frame.arrivingOpacity);
        painter.drawText(QPointF(x, baseline + frame.arrivingOffset * lineHeight), to);
        painter.restore();
        x += width;
    }
}

} // namespace korvane::app
