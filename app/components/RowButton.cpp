#include "components/RowButton.h"

#include "components/ComponentRules.h"
#include "components/Theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace korvane::app {

RowButton::RowButton(QWidget* row, QWidget* parent)
    : QAbstractButton(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row);
    // Clicks on the row's labels and empty space all reach the button.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(row->accessibleName());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // A button is one line high by default; a row of wrapped text grows to
    // the height its width needs.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

double RowButton::tintOpacity() const
{
    return rowButtonTintOpacity(isDown(), m_hovering);
}

QSize RowButton::sizeHint() const
{
    return layout()->sizeHint();
}

QSize RowButton::minimumSizeHint() const
{
    return layout()->minimumSize();
}

void RowButton::paintEvent(QPaintEvent*)
{
    const double opacity = tintOpacity();
    QPainter p(this);
    if (opacity > 0) {
        QColor tint = Palette::primaryText(currentAppearance());
        tint.setAlphaF(float(opacity));
        p.fillRect(rect(), tint);
    }
    // The focus ring only after keyboard navigation, as the style does for buttons.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        QColor ring = Palette::accentText(currentAppearance());
        ring.setAlphaF(0.6f);
        p.setPen(QPen(ring, 1));
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void RowButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RowButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace korvane::app
