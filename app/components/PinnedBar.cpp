#include "components/PinnedBar.h"

#include "components/Components.h"

#include <QFrame>
#include <QPainter>
#include <QVBoxLayout>

namespace korvane::app {

namespace {
// The bar's material: the window colour, slightly lifted toward the card
// colour so that the bar reads as a surface above the scrolling content.
class BarMaterial : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const Appearance a = currentAppearance();
        QColor base = Palette::windowBackground(a);
        const QColor card = Palette::cardBackground(a);
        base = QColor::fromRgbF(base.redF() * 0.6f + card.redF() * 0.4f,
                                base.greenF() * 0.6f + card.greenF() * 0.4f,
                                base.blueF() * 0.6f + card.blueF() * 0.4f);
        p.fillRect(rect(), base);
    }
};
} // namespace

PinnedBar::PinnedBar(QWidget* content, QWidget* bar, QMargins padding, QWidget* parent)
    : QWidget(parent)
    , m_bar(bar)
    , m_content(content)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* material = new BarMaterial(this);
    material->setObjectName("pinnedBar");
    auto* row = new QHBoxLayout(material);
    row->setContentsMargins(padding);
    // The bar takes nearly all the width up to its maximum; beyond it the two
    // stretches share what is left, keeping the bar centred.
    row->setSpacing(0);
    row->addStretch(1);
    row->addWidget(bar, 10000);
    row->addStretch(1);
    column->addWidget(material);
    auto* divider = new QFrame(this);
    divider->setObjectName("pinnedBar.divider");
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    column->addWidget(divider);
    column->addWidget(content, 1);
}

PinnedBar* PinnedBar::selectionBar(QWidget* content, SelectionBar* bar, QWidget* parent)
{
    return new PinnedBar(content, bar, QMargins(0, 0, 0, 0), parent);
}

PinnedBar* PinnedBar::topBar(QWidget* content, QWidget* bar, QWidget* parent)
{
    return new PinnedBar(content, bar, QMargins(24, 12, 24, 12), parent);
}

} // namespace korvane::app
