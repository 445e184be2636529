#include "entry/KorvaneApp.h"

#include "components/TextScale.h"
#include "entry/AppDelegate.h"
#include "model/AppModel.h"
#include "services/StartupError.h"
#include "settings/SettingsScene.h"
#include "settings/SettingsWindow.h"
#include "support/Localized.h"
#include "system/AppLog.h"
#include "window/DetailPages.h"
#include "window/MenuBarExtra.h"
#include "window/RootView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <filesystem>

namespace korvane::app {

namespace {

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

QLabel* wrappedLabel(const QString& value, QWidget* parent)
{
    auto* label = new QLabel(value, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The stand-ins the scenes show until the window layers provide their views.

QWidget* plainAgreementView(AppController& controller)
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("legal.agreement"));
    auto* layout = new QVBoxLayout(view);
    layout->addWidget(
        wrappedLabel(text(localized("Before you start, please read and accept Korvane's terms.",
                                    "Terms agreement")),
                     view));
    auto* accept = new QPushButton(text(localized("Accept", "Terms agreement: accept")), view);
    accept->setObjectName(QStringLiteral("legal.accept"));
    QObject::connect(accept, &QPushButton::clicked, &controller,
                     [&controller] { controller.acceptLegalTerms(); });
    layout->addWidget(accept, 0, Qt::AlignLeft);
    layout->addStretch();
    return view;
}

QString documentTitle(LegalDocument document)
{
    switch (document) {
    case LegalDocument::terms:
        return text(localized("Terms of Use", "Legal document"));
    case LegalDocument::privacy:
        return text(localized("Privacy Policy", "Legal document"));
    case LegalDocument::refunds:
        return text(localized("Refunds", "Legal document"));
    case LegalDocument::security:
        return text(localized("Security", "Legal document"));
    case LegalDocument::legalNotice:
        return text(localized("Legal Notice", "Legal document"));
    case LegalDocument::acknowledgements:
        return text(localized("Acknowledgements", "Legal document"));
    }
    return {};
}

} // namespace

KorvaneApp::KorvaneApp(AppDelegate& delegate, AppController::Environment environment, Views views,
                       QObject* parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_environment(std::move(environment))
    , m_views(std::move(views))
{
    if (!m_views.agreementView) {
        m_views.agreementView = plainAgreementView;
    }
    if (!m_views.settingsView) {
        m_views.settingsView = [this](AppController& controller, AppModel* model) -> QWidget* {
            return makeSettingsView(controller, model, [this] { showMainWindow(); });
        };
    }
    registerSettingsSheets([this] { return m_controller.get(); });
}

KorvaneApp::~KorvaneApp()
{
    registerSheet(SheetKind::permissionSetup, {});
    registerSheet(SheetKind::usageCountsNotice, {});
    delete m_menuBarExtra; // before the controller it follows
    delete m_settingsWindow;
    delete m_legalWindow;
    delete m_mainWindow;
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
    QFont font = QApplication::font();
    font.setPointSizeF(scaledPointSize(TextScale::shared().factor()));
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
        m_mainWindow = new MainWindow;
        m_mainWindow->configureRoot = [this](RootView& root) {
            AppController& controller = this->controller();
            root.openSettings = [this] { showSettings(); };
            root.usageNoticeDue = [&controller] {
                return controller.shouldShowUsageCountsNotice();
            };
            root.permissionSetupDismissed = [&root] { root.model().finishPermissionSetup(); };
            root.titleChanged = [this](const QString& title) {
                if (m_mainWindow) {
                    m_mainWindow->setWindowTitle(title);
                }
            };
        };
        m_shownGeneration = -1;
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

StartupFailureView::Actions KorvaneApp::failureActions()
{
    StartupFailureView::Actions actions;
    actions.retry = [this] { controller().start(); };
    actions.moveAside = [this]() -> std::expected<void, std::string> {
        const auto moved = controller().recoverFromDamagedHistory();
        if (!moved) {
            return std::unexpected(moved.error().description());
        }
        return {};
    };
    actions.reveal = [](const std::string& path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(
            QString::fromStdString(std::filesystem::path(path).parent_path().string())));
    };
    actions.openDemoMode = [this] { controller().setDemoMode(true); };
    actions.quit = [] { QApplication::quit(); };
    return actions;
}

void KorvaneApp::refreshMainContent()
{
    if (m_controller && m_controller->model()) {
        // What a finished scan asks before it puts a question to the user:
        // whether Korvane is the active application and its window is shown.
        m_controller->model()->setIsMainWindowOpen(
            [this] { return m_mainWindow && m_mainWindow->isVisible(); });
        m_controller->model()->setIsApplicationActive(
            [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; });
    }
    if (!m_mainWindow || !m_controller) {
        return;
    }
    AppController& controller = *m_controller;
    // 0: agreement, 1: root view, 2: failure view. A new start always makes a
    // new root view, so none of the old one's state survives.
    const int state = controller.needsLegalAcceptance() ? 0 : controller.model() ? 1 : 2;
    if (state == m_shownState && (state == 0 || controller.generation() == m_shownGeneration)) {
        return;
    }
    if (state == 0) {
        m_mainWindow->setCentralWidget(m_views.agreementView(controller));
    } else if (state == 1) {
        m_mainWindow->showRoot(*controller.model());
    } else {
        m_mainWindow->showStartupFailure(controller.startupError(), failureActions(),
                                         StartupFailureView::liveFacts());
    }
    m_shownState = state;
    m_shownGeneration = controller.generation();
    m_delegate.attach(&controller);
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
        auto* list = new QListWidget(m_legalWindow);
        list->setObjectName(QStringLiteral("legal.documents"));
        for (const LegalDocument document :
             {LegalDocument::terms, LegalDocument::privacy, LegalDocument::refunds,
              LegalDocument::security, LegalDocument::legalNotice,
              LegalDocument::acknowledgements}) {
            list->addItem(documentTitle(document));
        }
        connect(list, &QListWidget::currentRowChanged, &controller, [&controller](int row) {
            if (row >= 0) {
                controller.setLegalSelection(static_cast<LegalDocument>(row));
            }
        });
        layout->addWidget(list);
        applyTextSize();
    }
    if (auto* list = m_legalWindow->findChild<QListWidget*>(QStringLiteral("legal.documents"))) {
        const auto selection = controller.legalSelection();
        list->setCurrentRow(selection ? static_cast<int>(*selection) : -1);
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
