/*
 * Shows a header row that opens and closes the content below it by animating the height of a clip
 * around that content. A click and a direct call both go through `setExpanded`, which flips the
 * state at once and then moves the clip through `showShare`. `m_share` keeps how far open the clip
 * is, so a change made in mid-motion carries on from there.
 */
#include "components/SmoothDisclosure.h"

#include "components/ComponentRules.h"
#include "components/Components.h"
#include "components/RowButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace korvane::app {

SmoothDisclosure::SmoothDisclosure(QWidget* label, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* line = new QWidget;
    auto* lineLayout = new QHBoxLayout(line);
    lineLayout->setContentsMargins(0, 2, 0, 2);
    lineLayout->setSpacing(6);
    m_chevron = plainLabel(symbolGlyph("arrowtriangle.right.fill"), 10, QFont::DemiBold, line);
    m_chevron->setFixedWidth(12);
    lineLayout->addWidget(m_chevron);
    lineLayout->addWidget(label, 1);
    m_header = new RowButton(line, this);
    m_header->setObjectName("disclosure.toggle");
    m_header->setCheckable(true);
    column->addWidget(m_header);

    // The content sits in a clip whose height follows the spring.
    m_clip = new QWidget(this);
    auto* clipLayout = new QVBoxLayout(m_clip);
    clipLayout->setContentsMargins(0, 0, 0, 0);
    clipLayout->addWidget(content);
    column->addWidget(m_clip);
    m_clip->setVisible(false);

    // Only a toggle of the button itself reports: `setExpanded` called from code changes the
    // button with its signals blocked, so the callback stays silent.
    connect(m_header, &RowButton::toggled, this, [this](bool on) {
        setExpanded(on);
        if (onExpandedChanged)
            onExpandedChanged(on);
    });
}

void SmoothDisclosure::showShare(double share)
{
    m_share = share;
    if (share >= 1) {
        // Fully open, the cap is lifted so that the content can still grow.
        m_clip->setMaximumHeight(QWIDGETSIZE_MAX);
        m_clip->setVisible(true);
    } else if (share <= 0) {
        m_clip->setVisible(false);
    } else {
        m_clip->setVisible(true);
        // A size hint of 200 at share 0.25 caps the clip at 50.
        m_clip->setMaximumHeight(int(m_clip->sizeHint().height() * share));
    }
}

void SmoothDisclosure::setExpanded(bool expanded)
{
    if (m_header->isChecked() != expanded) {
        // Keeps the button in step without reporting the change back.
        const QSignalBlocker block(m_header);
        m_header->setChecked(expanded);
    }
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_chevron->setText(QString::fromStdString(
        symbolGlyph(expanded ? "arrowtriangle.down.fill" : "arrowtriangle.right.fill")));
    // Stopped ahead of the jump below as well, or a running animation would overwrite it.
    if (m_animation)
        m_animation->stop();
    const double target = expanded ? 1 : 0;
    if (reduceMotion() || !isVisible()) {
        showShare(target);
        return;
    }
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setDuration(smoothDisclosureMilliseconds);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
    }
    // Drops the previous run's handler, which would go on setting heights from its own `from` and
    // `target`.
    m_animation->disconnect(this);
    // Closing at share 0.6 starts from 0.6: an eased value of 0.5 then shows 0.6 - 0.6 * 0.5 =
    // 0.3.
    const double from = m_share;
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this, from, target](const QVariant& v) {
                showShare(from + (target - from) * smoothDisclosureShare(v.toDouble()));
            });
    m_animation->start();
}

} // namespace korvane::app
