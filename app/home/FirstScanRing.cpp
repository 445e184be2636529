#include "home/FirstScanRing.h"

#include "components/Theme.h"
#include "home/FirstScanRules.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace korvane::app {

namespace {
constexpr double lineWidth = 6;
constexpr double inset = 3;
} // namespace

FirstScanRing::FirstScanRing(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("overview.scanProgress");
    setFixedSize(96, 96);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FirstScanRing::setFraction(double fraction)
{
    const double target = firstScanRingFraction(fraction);
    if (target == m_target)
        return;
    m_target = target;
    const int duration = firstScanRingDuration(reduceMotion());
    if (duration == 0) {
        if (m_animation)
            m_animation->stop();
        m_drawn = target;
        update();
        return;
    }
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setEasingCurve(QEasingCurve::InOutQuad);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_drawn = value.toDouble();
            update();
        });
    }
    m_animation->stop();
    m_animation->setDuration(duration);
    m_animation->setStartValue(m_drawn); // from what is on screen, also mid-way
    m_animation->setEndValue(target);
    m_animation->start();
}

void FirstScanRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = currentAppearance();
    const double side = std::min(width(), height());
    // The strokes are centred on the circle inset by 3 on every side.
    const QRectF circle((width() - side) / 2 + inset, (height() - side) / 2 + inset,
                        side - 2 * inset, side - 2 * inset);
    QColor track = Palette::primaryText(appearance);
    track.setAlphaF(0.1f);
    painter.setPen(QPen(track, lineWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(circle);
    if (m_drawn <= 0)
        return;
    painter.setPen(QPen(Palette::accentText(appearance), lineWidth, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles counter-clockwise from three o'clock, in 1/16 degree.
    const int span = -static_cast<int>(std::lround(m_drawn * 360.0 * 16));
    if (span != 0)
        painter.drawArc(circle, 90 * 16, span);
}

} // namespace korvane::app
