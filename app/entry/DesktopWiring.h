#pragma once

// The live implementation of every platform action a model exposes, given
// to each model the program starts: Show in Files and Open Trash (the storage
// tools' hooks, which the model's own controls use too) and the settings
// panes. When the desktop cannot do what a control asked (no file manager,
// no settings application), the model's toast says so.
//
// Main thread only.

#include <memory>

namespace korvane::app {

class AppModel;
class DesktopActions;

void wireDesktopActions(AppModel& model, std::shared_ptr<const DesktopActions> desktop);

} // namespace korvane::app
