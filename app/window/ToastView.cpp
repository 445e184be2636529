#include "window/ToastView.h"

#include "components/Theme.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace korvane::app {

ToastView::ToastView(QWidget* host)
    : QLabel(host)
    , m_opacity(new QGraphicsOpacityEffect(this))
    , m_animation(new QVariantAnimation(this))
{
    setObjectName("toast");
    setTextFormat(Qt::PlainText);
    setFont(TextScale::font(12));
    setContentsMargins(16, 10, 16, 10);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGraphicsEffect(m_opacity);
    m_animation->setDuration(180);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_shown = v.toDouble();
        m_opacity->setOpacity(m_shown);
        place();
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        if (!m_message)
            hide();
    });
    connect(&TextScale::shared(), &TextScale::factorChanged, this, [this] {
        setFont(TextScale::font(12));
        place();
    });
    host->installEventFilter(this);
    hide();
}

void ToastView::setMessage(const std::optional<std::string>& message)
{
    if (message == m_message)
        return;
    const bool wasShown = m_message.has_value();
    m_message = message;
    if (message) {
        setText(QString::fromStdString(*message));
        setAccessibleName(text());
        show();
        raise();
        if (!wasShown)
            animate(true);
        place();
    } else if (wasShown) {
        animate(false);
    }
}

void ToastView::animate(bool in)
{
    m_animation->stop();
    if (reduceMotion()) {
        m_shown = in ? 1 : 0;
        m_opacity->setOpacity(m_shown);
        if (!in)
            hide();
        place();
        return;
    }
    m_animation->setStartValue(m_shown);
    m_animation->setEndValue(in ? 1.0 : 0.0);
    m_animation->start();
}

void ToastView::place()
{
    QWidget* host = parentWidget();
    if (!host)
        return;
    adjustSize();
    const QSize size = sizeHint().boundedTo(QSize(host->width() - 32, 400));
    resize(size);
    // Slides in from below the bottom edge.
    const int rest = host->height() - 64 - size.height();
    const int away = host->height();
    const int y = static_cast<int>(away + (rest - away) * m_shown);
    move((host->width() - size.width()) / 2, y);
}

bool ToastView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QLabel::eventFilter(watched, event);
}

void ToastView::paintEvent(QPaintEvent* event)
{
    // A capsule of the window's material with a hairline outline (the look
    // without translucency, which this desktop cannot promise).
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance a = currentAppearance();
    const QRectF r = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    painter.fillPath(capsule, Palette::cardBackground(a));
    QColor border = Palette::cardBorder(a);
    border.setAlphaF(border.alphaF() * 0.6);
    painter.setPen(QPen(border, 0.5));
    painter.drawPath(capsule);
    painter.end();
    QLabel::paintEvent(event);
}

} // namespace korvane::app
