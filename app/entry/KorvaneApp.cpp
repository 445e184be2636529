#include "entry/KorvaneApp.h"

#include "cleanup/CleanupPages.h"
#include "cleanup/CleanupSheet.h"
#include "components/Announcer.h"
#include "components/SheetHost.h"
#include "components/TextScale.h"
#include "drives/DrivesPages.h"
#include "entry/AppDelegate.h"
#include "entry/ApplicationMenus.h"
#include "entry/DesktopWiring.h"
#include "entry/InstanceLock.h"
#include "entry/ProgramCompanions.h"
#include "entry/Relaunch.h"
#include "history/HistoryPages.h"
#include "home/HomePages.h"
#include "intelligence/IntelligencePages.h"
#include "map/StorageMapView.h"
#include "model/AppModel.h"
#include "model/StorageToolsModel.h"
#include "services/DesktopActions.h"
#include "services/StartupError.h"
#include "settings/SettingsScene.h"
#include "settings/SettingsWindow.h"
#include "support/Clock.h"
#include "support/Localized.h"
#include "system/AppLog.h"
#include "system/SearchItemStore.h"
#include "system/SearchProvider.h"
#include "tools/ToolsPage.h"
#include "trends/TrendsPages.h"
#include "trust/LegalIdentity.h"
#include "trust/LegalViews.h"
#include "trust/TrustViews.h"
#include "window/DesktopTray.h"
#include "window/DetailPages.h"
#include "window/MenuBarExtra.h"
#include "window/MenuBarPolicy.h"
#include "window/RootView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

namespace korvane::app {

namespace {

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

// A window of its own beside the main window (Settings, the Legal window):
// Escape and Ctrl+W close it, also on a desktop without a window manager to
// draw a close button (a sheet over it takes Escape first). Closed with its
// keys, it hands the keyboard to the main window, as a closing sheet does:
// without a window manager no window would have it.
void closesWithKeys(QWidget& window, std::function<QWidget*()> keyboardGoesTo)
{
    for (const QKeySequence& key :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(key, &window);
        QObject::connect(shortcut, &QShortcut::activated, &window, [&window, keyboardGoesTo] {
            const bool hadKeyboard = window.isActiveWindow();
            if (window.close() && hadKeyboard)
                SheetHost::giveKeyboardTo(keyboardGoesTo());
        });
    }
}

// The terms agreement in place of the window's content; its quit button quits
// as the Quit menu command does.
QWidget* agreementPage(AppController& controller)
{
    return new LegalAgreementView(controller, LegalIdentity::main(), [] { QApplication::quit(); });
}

} // namespace

std::string legalDocumentTitle(LegalDocument document)
{
    return legalTitle(document);
}

KorvaneApp::KorvaneApp(AppDelegate& delegate, AppController::Environment environment, Views views,
                       QObject* parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_environment(std::move(environment))
    , m_views(std::move(views))
{
    const AppController::Companions& given = m_environment.companions;
    const bool hasCompanions = given.recordInstall || given.appOpened || given.recordFirstScan ||
                               given.noteUse || given.maybeShowReview || given.isExistingInstall ||
                               given.setUsageCountsEnabled;
    if (!hasCompanions && m_environment.defaults) {
        m_companions = std::make_unique<ProgramCompanions>(m_environment.defaults,
                                                           m_environment.usageCountsDestination);
        m_environment.companions = m_companions->companions();
    }
    m_relauncher = [] { Relaunch::relaunch(InstanceLock::defaultPath()); };
    m_desktop = std::make_shared<DesktopActions>(DesktopLauncher::live());
    if (!m_environment.searchItems && m_environment.defaults) {
        m_environment.searchItems = std::make_shared<SearchItemStore>(
            SearchItemStore::liveFile(), [] { return SystemClock().now().secondsSince1970; });
    }
    if (!m_views.agreementView) {
        m_views.agreementView = agreementPage;
    }
    if (!m_views.settingsView) {
        m_views.settingsView = [this](AppController& controller, AppModel* model) -> QWidget* {
            return makeSettingsView(
                controller, model, [this] { showMainWindow(); }, nullptr, [this] { showLegal(); });
        };
    }
    registerSettingsSheets([this] { return m_controller.get(); });
    setFolderPicker(liveFolderPicker());
    registerToolsPages();
    setMapViewFactory(
        [](AppModel& model, QWidget* parent) { return makeStorageMapView(model, parent); });
    registerCleanupPages();
    registerCleanupSheet();
    registerHistoryPages();
    registerIntelligencePages();
    registerTrendsPages();
    registerTrustPages([this] { return &controller(); },
                       [this](SystemSettingsLink link) { return m_desktop->settingsCanAct(link); });
    registerDrivesPages();
    registerHomePages({[this]() -> ReviewPrompt* {
        return m_companions ? &m_companions->reviewPrompt() : nullptr;
    }});
}

KorvaneApp::~KorvaneApp()
{
    setFolderPicker({});
    registerSheet(SheetKind::permissionSetup, {});
    registerSheet(SheetKind::usageCountsNotice, {});
    registerDetailPage(DetailPageKind::storageTools, {});
    registerSheet(SheetKind::largestFileRemoval, {});
    registerSheet(SheetKind::duplicateRemoval, {});
    registerSheet(SheetKind::appUninstall, {});
    setMapViewFactory({});
    unregisterCleanupPages();
    registerSheet(SheetKind::cleanup, {});
    unregisterHistoryPages();
    unregisterIntelligencePages();
    unregisterTrendsPages();
    unregisterDrivesPages();
    clearHomePages();
    unregisterTrustPages();
    delete m_menuBarExtra; // before the controller it follows
    delete m_settingsWindow;
    delete m_legalWindow;
    delete m_mainWindow;
}

void KorvaneApp::setDesktopLauncher(std::shared_ptr<DesktopLauncher> launcher)
{
    m_desktop = std::make_shared<DesktopActions>(std::move(launcher));
}

double KorvaneApp::scaledPointSize(double factor)
{
    return TextScale::pointSize(13, factor);
}

AppController& KorvaneApp::controller()
{
    if (!m_controller) {
        m_controller = std::make_unique<AppController>(m_environment);
        AppController* controller = m_controller.get();
        applyTextSize();
        connect(controller, &AppController::textSizeChanged, this, [this] { applyTextSize(); });
        for (auto changed :
             {&AppController::generationChanged, &AppController::needsLegalAcceptanceChanged}) {
            connect(controller, changed, this, [this] {
                refreshMainContent();
                refreshSettingsContent();
            });
        }
        connect(controller, &AppController::showsMenuBarIconChanged, this, [this] {
            refreshTrayIcon();
            m_delegate.refreshWindowState();
        });
        // Whether closing the last window quits follows the desktop's tray.
        connect(&DesktopTray::shared(), &DesktopTray::availabilityChanged, this,
                [this] { m_delegate.refreshWindowState(); });
        connect(controller, &AppController::mainWindowRequested, this,
                [this] { showMainWindow(); });
        connect(controller, &AppController::activationPolicyRequested, this,
                [this] { m_delegate.refreshWindowState(); });
        connect(controller, &AppController::legalSelectionChanged, this, [this] {
            if (m_legalWindow) {
                showLegal();
            }
        });
        refreshTrayIcon();
        refreshMainContent(); // a model already started learns of the window
    }
    return *m_controller;
}

void KorvaneApp::applyTextSize()
{
    TextScale::shared().apply(static_cast<TextSize>(m_controller->textSize()));
    // Buttons, boxes and menus take the window's font: the same design size
    // as the pages' body text, converted to points the way every label is.
    QFont font = QApplication::font();
    font.setPointSizeF(TextScale::fontPointSize(scaledPointSize(TextScale::shared().factor())));
    for (QWidget* window : {static_cast<QWidget*>(m_mainWindow.data()), m_settingsWindow.data(),
                            m_legalWindow.data()}) {
        if (window) {
            window->setFont(font);
        }
    }
}

MainWindow& KorvaneApp::showMainWindow()
{
    AppController& controller = this->controller();
    if (!m_mainWindow) {
        m_mainWindow = new MainWindow(controller, m_views.agreementView);
        m_menus = new ApplicationMenus(
            controller,
            {[this] { showSettings(); }, [this] { showLegal(); },
             [](const std::string& address) { (void)DesktopActions::openWebPage(address); }},
            *m_mainWindow->menuBar());
        m_mainWindow->revealInFiles = [desktop = m_desktop](const std::string& path,
                                                            std::function<void(bool)> answered) {
            desktop->reveal(path, std::move(answered));
        };
        m_mainWindow->configureRoot = [this](RootView& root) {
            root.openSettings = [this] { showSettings(); };
            // What the storage tools say (a scan paused or resumed) is
            // spoken from the window that shows them.
            QPointer<Announcer> announcer(root.announcer());
            root.model().storageTools().announce = [announcer](const std::string& text) {
                if (announcer)
                    announcer->announce(text);
            };
        };
        // A root made before the hook was set gets it now.
        if (RootView* root = m_mainWindow->root())
            m_mainWindow->configureRoot(*root);
        refreshMainContent();
        applyTextSize();
    }
    if (m_mainWindow->isMinimized()) {
        m_mainWindow->showNormal();
    } else {
        m_mainWindow->show();
    }
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
    // The content came on screen: attach the controller to the delegate,
    // which shows a waiting search result once there is a model.
    m_delegate.attach(&controller);
    m_delegate.refreshWindowState();
    return *m_mainWindow;
}

void KorvaneApp::closeMainWindows()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName().startsWith(u"main")) {
            window->close();
        }
    }
}

bool KorvaneApp::registerSearchProvider(QDBusConnection bus)
{
    AppController& controller = this->controller();
    if (m_searchProvider || !controller.searchItems()) {
        return m_searchProvider != nullptr;
    }
    SearchProvider::Actions actions;
    actions.activate = [this](const std::string& identifier) {
        m_delegate.continueSearchResult(identifier);
    };
    actions.launchSearch = [this](const std::vector<std::string>& terms) {
        showMainWindow();
        if (AppModel* model = this->controller().model()) {
            std::string text;
            for (const auto& term : terms) {
                text += (text.empty() ? "" : " ") + term;
            }
            model->openExplore(StorageToolSection::applications);
            model->storageTools().setApplicationSearch(std::move(text));
        }
    };
    auto* provider = new SearchProvider(*controller.searchItems(), std::move(actions), this);
    if (!provider->registerOn(bus)) {
        delete provider;
        return false;
    }
    m_searchProvider = provider;
    return true;
}

void KorvaneApp::refreshMainContent()
{
    if (m_controller && m_controller->model()) {
        // What a finished scan asks before it puts a question to the user:
        // whether Korvane is the active application and its window is shown.
        // The model may finish a scan after these scenes are gone.
        m_controller->model()->setIsMainWindowOpen(
            [] { return MenuBarPolicy::isMainWindowVisible(); });
        m_controller->model()->setIsApplicationActive(
            [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; });
        AppModel* model = m_controller->model();
        if (model != m_wiredModel) {
            m_wiredModel = model;
            model->setRelauncher(m_relauncher);
            wireDesktopActions(*model, m_desktop);
            // After the privacy set-up or a new Downloads grant, the places
            // that were out of reach are measured at once.
            connect(model, &AppModel::fullScanRequested, model,
                    [model] { model->startScan(ScanKind::full); });
        }
    }
    if (m_mainWindow && m_controller) {
        m_delegate.attach(m_controller.get());
        m_delegate.refreshWindowState();
    }
}

QWidget& KorvaneApp::showSettings()
{
    if (!m_settingsWindow) {
        m_settingsWindow = new QWidget(nullptr, Qt::Window);
        m_settingsWindow->setObjectName(QStringLiteral("settings"));
        m_settingsWindow->setWindowTitle(
            text(localized("Settings", "Title of the Settings window")));
        auto* layout = new QVBoxLayout(m_settingsWindow);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        closesWithKeys(*m_settingsWindow, [this] { return m_mainWindow.data(); });
        refreshSettingsContent();
        applyTextSize();
    }
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->activateWindow();
    if (!m_settingsShown) {
        m_settingsShown = true;
        appLog().info("Settings opened ({})",
                      m_settingsModel ? "with the model's tabs" : "after a failed start");
    }
    return *m_settingsWindow;
}

void KorvaneApp::refreshSettingsContent()
{
    if (!m_settingsWindow) {
        return;
    }
    AppController& controller = this->controller();
    AppModel* model = controller.model();
    if (m_settingsContent && model == m_settingsModel) {
        return;
    }
    if (m_settingsContent) {
        // A control of the old content may have started this change (the
        // Demo Mode switch): it goes once its handler has returned.
        QWidget* old = m_settingsContent;
        m_settingsWindow->layout()->removeWidget(old);
        old->hide();
        old->setEnabled(false);
        old->deleteLater();
    }
    m_settingsModel = model;
    m_settingsContent = m_views.settingsView(controller, model);
    m_settingsWindow->layout()->addWidget(m_settingsContent);
}

QWidget& KorvaneApp::showLegal()
{
    AppController& controller = this->controller();
    if (!m_legalWindow) {
        m_legalWindow = new QWidget(nullptr, Qt::Window);
        m_legalWindow->setObjectName(QStringLiteral("legal"));
        m_legalWindow->setWindowTitle(text(localized("Legal", "Title of the Legal window")));
        m_legalWindow->resize(900, 700);
        auto* layout = new QVBoxLayout(m_legalWindow);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new LegalCenterView(controller, m_legalWindow));
        closesWithKeys(*m_legalWindow, [this] { return m_mainWindow.data(); });
        applyTextSize();
    }
    m_legalWindow->show();
    m_legalWindow->raise();
    m_legalWindow->activateWindow();
    return *m_legalWindow;
}

void KorvaneApp::refreshTrayIcon()
{
    // Made once; it follows the controller from then on: shown while the
    // icon setting is on and the desktop has a tray, with its panel under the
    // icon.
    if (!m_controller || m_menuBarExtra) {
        return;
    }
    m_menuBarExtra = new MenuBarExtra(
        *m_controller, [this] { showMainWindow(); }, &m_controller->updates(), this);
    m_menuBarExtra->setObjectName(QStringLiteral("menuBarExtra"));
}

} // namespace korvane::app
