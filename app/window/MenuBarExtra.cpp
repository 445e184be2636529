#include "window/MenuBarExtra.h"

#include "model/AppController.h"
#include "model/AppModel.h"
#include "model/StorageToolsModel.h"
#include "services/UserDefaults.h"
#include "system/UpdateController.h"
#include "window/DesktopTray.h"
#include "window/FreeSpaceText.h"
#include "window/MenuBarIcon.h"
#include "window/MenuBarPanel.h"
#include "window/MenuBarPolicy.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>

namespace korvane::app {

MenuBarExtra::MenuBarExtra(AppController& controller, std::function<void()> openMainWindow,
                           UpdateController* updates, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_openMainWindow(std::move(openMainWindow))
{
    MenuBarPanel::Source source;
    source.model = [this] { return m_controller.model(); };
    source.needsLegalAcceptance = [this] { return m_controller.needsLegalAcceptance(); };
    source.openMainWindow = [this] {
        if (m_openMainWindow)
            m_openMainWindow();
    };
    source.quit = [] { QApplication::quit(); };
    source.freeSpaceShows = [this] {
        AppModel* model = m_controller.model();
        return storedFreeSpaceShows(model ? model->permissionSetupDefaults().get() : nullptr);
    };
    const QPointer<UpdateController> updater = updates;
    source.availableUpdate = [updater]() -> std::optional<std::string> {
        if (!updater)
            return std::nullopt;
        return updater->reminder().availableVersion;
    };
    source.installUpdate = [updater] {
        if (updater)
            updater->showUpdate();
    };
    // The search runs over the storage tools' last applications measurement.
    source.applications = [this]() -> std::optional<std::vector<InstalledApplication>> {
        AppModel* model = m_controller.model();
        if (!model || !model->storageTools().applications())
            return std::nullopt;
        return model->storageTools().applications()->applications;
    };
    m_panel = std::make_unique<MenuBarPanel>(std::move(source));
    connect(&controller, &AppController::showsMenuBarIconChanged, this,
            [this] { followController(); });
    connect(&DesktopTray::shared(), &DesktopTray::availabilityChanged, this,
            [this] { followController(); });
    connect(&controller, &AppController::modelChanged, this, [this] { followModel(); });
    connect(&controller, &AppController::generationChanged, this, [this] { followModel(); });
    followModel();
    followController();
}

MenuBarExtra::~MenuBarExtra() = default;

bool MenuBarExtra::isShown() const
{
    return m_tray && m_tray->isVisible();
}

QSystemTrayIcon& MenuBarExtra::tray()
{
    if (m_tray)
        return *m_tray;
    m_tray = new QSystemTrayIcon(m_icon, this);
    m_tray->setToolTip("Korvane");
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason) {
        if (m_panel->isVisible()) {
            m_panel->close();
            return;
        }
        // Where the desktop shows the icon; the pointer where it does not say.
        const QRect icon = m_tray->geometry();
        m_panel->openAt(icon.isValid() ? icon : QRect(QCursor::pos(), QSize(1, 1)));
    });
    return *m_tray;
}

void MenuBarExtra::followController()
{
    const bool shown = m_controller.showsMenuBarIcon() && MenuBarPolicy::trayAvailable();
    if (shown || m_tray)
        tray().setVisible(shown);
    if (!shown)
        m_panel->close();
}

void MenuBarExtra::followModel()
{
    for (const auto& connection : m_modelConnections)
        disconnect(connection);
    m_modelConnections.clear();
    m_model = m_controller.model();
    if (m_model) {
        for (auto signal :
             {&AppModel::scanStateChanged, &AppModel::scanProgressChanged, &AppModel::isLoadedChanged,
              &AppModel::loadErrorChanged,
              &AppModel::planSelectionChanged, &AppModel::snapshotsChanged,
              &AppModel::latestScanChanged, &AppModel::isAutomaticScanChanged})
            m_modelConnections.push_back(connect(m_model, signal, this, [this] {
                redrawIcon();
                if (m_panel->isVisible())
                    m_panel->refresh();
            }));
        // The search's results follow the applications measurement.
        StorageToolsModel* tools = &m_model->storageTools();
        for (auto signal :
             {&StorageToolsModel::applicationsChanged, &StorageToolsModel::activeScanChanged})
            m_modelConnections.push_back(connect(tools, signal, this, [this] {
                if (m_panel->isVisible())
                    m_panel->showSearchResults();
            }));
    }
    redrawIcon();
    if (m_panel->isVisible())
        m_panel->refresh();
}

void MenuBarExtra::redrawIcon()
{
    AppModel* model = m_controller.model();
    std::optional<double> fraction;
    bool scanning = false;
    if (model) {
        const auto& scan = model->scanState();
        scanning = scan.isScanning();
        if (scan.progress)
            fraction = scan.progress->fractionCompleted;
    }
    const auto state = menuBarIconState(model != nullptr, scanning, fraction);
    const QColor foreground = QApplication::palette().color(QPalette::WindowText);
    QIcon icon;
    for (int pixels : {18, 36, 64})
        icon.addPixmap(QPixmap::fromImage(drawMenuBarIcon(state, pixels, foreground)));
    m_icon = icon;
    if (m_tray)
        m_tray->setIcon(icon);
}

} // namespace korvane::app
