#pragma once

// The device backups inside an open plan row whose recipe lets the user
// choose the items: one tick box per offered backup (device name first, then
// newest first), with its detail line, size and a reveal button. Ticking goes
// to the model, which keeps the item's selection in step. Keeps no state;
// update() shows the item's ticks in place.

#include "cleanup/PlanItem.h"

#include <QWidget>

namespace korvane::app {

class AppModel;

class DeviceBackupChoices : public QWidget {
public:
    DeviceBackupChoices(AppModel& model, PlanItem item, QWidget* parent = nullptr);

    // Ticks the boxes of `item`'s targets (the same offer), without a toggle.
    void update(const PlanItem& item);
};

} // namespace korvane::app
