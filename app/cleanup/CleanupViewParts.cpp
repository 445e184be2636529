#include "cleanup/CleanupViewParts.h"

#include "components/ComponentRules.h"
#include "components/Components.h"
#include "components/QtText.h"
#include "components/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace korvane::app {

QWidget* makeUnavailableView(const std::string& symbol, const std::string& title,
                             const std::string& description, QWidget* parent)
{
    auto* view = new QWidget(parent);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(8);
    column->addStretch(1);
    auto* icon = makeSymbolLabel(symbol, 40, Palette::secondaryText(currentAppearance()), view);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* heading = plainLabel(title, 17, QFont::DemiBold, view);
    heading->setObjectName("unavailable.title");
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading, 0, Qt::AlignHCenter);
    // Centred by stretches, not by an alignment: an aligned label is given
    // its preferred width while its height is reckoned for another, and a
    // wrapped description loses its last line.
    auto* text = makeSecondaryText(description, 13, view);
    text->setObjectName("unavailable.description");
    text->setAlignment(Qt::AlignHCenter);
    text->setMaximumWidth(480);
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(text, 1000);
    centred->addStretch(1);
    column->addLayout(centred);
    column->addStretch(1);
    view->setAccessibleName(qt(title));
    return view;
}

QLabel* makeSymbolLabel(std::string_view symbol, double baseSize, const QColor& tint,
                        QWidget* parent)
{
    auto* label = plainLabel(symbolGlyph(symbol), baseSize, std::nullopt, parent);
    setTextColor(label, tint);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel* makeSecondaryText(const std::string& text, double baseSize, QWidget* parent)
{
    auto* label = makeWrappingText(text, baseSize, std::nullopt, parent);
    setTextColor(label, Palette::secondaryText(currentAppearance()));
    return label;
}

QLabel* makeWrappingText(const std::string& text, double baseSize,
                         std::optional<QFont::Weight> weight, QWidget* parent)
{
    auto* label = plainLabel(text, baseSize, weight, parent);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

QWidget* makeSectionHeading(const std::string& title, const std::string& subtitle,
                            QWidget* trailing, QWidget* parent, QLabel** subtitleLabel)
{
    auto* heading = new QWidget(parent);
    auto* row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = plainLabel(title, 15, QFont::DemiBold, heading);
    titleLabel->setAccessibleDescription("heading");
    texts->addWidget(titleLabel);
    QLabel* subtitleText = makeSecondaryText(subtitle, 12, heading);
    texts->addWidget(subtitleText);
    if (subtitleLabel)
        *subtitleLabel = subtitleText;
    row->addLayout(texts, 1);
    if (trailing) {
        trailing->setParent(heading);
        row->addWidget(trailing, 0, Qt::AlignTop);
    }
    return heading;
}

QWidget* makeDivider(Qt::Orientation orientation, QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Palette::cardBorder(currentAppearance()));
    line->setPalette(palette);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

void rememberDisclosure(std::set<std::string>& open, const std::string& id, bool isOpen)
{
    if (isOpen)
        open.insert(id);
    else
        open.erase(id);
}

} // namespace korvane::app
