#pragma once

#include "records/PermissionStatus.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace korvane::app {

class AppModel;

// The note under a switch that notifies: why the system will not deliver,
// and the one button that fixes it. Shown only for statuses that have a note
// (NotificationDeliveryNote::message); `setUp` runs the button's action for
// the status shown, and without one (no notification service answers, so
// nothing can make a notification show) there is no button.
class NotificationDeliveryNoteView : public QWidget {
public:
    NotificationDeliveryNoteView(PermissionStatus status,
                                 std::function<void(PermissionStatus)> setUp,
                                 QWidget* parent = nullptr);

    // The note for `status`, or none when it has nothing to say.
    static NotificationDeliveryNoteView* make(PermissionStatus status,
                                              std::function<void(PermissionStatus)> setUp);
    // The button's action through the model: asks for the permission the
    // first time, else opens the notification settings.
    static std::function<void(PermissionStatus)> setUpThrough(AppModel& model);

    // Says the note of `status` in place; the owner shows the view only
    // while the status has a note.
    void setStatus(PermissionStatus status);
    PermissionStatus status() const { return m_status; }

private:
    PermissionStatus m_status;
    QLabel* m_note;
    QPushButton* m_button;
};

} // namespace korvane::app
