#include "window/StatusCluster.h"

#include "components/Components.h"
#include "components/QtText.h"
#include "support/Localized.h"
#include "window/ScanFailurePopover.h"
#include "window/SymbolTitle.h"

#include <QAccessible>
#include <QDateTime>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace korvane::app {

ProgressRing::ProgressRing(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(12, 12);
}

void ProgressRing::setFraction(std::optional<double> fraction)
{
    m_fraction = fraction;
    followState();
    update();
}

void ProgressRing::followState()
{
    // A scan that ends before its first progress hides the ring: its timer
    // stops with it instead of waking the application for nothing.
    const bool spins = !m_fraction && isVisible() && !reduceMotion();
    if (spins && m_timer == 0)
        m_timer = startTimer(80);
    if (!spins && m_timer != 0) {
        killTimer(m_timer);
        m_timer = 0;
    }
}

void ProgressRing::showEvent(QShowEvent*)
{
    followState();
}

void ProgressRing::hideEvent(QHideEvent*)
{
    followState();
}

void ProgressRing::timerEvent(QTimerEvent*)
{
    m_spin = (m_spin + 30) % 360;
    update();
}

void ProgressRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = Palette::secondaryText(currentAppearance());
    QColor track = color;
    track.setAlphaF(0.25);
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(QPen(track, 2));
    painter.drawEllipse(r);
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    if (m_fraction) {
        const double f = std::clamp(*m_fraction, 0.0, 1.0);
        painter.drawArc(r, 90 * 16, static_cast<int>(-360 * 16 * f));
    } else {
        painter.drawArc(r, (90 - m_spin) * 16, -90 * 16);
    }
}

StatusCluster::StatusCluster(QWidget* parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    const Appearance a = currentAppearance();
    auto* stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);

    // The width reserve: never drawn, never announced; only a minimum width.
    m_reserve = new QLabel(this);
    m_reserve->setVisible(false);

    m_label = plainLabel("", 10, std::nullopt, this);
    m_label->setObjectName("toolbar.statusTitle");
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextColor(m_label, Palette::secondaryText(a));

    m_progressRow = new QWidget(this);
    auto* row = new QHBoxLayout(m_progressRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addStretch(1);
    m_ring = new ProgressRing(m_progressRow);
    m_ring->setObjectName("toolbar.progressRing");
    row->addWidget(m_ring, 0, Qt::AlignVCenter);
    m_progressTitle = plainLabel("", 10, std::nullopt, m_progressRow);
    m_progressTitle->setObjectName("toolbar.progressTitle");
    setTextColor(m_progressTitle, Palette::secondaryText(a));
    row->addWidget(m_progressTitle, 0, Qt::AlignVCenter);

    m_failure = new QToolButton(this);
    m_failure->setObjectName("toolbar.scanFailed");
    m_failure->setAutoRaise(true);
    m_failure->setToolButtonStyle(Qt::ToolButtonTextOnly);
    setTextColor(m_failure, Palette::amberText(a));
    connect(m_failure, &QToolButton::clicked, this, [this] { showFailure(); });

    for (QWidget* w :
         {static_cast<QWidget*>(m_label), m_progressRow, static_cast<QWidget*>(m_failure)})
        stack->addWidget(w);

    m_timer->setInterval(30'000);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (onTick)
            onTick();
    });
    m_timer->start();
    connect(&TextScale::shared(), &TextScale::factorChanged, this, [this] { applyFonts(); });
    applyFonts();
    setStatus({});
}

void StatusCluster::applyFonts()
{
    const QFont font = TextScale::font(10);
    for (QWidget* w : {static_cast<QWidget*>(m_label), static_cast<QWidget*>(m_progressTitle),
                       static_cast<QWidget*>(m_failure)})
        w->setFont(font);
    // The widest sample title, drawn like the normal label, sets the minimum.
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const auto& sample : ScanStatus::widthSamples(
             Date::fromSecondsSince1970(static_cast<double>(QDateTime::currentSecsSinceEpoch())),
             TextLocale::current()))
        widest =
            std::max(widest, metrics.horizontalAdvance(qt(withSymbol("checkmark.circle", sample))));
    setMinimumWidth(widest + 8);
}

void StatusCluster::setStatus(const ScanStatus& status)
{
    m_status = status;
    auto* stack = static_cast<QStackedLayout*>(layout());
    const QString title = qt(withSymbol(
        status.symbol.value_or(status.tone == ScanStatus::Tone::warning ? "exclamationmark.triangle"
                                                                        : "checkmark.circle"),
        status.title));
    switch (status.tone) {
    case ScanStatus::Tone::normal:
        m_label->setText(title);
        stack->setCurrentWidget(m_label);
        break;
    case ScanStatus::Tone::progress:
        m_ring->setFraction(status.fractionCompleted);
        m_progressTitle->setText(qt(status.title));
        stack->setCurrentWidget(m_progressRow);
        break;
    case ScanStatus::Tone::warning:
        m_failure->setText(title);
        stack->setCurrentWidget(m_failure);
        break;
    }
    if (status.tone != ScanStatus::Tone::warning && m_popover)
        m_popover->close();
    setObjectName(status.tone == ScanStatus::Tone::progress ? "toolbar.scanProgress"
                                                            : "toolbar.lastScan");
    setToolTip(qt(status.help));
    setAccessibleName(qt(status.accessibilityLabel));
    m_failure->setAccessibleName(qt(status.accessibilityLabel));
    updateGeometry();
}

void StatusCluster::showFailure()
{
    if (m_status.tone != ScanStatus::Tone::warning)
        return;
    if (m_popover)
        m_popover->close();
    m_popover = new ScanFailurePopover(m_status.failureMessage.value_or(std::string()), this);
    m_popover->onPrivacyAccess = [this] {
        if (onPrivacyAccess)
            onPrivacyAccess();
    };
    m_popover->onTryAgain = [this] {
        if (onTryAgain)
            onTryAgain();
    };
    m_popover->openBelow(m_failure);
}

} // namespace korvane::app
