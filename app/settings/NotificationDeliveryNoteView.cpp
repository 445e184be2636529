#include "settings/NotificationDeliveryNoteView.h"

#include "components/Components.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "settings/AlertsSettingsPresentation.h"

#include <QHBoxLayout>
#include <QPointer>

namespace korvane::app {

NotificationDeliveryNoteView::NotificationDeliveryNoteView(
    PermissionStatus status, std::function<void(PermissionStatus)> setUp, QWidget* parent)
    : QWidget(parent)
    , m_status(status)
{
    setObjectName("notifications.deliveryNote");
    const Appearance a = currentAppearance();
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(16, 8, 16, 8);
    line->setSpacing(8);
    auto* icon = plainLabel(symbolGlyph("bell.slash"), 12);
    setTextColor(icon, Palette::amberText(a));
    line->addWidget(icon, 0, Qt::AlignTop);
    m_note = plainLabel({}, 12);
    m_note->setWordWrap(true);
    setTextColor(m_note, Palette::secondaryText(a));
    line->addWidget(m_note, 1);
    line->addSpacing(8);
    m_button = new QPushButton;
    m_button->setObjectName("notifications.setUp");
    connect(m_button, &QPushButton::clicked, this, [this, setUp] {
        if (setUp)
            setUp(m_status);
    });
    line->addWidget(m_button, 0, Qt::AlignTop);
    m_button->setVisible(static_cast<bool>(setUp));
    setStatus(status);
}

NotificationDeliveryNoteView*
NotificationDeliveryNoteView::make(PermissionStatus status,
                                   std::function<void(PermissionStatus)> setUp)
{
    if (!NotificationDeliveryNote::message(status))
        return nullptr;
    return new NotificationDeliveryNoteView(status, std::move(setUp));
}

std::function<void(PermissionStatus)> NotificationDeliveryNoteView::setUpThrough(AppModel& model)
{
    return [model = QPointer<AppModel>(&model)](PermissionStatus status) {
        if (!model)
            return;
        using namespace NotificationDeliveryNote;
        if (setUpAction(status) == SetUp::requestPermission)
            ModelTask::start([model](std::stop_token) -> QCoro::Task<> {
                if (model)
                    co_await model->askForNotifications();
            });
        else
            model->openSystemSettings(notificationSettingsAddress, notificationSettingsPaneName());
    };
}

void NotificationDeliveryNoteView::setStatus(PermissionStatus status)
{
    m_status = status;
    const auto text = NotificationDeliveryNote::message(status);
    m_note->setText(QString::fromStdString(text.value_or("")));
    m_button->setText(QString::fromStdString(NotificationDeliveryNote::actionTitle(status)));
    setAccessibleName(QString::fromStdString(text.value_or("")));
}

} // namespace korvane::app
