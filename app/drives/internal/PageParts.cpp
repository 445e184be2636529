#include "drives/internal/PageParts.h"

#include "components/Components.h"
#include "components/Theme.h"

#include <QVBoxLayout>

namespace korvane::app::drives_internal {

QLabel* secondaryLabel(const std::string& text, double size)
{
    QLabel* label = plainLabel(text, size);
    label->setWordWrap(true);
    setTextColor(label, Palette::secondaryText(currentAppearance()));
    return label;
}

void clearLayout(QVBoxLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            while (QLayoutItem* child = inner->takeAt(0)) {
                if (QWidget* widget = child->widget()) {
                    widget->hide();
                    widget->deleteLater();
                }
                delete child;
            }
        }
        delete item;
    }
}

} // namespace korvane::app::drives_internal
