#pragma once

// Binds the Settings window both ways to the application model: every tab
// shows the model's values and redraws when they change (only then); the controls write
// the model, the standard preferences or the actions below. What the app
// controller holds (text size, menu-bar icon, usage counts, Demo Mode, the
// main window) and the model's storage-alert, permission, folder and helper
// operations reach the window through SettingsHost, so the window is built
// against values and callbacks, never against the controller itself.

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>

#ifndef Q_MOC_RUN
#include "components/TextScale.h"
#include "records/BudgetRule.h"
#include "records/PermissionStatus.h"
#include "settings/DriveSettingsPresentation.h"
#include "settings/FolderSettings.h"
#include "settings/PrivacyAdvancedSettings.h"
#include "settings/StorageAlertsSettings.h"
#include "system/PrivilegedHelperAvailability.h"
#include "system/UsageCounts.h"
#endif

class QWidget;

namespace korvane::app {

class AppModel;
class SettingsWindow;

struct SettingsHost {
    // The app controller.
    std::function<TextSize()> textSize;
    // Stores the size when it changed and applies the text scale.
    std::function<void(TextSize)> setTextSize;
    std::function<bool()> showsMenuBarIcon;
    std::function<void(bool)> setShowsMenuBarIcon;
    std::function<UsageCountsSetting()> usageCounts;
    std::function<void(bool)> setUsageCountsEnabled;
    // Default: whether the model's services run in Demo Mode.
    std::function<bool()> isDemoMode;
    std::function<void(bool)> setDemoMode;
    // Opens the main window, or brings it forward.
    std::function<void()> openMainWindow;
    std::function<void(const std::string&)> openURL;
    std::string versionText;
    std::optional<std::string> supportURL;

    // The model's operations.
    std::function<void()> beginStorageAlert;
    std::function<void(const BudgetRule&)> snoozeStorageAlert; // for a week
    std::function<void(const BudgetRule&, bool)> changeStorageAlert;
    std::function<void(const BudgetRule&)> deleteStorageAlert;
    std::function<void(const BudgetRule&)> saveStorageAlert;
    std::function<void()> requestNotificationPermission;
    std::function<void(const std::string& address, const std::string& pane)> openSystemSettings;
    // `ended` runs once the change is over, whatever came of it.
    std::function<void(bool, std::function<void()> ended)> setOpensAtLogin;
    std::function<void()> chooseFolderToKeepAnEyeOn;
    std::function<void(const std::string&)> stopKeepingAnEyeOn;
    std::function<std::optional<PrivilegedHelperAvailability>()> helperAvailability;
    std::function<void()> refreshHelperAvailability;
    std::function<void()> enableAdministratorHelper;
    std::function<void()> disableAdministratorHelper;
    std::function<void()> openLoginItems;

    // Sections other parts of the application make; none leaves them out.
    std::function<QWidget*()> makeUpdatesSection;
    std::function<QWidget*()> makeLegalSection;
};

// The model while it runs; none once it was shut down (replaced) or destroyed.
AppModel* runningModel(const QPointer<AppModel>& model);

// Keeps a Settings window in step with a model. Lives as long as the window
// (it is the window's child); stops for good when the model shuts down (it
// was replaced) or goes away: from then on it neither reads nor writes it.
class SettingsBinding : public QObject {
public:
    SettingsBinding(AppModel& model, SettingsHost host, SettingsWindow& window);

    // The binding of a window made by makeSettingsWindow; none for the
    // window of a failed start.
    static SettingsBinding* of(const SettingsWindow& window);
    // Whether the binding still follows its model.
    bool isBound() const;

    // The controller's values changed (text size, menu-bar icon, usage
    // counts, Demo Mode).
    void controllerChanged();
    // The helper's availability changed.
    void helperChanged();

private:
    // What a tab shows now, at the text size it was drawn at: a signal that
    // changes neither makes nothing again.
    template <class State> struct Shown {
        std::optional<State> state;
        double scale = 0;
        // True (and kept) when `next` differs from what shows.
        bool differs(const State& next);
    };

    void stop();
    void showGeneral();
    void showAlerts();
    void showFolders();
    void showAdvanced();
    void showDrives();
    void showDraft();

    QPointer<AppModel> m_model;
    SettingsHost m_host;
    SettingsWindow& m_window;
    Shown<StorageAlertsSettings::State> m_alerts;
    Shown<FolderSettings::State> m_folders;
    Shown<PrivacyAdvancedSettings::State> m_advanced;
    Shown<std::vector<DriveSettingsPresentation::Row>> m_drives;
};

// The Settings window of `model` with its binding; without a model (the
// application failed to start) the window that only says so.
SettingsWindow* makeSettingsWindow(AppModel* model, SettingsHost host, QWidget* parent = nullptr);

} // namespace korvane::app
