#include "settings/SettingsBinding.h"

#include "model/AppModel.h"
#include "model/AutomaticChecks.h"
#include "model/DrivesModel.h"
#include "services/UserDefaults.h"
#include "support/Clock.h"
#include "settings/AlertsSettingsPresentation.h"
#include "settings/DriveSettings.h"
#include "settings/FolderSettings.h"
#include "settings/GeneralSettings.h"
#include "settings/GeneralSettingsPresentation.h"
#include "settings/PrivacyAdvancedSettings.h"
#include "settings/SettingsWindow.h"
#include "settings/StorageAlertsSettings.h"
#include "window/FreeSpaceText.h"

#include <algorithm>

namespace korvane::app {

namespace {
template <class F, class... Args> void call(const F& f, Args&&... args)
{
    if (f)
        f(std::forward<Args>(args)...);
}

void setUpNotifications(const SettingsHost& host, PermissionStatus status)
{
    using namespace NotificationDeliveryNote;
    if (setUpAction(status) == SetUp::requestPermission)
        call(host.requestNotificationPermission);
    else
        call(host.openSystemSettings, std::string(notificationSettingsAddress),
             notificationSettingsPaneName());
}
} // namespace

AppModel* runningModel(const QPointer<AppModel>& model)
{
    return model && !model->isShutDown() ? model.data() : nullptr;
}

template <class State> bool SettingsBinding::Shown<State>::differs(const State& next)
{
    const double now = TextScale::shared().factor();
    if (state == next && scale == now)
        return false;
    state = next;
    scale = now;
    return true;
}

SettingsBinding::SettingsBinding(AppModel& model, SettingsHost host, SettingsWindow& window)
    : QObject(&window)
    , m_model(&model)
    , m_host(std::move(host))
    , m_window(window)
{
    setObjectName("settings.binding");
    if (!m_host.isDemoMode)
        m_host.isDemoMode = [model = QPointer<AppModel>(&model)] {
            return model && model->services().isDemo;
        };

    window.setTab(model.settingsTab());
    window.onTabChanged = [this](SettingsTab tab) {
        if (AppModel* live = runningModel(m_model))
            live->setSettingsTab(tab);
    };
    // The Drives tab lists the drives mounted now: read again (never
    // measured) whenever it comes into view.
    const auto refreshDrives = [this] {
        if (AppModel* live = runningModel(m_model); live && live->settingsTab() == SettingsTab::drives)
            live->drives().refresh(false);
    };
    connect(&model, &AppModel::settingsTabChanged, this, [this, refreshDrives] {
        if (AppModel* live = runningModel(m_model))
            m_window.setTab(live->settingsTab());
        refreshDrives();
    });
    refreshDrives();
    for (auto signal : {&DrivesModel::connectedDrivesChanged, &DrivesModel::knownDrivesChanged,
                        &DrivesModel::includedDrivesChanged, &DrivesModel::scansChanged})
        connect(&model.drives(), signal, this, &SettingsBinding::showDrives);

    for (auto signal : {&AppModel::permissionsChanged, &AppModel::showsAppSizesInSpotlightChanged})
        connect(&model, signal, this, &SettingsBinding::showGeneral);
    for (auto signal : {&AppModel::budgetsChanged, &AppModel::budgetEvaluationsChanged,
                        &AppModel::permissionsChanged, &AppModel::warnsAboutFreeSpaceDropsChanged,
                        &AppModel::volumeReadingChanged, &AppModel::latestScanChanged,
                        &AppModel::snapshotsChanged})
        connect(&model, signal, this, &SettingsBinding::showAlerts);
    for (auto signal : {&AppModel::pinnedFoldersChanged, &AppModel::snapshotsChanged})
        connect(&model, signal, this, &SettingsBinding::showFolders);
    for (auto signal : {&AppModel::permissionsChanged, &AppModel::showsRecoveryGuideChanged,
                        &AppModel::helperAvailabilityChanged})
        connect(&model, signal, this, &SettingsBinding::showAdvanced);
    connect(&model, &AppModel::budgetDraftChanged, this, &SettingsBinding::showDraft);
    connect(&model, &AppModel::permissionsChanged, this, [this] {
        if (m_model && m_window.editor())
            m_window.editor()->setNotifications(m_model->permissions().notifications);
    });
    connect(&TextScale::shared(), &TextScale::factorChanged, this, [this] {
        showGeneral();
        showAlerts();
        showFolders();
        showDrives();
        showAdvanced();
    });

    connect(&model, &AppModel::isShutDownChanged, this, [this] {
        if (m_model && m_model->isShutDown())
            stop();
    });

    showGeneral();
    showAlerts();
    showFolders();
    showDrives();
    showAdvanced();
    showDraft();
}

SettingsBinding* SettingsBinding::of(const SettingsWindow& window)
{
    return static_cast<SettingsBinding*>(
        window.findChild<QObject*>(QStringLiteral("settings.binding"), Qt::FindDirectChildrenOnly));
}

bool SettingsBinding::isBound() const
{
    return runningModel(m_model) != nullptr;
}

void SettingsBinding::stop()
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    disconnect(&TextScale::shared(), nullptr, this, nullptr);
    m_model = nullptr;
    m_window.onTabChanged = nullptr;
}

void SettingsBinding::controllerChanged()
{
    // Reads the model too: nothing once it stopped.
    showGeneral();
    showAdvanced();
}

void SettingsBinding::helperChanged()
{
    showAdvanced();
}

void SettingsBinding::showGeneral()
{
    if (!runningModel(m_model))
        return;
    const auto& defaults = m_model->permissionSetupDefaults(); // the standard defaults
    GeneralSettings::State state;
    state.textSize = m_host.textSize ? m_host.textSize() : TextSize::standard;
    state.freeSpaceShows = storedFreeSpaceShows(defaults.get());
    state.openAtLogin = m_model->permissions().openAtLogin;
    state.showsAppSizesInSpotlight = m_model->showsAppSizesInSpotlight();
    state.showsMenuBarIcon = m_host.showsMenuBarIcon ? m_host.showsMenuBarIcon() : true;
    state.notifications = m_model->permissions().notifications;
    if (m_host.usageCounts)
        state.usageCounts = m_host.usageCounts();
    state.versionText = m_host.versionText;
    state.supportURL = m_host.supportURL;
    state.scheduleHours =
        defaults ? AutomaticChecks::hours(*defaults) : AutomaticChecks::defaultHours;
    m_window.pages().general->show(state);
}

void SettingsBinding::showAlerts()
{
    if (!runningModel(m_model))
        return;
    StorageAlertsSettings::State state;
    state.budgets = m_model->budgets();
    state.evaluations = m_model->budgetEvaluations();
    state.notifications = m_model->permissions().notifications;
    state.notificationServiceAnswers = m_model->permissions().notificationServiceAnswers;
    state.warnsAboutFreeSpaceDrops = m_model->warnsAboutFreeSpaceDrops();
    const auto volume = m_model->currentVolume();
    state.volumeTotalBytes = volume ? volume->totalBytes : 0;
    if (m_alerts.differs(state))
        m_window.pages().alerts->show(state);
}

void SettingsBinding::showFolders()
{
    if (!runningModel(m_model))
        return;
    FolderSettings::State state;
    state.pinnedFolders = m_model->pinnedFolders();
    if (!m_model->snapshots().empty())
        state.latestFolders = m_model->snapshots().back().folders;
    if (m_folders.differs(state))
        m_window.pages().folders->show(state);
}

void SettingsBinding::showDrives()
{
    if (!runningModel(m_model))
        return;
    const DrivesModel& drives = m_model->drives();
    DriveSettingsPresentation::Input input;
    input.drives = drives.settingsDrives();
    input.included = drives.includedDriveIDs();
    input.status = [&drives](const std::string& id) { return drives.status(id); };
    input.forgetProblems = drives.forgetProblems();
    input.now = m_model->services().now ? m_model->services().now() : SystemClock().now();
    const auto rows = DriveSettingsPresentation::rows(input);
    if (m_drives.differs(rows))
        m_window.pages().drives->show(rows);
}

void SettingsBinding::showAdvanced()
{
    if (!runningModel(m_model))
        return;
    PrivacyAdvancedSettings::State state;
    state.permissions = m_model->permissions();
    state.helperAvailability =
        m_host.helperAvailability ? m_host.helperAvailability() : std::nullopt;
    state.offersRecoveryGuide = m_model->offersRecoveryGuide();
    state.showsRecoveryGuide = m_model->showsRecoveryGuide();
    state.demoMode = m_host.isDemoMode();
    if (m_advanced.differs(state))
        m_window.pages().advanced->show(state);
}

void SettingsBinding::showDraft()
{
    if (!runningModel(m_model))
        return;
    const auto& draft = m_model->budgetDraft();
    if (!draft) {
        m_window.closeEditor();
        return;
    }
    BudgetEditorSheet::Input input;
    input.budget = draft->budget;
    input.isNew = draft->isNew;
    input.rules = std::make_shared<const RuleStore>(m_model->services().ruleStore);
    input.findings = m_model->findings();
    input.notifications = m_model->permissions().notifications;
    BudgetEditorSheet::Actions actions;
    // Both ends clear the draft; the save goes on after the sheet has gone.
    actions.cancel = [this] {
        if (AppModel* live = runningModel(m_model))
            live->setBudgetDraft(std::nullopt);
    };
    actions.save = [this](const BudgetRule& rule) {
        AppModel* live = runningModel(m_model);
        if (!live)
            return;
        live->setBudgetDraft(std::nullopt);
        call(m_host.saveStorageAlert, rule);
    };
    actions.setUpNotifications = [this](PermissionStatus status) {
        setUpNotifications(m_host, status);
    };
    m_window.showEditor(std::move(input), std::move(actions));
}

SettingsWindow* makeSettingsWindow(AppModel* model, SettingsHost host, QWidget* parent)
{
    if (!model)
        return SettingsWindow::failedStart(parent);
    QPointer<AppModel> modelPointer(model);
    auto shared = std::make_shared<SettingsHost>(host);
    const auto preferences = model->permissionSetupDefaults();
    // The preferences have no change signal: what writes them shows the tab again.
    auto binding = std::make_shared<QPointer<SettingsBinding>>();
    const auto refreshGeneral = [binding] {
        if (*binding)
            (*binding)->controllerChanged();
    };

    GeneralSettings::Actions general;
    general.setTextSize = host.setTextSize;
    general.setFreeSpaceShows = [preferences, refreshGeneral](const std::string& tag) {
        if (preferences)
            (void)preferences->set(freeSpaceShowsDefaultsKey, tag);
        refreshGeneral();
    };
    general.setOpensAtLogin = host.setOpensAtLogin;
    general.setShowsAppSizesInSpotlight = [modelPointer](bool on) {
        if (AppModel* live = runningModel(modelPointer))
            live->setShowsAppSizesInSpotlight(on);
    };
    general.openMainWindow = host.openMainWindow;
    general.setShowsMenuBarIcon = host.setShowsMenuBarIcon;
    general.setUsageCountsEnabled = host.setUsageCountsEnabled;
    general.openURL = host.openURL;
    general.setScheduleHours = [modelPointer, preferences, refreshGeneral](std::int64_t hours) {
        if (preferences)
            (void)preferences->set(AutomaticChecks::scheduleHoursKey, hours);
        if (AppModel* live = runningModel(modelPointer))
            live->startScheduledChecks();
        refreshGeneral();
    };
    general.makeUpdatesSection = host.makeUpdatesSection;
    general.makeLegalSection = host.makeLegalSection;

    StorageAlertsSettings::Actions alerts;
    alerts.newAlert = host.beginStorageAlert;
    alerts.setWarnsAboutFreeSpaceDrops = [modelPointer](bool on) {
        if (AppModel* live = runningModel(modelPointer))
            live->setWarnsAboutFreeSpaceDrops(on);
    };
    alerts.setUpNotifications = [shared](PermissionStatus status) {
        setUpNotifications(*shared, status);
    };
    alerts.edit = [modelPointer](const BudgetRule& rule) {
        if (AppModel* live = runningModel(modelPointer))
            live->setBudgetDraft(BudgetDraft{Uuid::random(), rule, false});
    };
    alerts.snooze = host.snoozeStorageAlert;
    alerts.setEnabled = host.changeStorageAlert;
    alerts.remove = host.deleteStorageAlert;

    FolderSettings::Actions folders;
    folders.addFolder = host.chooseFolderToKeepAnEyeOn;
    folders.stopKeepingAnEyeOn = host.stopKeepingAnEyeOn;

    PrivacyAdvancedSettings::Actions advanced;
    advanced.openPrivacyAccess = [modelPointer, shared] {
        AppModel* live = runningModel(modelPointer);
        if (!live)
            return;
        live->openPrivacyAccess();
        call(shared->openMainWindow);
    };
    advanced.setShowsRecoveryGuide = [modelPointer](bool on) {
        if (AppModel* live = runningModel(modelPointer))
            live->setShowsRecoveryGuide(on);
    };
    advanced.refreshHelperAvailability = host.refreshHelperAvailability;
    advanced.enableHelper = host.enableAdministratorHelper;
    advanced.disableHelper = host.disableAdministratorHelper;
    advanced.openLoginItems = host.openLoginItems;
    advanced.setDemoMode = host.setDemoMode;

    DriveSettings::Actions drives;
    drives.setIncluded = [modelPointer](const std::string& driveID, bool included) {
        if (AppModel* live = runningModel(modelPointer))
            if (const auto known = live->drives().knownDrive(driveID))
                live->drives().setIncluded(known->drive, included);
    };
    drives.forget = [modelPointer](const std::string& driveID) {
        if (AppModel* live = runningModel(modelPointer))
            live->drives().forget(driveID);
    };

    SettingsWindow::Tabs tabs{new GeneralSettings(general), new StorageAlertsSettings(alerts),
                              new FolderSettings(folders), new DriveSettings(drives),
                              new PrivacyAdvancedSettings(advanced)};
    auto* window = new SettingsWindow(tabs, parent);
    *binding = new SettingsBinding(*model, std::move(host), *window);
    return window;
}

} // namespace korvane::app
