#pragma once

#include "settings/PermissionSetupSheet.h"

namespace korvane::app {

class AppModel;

// The privacy set-up sheet over the main window for `model`: its rows follow
// the model's permissions and whether System Settings was opened from it.
// Outside Demo Mode the sheet reads the services' permission provider every
// 2 s into the model (which notifies only when the state changed), unless
// `actions` brings its own reading. The other actions are the model's set-up
// operations, as the caller wires them.
PermissionSetupSheet* makePermissionSetupSheet(AppModel& model,
                                               PermissionSetupSheet::Actions actions,
                                               QWidget* parent = nullptr);

} // namespace korvane::app
