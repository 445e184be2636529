#include "settings/NotificationDeliveryNoteView.h"

#include "components/Components.h"
#include "settings/AlertsSettingsPresentation.h"

#include <QHBoxLayout>

namespace korvane::app {

NotificationDeliveryNoteView::NotificationDeliveryNoteView(
    PermissionStatus status, std::function<void(PermissionStatus)> setUp, QWidget* parent)
    : QWidget(parent)
{
    setObjectName("notifications.deliveryNote");
    const Appearance a = currentAppearance();
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(16, 8, 16, 8);
    line->setSpacing(8);
    auto* icon = plainLabel(symbolGlyph("bell.slash"), 12);
    setTextColor(icon, Palette::amberText(a));
    line->addWidget(icon, 0, Qt::AlignTop);
    const std::string text = NotificationDeliveryNote::message(status).value_or("");
    auto* note = plainLabel(text, 12);
    note->setWordWrap(true);
    setTextColor(note, Palette::secondaryText(a));
    line->addWidget(note, 1);
    line->addSpacing(8);
    auto* button =
        new QPushButton(QString::fromStdString(NotificationDeliveryNote::actionTitle(status)));
    button->setObjectName("notifications.setUp");
    connect(button, &QPushButton::clicked, this, [setUp, status] {
        if (setUp)
            setUp(status);
    });
    line->addWidget(button, 0, Qt::AlignTop);
    setAccessibleName(QString::fromStdString(text));
}

NotificationDeliveryNoteView*
NotificationDeliveryNoteView::make(PermissionStatus status,
                                   std::function<void(PermissionStatus)> setUp)
{
    if (!NotificationDeliveryNote::message(status))
        return nullptr;
    return new NotificationDeliveryNoteView(status, std::move(setUp));
}

} // namespace korvane::app
