#include "settings/SettingsScene.h"

#include "components/QtText.h"
#include "model/AppController.h"
#include "model/AppModel.h"
#include "model/PinnedFolders.h"
#include "model/ModelTask.h"
#include "records/FolderSizes.h"
#include "services/BundleInfo.h"
#include "services/DesktopActions.h"
#include "settings/PermissionSetupBinding.h"
#include "settings/SettingsWindow.h"
#include "settings/UpdatesSettings.h"
#include "settings/UsageCountsNotice.h"
#include "support/Localized.h"
#include "system/SystemSettingsLink.h"
#include "trust/LegalViews.h"
#include "window/DetailPages.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <filesystem>

namespace korvane::app {

namespace {

// Starts a model operation in a main-thread task; nothing once the model
// stopped running. `done` runs when it has ended, or at once when it could
// not start.
void runOnModel(const QPointer<AppModel>& model, std::function<QCoro::Task<>(AppModel&)> operation,
                std::function<void()> done = {})
{
    if (!runningModel(model)) {
        if (done)
            done();
        return;
    }
    ModelTask::start([model, operation = std::move(operation),
                      done = std::move(done)](std::stop_token) -> QCoro::Task<> {
        if (AppModel* live = runningModel(model)) {
            QCoro::Task<> task = operation(*live);
            co_await task;
        }
        if (done)
            done();
    });
}

PermissionSetupSheet::Actions permissionSetupActions(AppModel& model, std::function<void()> dismiss)
{
    QPointer<AppModel> m(&model);
    using Done = PermissionSetupSheet::Done;
    PermissionSetupSheet::Actions actions;
    actions.requestPermissions = [m](Done done) {
        runOnModel(
            m, [](AppModel& live) { return live.requestPermissions(); }, std::move(done));
    };
    actions.requestDownloadsAccess = [m](Done done) {
        runOnModel(
            m, [](AppModel& live) { return live.requestDownloadsAccess(false); }, std::move(done));
    };
    actions.setOpensAtLogin = [m](bool on, Done done) {
        runOnModel(
            m, [on](AppModel& live) { return live.setOpensAtLogin(on); }, std::move(done));
    };
    actions.openFullDiskAccessSettings = [m] {
        if (AppModel* live = runningModel(m))
            live->openFullDiskAccessSettings();
    };
    actions.openSystemSettings = [m](const std::string& address, const std::string& pane) {
        if (AppModel* live = runningModel(m))
            live->openSystemSettings(address, pane);
    };
    actions.showApplicationInFileManager = [m] {
        if (AppModel* live = runningModel(m))
            live->showApplicationInFiles();
    };
    actions.quitAndReopen = [m] {
        if (AppModel* live = runningModel(m))
            live->quitAndReopen();
    };
    // Closes the main window's sheet; its dismissal finishes the set-up.
    actions.finish = std::move(dismiss);
    return actions;
}

} // namespace

SettingsHost settingsHost(AppController& controller, AppModel& model,
                          std::function<void()> openMainWindow, std::function<void()> openLegal)
{
    QPointer<AppController> c(&controller);
    QPointer<AppModel> m(&model);
    SettingsHost host;

    host.textSize = [c] { return c ? static_cast<TextSize>(c->textSize()) : TextSize::standard; };
    host.setTextSize = [c](TextSize size) {
        if (c)
            c->setTextSize(static_cast<int>(size));
    };
    host.showsMenuBarIcon = [c] { return !c || c->showsMenuBarIcon(); };
    host.setShowsMenuBarIcon = [c](bool on) {
        if (c)
            c->setShowsMenuBarIcon(on);
    };
    host.usageCounts = [c] { return c ? c->usageCounts() : UsageCountsSetting{}; };
    host.setUsageCountsEnabled = [c](bool on) {
        if (c)
            c->setUsageCountsFromSettings(on);
    };
    host.setDemoMode = [c](bool on) {
        if (c)
            c->setDemoMode(on);
    };
    host.openMainWindow = std::move(openMainWindow);
    host.openURL = [](const std::string& address) { (void)DesktopActions::openWebPage(address); };
    host.versionText = appVersionText();
    host.supportURL = ProductLinks::read().support;

    host.beginStorageAlert = [m] {
        if (AppModel* live = runningModel(m))
            live->beginStorageAlert(std::nullopt);
    };
    host.snoozeStorageAlert = [m](const BudgetRule& alert) {
        runOnModel(m, [alert](AppModel& live) { return live.snoozeStorageAlert(alert, 7); });
    };
    host.changeStorageAlert = [m](const BudgetRule& alert, bool enabled) {
        runOnModel(m, [alert, enabled](AppModel& live) {
            return live.changeStorageAlert(alert, enabled);
        });
    };
    host.deleteStorageAlert = [m](const BudgetRule& alert) {
        runOnModel(m, [alert](AppModel& live) { return live.deleteStorageAlert(alert); });
    };
    host.saveStorageAlert = [m](const BudgetRule& alert) {
        runOnModel(m, [alert](AppModel& live) { return live.saveStorageAlert(alert); });
    };
    host.requestNotificationPermission = [m] {
        runOnModel(m, [](AppModel& live) { return live.askForNotifications(); });
    };
    host.openSystemSettings = [m](const std::string& address, const std::string& pane) {
        if (AppModel* live = runningModel(m))
            live->openSystemSettings(address, pane);
    };
    host.setOpensAtLogin = [m](bool on, std::function<void()> ended) {
        runOnModel(
            m, [on](AppModel& live) { return live.setOpensAtLogin(on); }, std::move(ended));
    };
    host.chooseFolderToKeepAnEyeOn = [m] {
        if (AppModel* live = runningModel(m))
            chooseFolderToKeepAnEyeOn(*live, QApplication::activeWindow());
    };
    host.stopKeepingAnEyeOn = [m](const std::string& relativePath) {
        if (AppModel* live = runningModel(m))
            live->stopKeepingAnEyeOn(relativePath);
    };
    host.helperAvailability = [m]() -> std::optional<PrivilegedHelperAvailability> {
        const AppModel* live = runningModel(m);
        if (!live)
            return std::nullopt;
        return live->helperAvailability();
    };
    host.refreshHelperAvailability = [m] {
        runOnModel(m, [](AppModel& live) { return live.refreshHelperAvailability(); });
    };
    host.enableAdministratorHelper = [m] {
        runOnModel(m, [](AppModel& live) { return live.enableAdministratorHelper(); });
    };
    host.disableAdministratorHelper = [m] {
        runOnModel(m, [](AppModel& live) { return live.disableAdministratorHelper(); });
    };
    host.openLoginItems = [m] {
        if (AppModel* live = runningModel(m))
            live->openSettingsLink(SystemSettingsLink::loginItems);
    };
    host.makeUpdatesSection = [c]() -> QWidget* {
        return c ? new UpdatesSettings(UpdatesSettings::source(c->updates())) : nullptr;
    };
    host.makeLegalSection = [c, m, openLegal]() -> QWidget* {
        const AppModel* live = runningModel(m);
        if (!c || !live || !live->permissionSetupDefaults())
            return nullptr;
        return makeLegalSettingsSection(*c, *live->permissionSetupDefaults(), openLegal);
    };
    return host;
}

SettingsWindow* makeSettingsView(AppController& controller, AppModel* model,
                                 std::function<void()> openMainWindow, QWidget* parent,
                                 std::function<void()> openLegal)
{
    if (!model)
        return makeSettingsWindow(nullptr, {}, parent);
    SettingsWindow* window = makeSettingsWindow(
        model, settingsHost(controller, *model, std::move(openMainWindow), std::move(openLegal)), parent);
    SettingsBinding* binding = SettingsBinding::of(*window);
    const auto changed = [binding] { binding->controllerChanged(); };
    QObject::connect(&controller, &AppController::textSizeChanged, binding, changed);
    QObject::connect(&controller, &AppController::showsMenuBarIconChanged, binding, changed);
    QObject::connect(&controller, &AppController::usageCountsRevisionChanged, binding, changed);
    return window;
}

void registerSettingsSheets(std::function<AppController*()> controller)
{
    registerSheet(SheetKind::permissionSetup, [](AppModel& model, std::function<void()> dismiss) {
        return makePermissionSetupSheet(model, permissionSetupActions(model, dismiss));
    });
    registerSheet(SheetKind::usageCountsNotice,
                  [controller](AppModel&, std::function<void()> dismiss) -> QWidget* {
                      auto* notice = new UsageCountsNotice([controller, dismiss](bool enabled) {
                          if (AppController* live = controller ? controller() : nullptr)
                              live->setUsageCountsEnabled(enabled);
                          // The condition that showed it is false now.
                          dismiss();
                      });
                      return notice;
                  });
}

std::string folderToPin(const std::string& chosen, const std::string& realHome,
                        const std::optional<std::string>& demoHome)
{
    if (!demoHome)
        return chosen;
    const auto relative = FolderSizes::relativePath(chosen, realHome);
    if (!relative)
        return chosen;
    return (std::filesystem::path(*demoHome) / *relative).string();
}

namespace {

FolderPicker& installedFolderPicker()
{
    static FolderPicker picker; // main thread only
    return picker;
}

} // namespace

FolderPicker liveFolderPicker()
{
    return [](QWidget* parent) -> std::optional<std::string> {
        QFileDialog picker(parent);
        picker.setFileMode(QFileDialog::Directory);
        picker.setOption(QFileDialog::ShowDirsOnly);
        picker.setDirectory(QDir::homePath());
        picker.setWindowTitle(qt(localized("Choose a folder in your home folder. Korvane only "
                                           "measures it.",
                                           "Message of the folder picker of Add Folder")));
        picker.setLabelText(
            QFileDialog::Accept,
            qt(localized("Keep an Eye on It", "Choose button in the folder picker")));
        if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty())
            return std::nullopt;
        return picker.selectedFiles().constFirst().toStdString();
    };
}

void setFolderPicker(FolderPicker picker)
{
    installedFolderPicker() = std::move(picker);
}

std::optional<std::string> chooseFolderToKeepAnEyeOn(AppModel& model, QWidget* parent)
{
    const FolderPicker picker = installedFolderPicker();
    if (!picker)
        return std::nullopt;
    QPointer<AppModel> weak(&model);
    const std::optional<std::string> chosen = picker(parent);
    if (!chosen)
        return std::nullopt;
    // The picker ran its own event loop: the model may have been replaced.
    AppModel* live = runningModel(weak);
    if (!live)
        return std::nullopt;
    const std::string folder = folderToPin(
        *chosen, QDir::homePath().toStdString(),
        live->services().isDemo ? std::optional<std::string>(live->services().pathContext.home)
                                : std::nullopt);
    if (const auto pinned = live->pinFolder(folder); !pinned) {
        QMessageBox alert(QMessageBox::Warning, QStringLiteral("Korvane"),
                          qt(localized("Korvane can't keep an eye on that folder",
                                       "Alert when a chosen folder cannot be kept an eye on")),
                          QMessageBox::Ok, parent);
        alert.setTextFormat(Qt::PlainText);
        alert.setInformativeText(qt(pinned.error().description()));
        alert.exec();
        return std::nullopt;
    }
    return PinnedFolders::pinnablePath(folder, live->services().pathContext.home);
}

} // namespace korvane::app
