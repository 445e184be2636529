#include "components/CardTable.h"

#include "components/ComponentRules.h"
#include "components/Theme.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QVBoxLayout>

namespace korvane::app {

CardTable::CardTable(QAbstractItemView* table, bool alternatesRowBackgrounds, QWidget* parent)
    : QFrame(parent)
    , m_table(table)
{
    setObjectName("cardTable");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 2, 1, 2);
    layout->addWidget(table);
    table->setFrameShape(QFrame::NoFrame);
    table->setAlternatingRowColors(alternatesRowBackgrounds);
    // The card paints the background; the table's viewport stays clear.
    table->viewport()->setAutoFillBackground(false);
    table->setAutoFillBackground(false);
    QPalette palette = table->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    table->setPalette(palette);
}

void CardTable::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = currentAppearance();
    const CardStroke stroke = cardBorderStroke(isHighContrast(a));
    QColor border = Palette::cardBorder(a);
    border.setAlphaF(float(border.alphaF() * stroke.opacity));
    // Stroked inside the edge.
    const double inset = stroke.width / 2;
    p.setBrush(Palette::cardBackground(a));
    p.setPen(QPen(border, stroke.width));
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 12, 12);
}

} // namespace korvane::app
