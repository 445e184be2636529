#include "components/OpportunityRow.h"

#include "cleanup/PlanItem.h"
#include "components/ComponentRules.h"
#include "components/Components.h"
#include "text/ByteFormat.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace korvane::app {

namespace {
// A one-line plain text that is cut with an ellipsis instead of pushing its
// neighbours out of the row.
class ElidedLabel : public QLabel {
public:
    ElidedLabel(const QString& text, QWidget* parent)
        : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setText(text);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};
} // namespace

OpportunityRow::OpportunityRow(const PlanItem& item, QWidget* parent)
    : QWidget(parent)
{
    setObjectName("opportunity.row");
    const Appearance a = currentAppearance();
    const QColor secondary = Palette::secondaryText(a);
    const StorageCategory category = item.finding.category;

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);

    auto* icon = plainLabel(symbolGlyph(symbolName(category)), 13, std::nullopt, this);
    icon->setFixedWidth(22);
    icon->setAlignment(Qt::AlignCenter);
    setTextColor(icon, color(displayGroup(category), a));
    row->addWidget(icon);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new ElidedLabel(QString::fromStdString(item.action.title), this);
    titleLabel->setObjectName("opportunity.title");
    titleLabel->setFont(TextScale::font(13));
    texts->addWidget(titleLabel);
    auto* details = new QHBoxLayout;
    details->setSpacing(6);
    details->addWidget(new SafetyLabel(item.finding.safety.level, this));
    auto* dot = plainLabel(symbolGlyph("circle.fill"), 10, std::nullopt, this);
    setTextColor(dot, secondary);
    details->addWidget(dot);
    auto* owner = new ElidedLabel(QString::fromStdString(item.finding.owner.name), this);
    owner->setFont(TextScale::font(10));
    setTextColor(owner, secondary);
    details->addWidget(owner, 1);
    texts->addLayout(details);
    row->addLayout(texts, 1);

    row->addSpacing(8);
    auto* size = new BytesText(item.action.estimatedBytes, true, this);
    size->setObjectName("opportunity.size");
    size->setFont(TextScale::font(13, QFont::Medium));
    size->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(size);
    auto* chevron = plainLabel(symbolGlyph("chevron.right"), 10, QFont::DemiBold, this);
    setTextColor(chevron, secondary);
    row->addWidget(chevron);

    // One element for assistive technology: the title, the safety, the owner and the size.
    setAccessibleName(QString::fromStdString(
        item.action.title + ", " + korvane::title(item.finding.safety.level) + ", " +
        item.finding.owner.name + ", " + size->accessibleName().toStdString()));
}

} // namespace korvane::app
