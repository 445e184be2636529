#include "components/FinishCheck.h"

#include "components/ComponentRules.h"
#include "components/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QVariantAnimation>

namespace korvane::app {

FinishCheck::FinishCheck(const std::string& systemName, double baseSize, QWidget* parent)
    : QWidget(parent)
    , m_glyph(QString::fromStdString(symbolGlyph(systemName)))
    , m_baseSize(baseSize)
{
    setObjectName("finishCheck");
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&TextScale::shared(), &TextScale::factorChanged, this, [this] { updateGeometry(); });
}

QSize FinishCheck::sizeHint() const
{
    // The size of the drawn symbol, whether or not it has been drawn in yet.
    const QFontMetrics metrics(TextScale::font(m_baseSize, QFont::DemiBold));
    return metrics.boundingRect(m_glyph).size().expandedTo(QSize(1, 1)) + QSize(4, 4);
}

void FinishCheck::showEvent(QShowEvent*)
{
    if (m_shown)
        return;
    m_shown = true;
    if (reduceMotion()) {
        m_progress = 1;
        update();
        return;
    }
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(500);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_progress = v.toDouble();
        update();
    });
    m_animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void FinishCheck::paintEvent(QPaintEvent*)
{
    const FinishCheckFrame frame = finishCheckFrame(m_progress);
    if (frame.opacity <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(frame.opacity);
    p.translate(rect().center());
    p.scale(frame.scale, frame.scale);
    p.translate(-rect().center());
    p.setFont(TextScale::font(m_baseSize, QFont::DemiBold));
    p.setPen(Palette::greenText(currentAppearance()));
    p.drawText(rect(), Qt::AlignCenter, m_glyph);
}

} // namespace korvane::app
