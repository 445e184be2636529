#pragma once

// The program's Settings scene: the Settings window bound to the app
// controller's current model, with the controller's own settings (text size,
// menu-bar icon, usage counts, Demo Mode, updates) and the model's operations
// filled into its SettingsHost. The controller and the model are held
// weakly; an operation whose model was replaced or destroyed does nothing.
//
// Main thread only.

#include "settings/SettingsBinding.h"

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace korvane::app {

class AppController;

// The host for `model`, the controller's current model. `openMainWindow`
// opens the main window or brings it forward.
SettingsHost settingsHost(AppController& controller, AppModel& model,
                          std::function<void()> openMainWindow, std::function<void()> openLegal = {});

// The Settings window for the controller's current model, redrawn when the
// controller's values change; the window of a failed start without a model.
// When the controller replaces the model, this window stops following it:
// the scene then makes a new one for the new model.
// `openLegal` opens the Legal window on the controller's selection.
SettingsWindow* makeSettingsView(AppController& controller, AppModel* model,
                                 std::function<void()> openMainWindow, QWidget* parent = nullptr,
                                 std::function<void()> openLegal = {});

// Makes the main window show the privacy set-up sheet and the one-time
// usage-counts notice (instead of their placeholders). The set-up sheet's
// own buttons close the main window's sheet, whose dismissal finishes the
// set-up (RootView::permissionSetupDismissed). The notice records the choice
// with the controller `controller` answers, then closes. Register before the
// first main window is made.
void registerSettingsSheets(std::function<AppController*()> controller);

// Asks the user for a folder, over `parent`: its path; none when cancelled.
using FolderPicker = std::function<std::optional<std::string>(QWidget* parent)>;
// The desktop's: a modal folder picker starting in the home folder.
FolderPicker liveFolderPicker();
// The picker "Add Folder…" asks. None until the program's scenes give the
// live one (KorvaneApp), so that nothing else opens a modal dialog; tests
// give their own.
void setFolderPicker(FolderPicker picker);

// "Add Folder…": asks the folder picker; the chosen folder is kept an eye
// on, or an alert says why it cannot be. The folder's home-relative path as
// the pinned folders hold it; none when cancelled, refused, or without a
// picker.
std::optional<std::string> chooseFolderToKeepAnEyeOn(AppModel& model, QWidget* parent);

// The folder to pin for the one chosen: in Demo Mode (`demoHome` given) a
// folder inside the real home moves to the same place in the demo home;
// anything else stays as chosen.
std::string folderToPin(const std::string& chosen, const std::string& realHome,
                        const std::optional<std::string>& demoHome);

} // namespace korvane::app
