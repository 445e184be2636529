#pragma once

#include "records/PermissionStatus.h"

#include <QWidget>
#include <functional>

namespace korvane::app {

// The note under a switch that notifies: why macOS will not deliver, and the
// one button that fixes it. Built only for statuses that have a note
// (NotificationDeliveryNote::message); `setUp` runs the button's action for
// the status shown.
class NotificationDeliveryNoteView : public QWidget {
public:
    NotificationDeliveryNoteView(PermissionStatus status,
                                 std::function<void(PermissionStatus)> setUp,
                                 QWidget* parent = nullptr);

    // The note for `status`, or none when it has nothing to say.
    static NotificationDeliveryNoteView* make(PermissionStatus status,
                                              std::function<void(PermissionStatus)> setUp);
};

} // namespace korvane::app
