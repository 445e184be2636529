#include "window/MainWindow.h"

#include "model/AppController.h"
#include "model/AppModel.h"
#include "components/DesktopAppearance.h"
#include "components/SheetHost.h"
#include "model/SheetEvents.h"
#include "services/UserDefaults.h"
#include "support/Localized.h"
#include "window/FreeSpaceText.h"
#include "window/RootView.h"

#include <QApplication>
#include <QEvent>

namespace korvane::app {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    // Windows whose name starts with "main" count as the main window.
    setObjectName("main");
    setWindowTitle("Korvane");
    setMinimumSize(900, 620);
    resize(1100, 760);
}


MainWindow::MainWindow(AppController& controller,
                       std::function<QWidget*(AppController&)> agreementView, QWidget* parent)
    : MainWindow(parent)
{
    m_controller = &controller;
    m_agreementView = std::move(agreementView);
    // Every sheet of every window goes through the sheet host, which tells
    // the controller's sheet events; the model follows them.
    SheetHost::reportTo(&controller.sheetEvents());
    controller.sheetEvents().anyWindowShowsSheet = [] { return SheetHost::openCount() > 0; };
    for (auto changed : {&AppController::generationChanged, &AppController::startupErrorChanged,
                         &AppController::needsLegalAcceptanceChanged})
        connect(&controller, changed, this, [this] { followController(); });
    for (auto changed : {&AppController::usageCountsRevisionChanged,
                         &AppController::needsLegalAcceptanceChanged})
        connect(&controller, changed, this, [this] {
            if (RootView* view = root())
                view->refreshSheets();
        });
    connect(&DesktopAppearance::shared(), &DesktopAppearance::answered, this,
            [this] { followDesktopAppearance(); });
    followController();
}

void MainWindow::followDesktopAppearance()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        window->update();
    if (currentAppearance() == m_drawnAppearance || SheetHost::openCount() > 0)
        return;
    m_shownState = -1;
    followController();
}

void MainWindow::wireRoot(RootView& view)
{
    AppController* c = m_controller;
    view.usageNoticeDue = [c] { return c->shouldShowUsageCountsNotice(); };
    AppModel* model = &view.model();
    view.freeSpaceShows = [model] {
        return storedFreeSpaceShows(model->permissionSetupDefaults().get());
    };
    view.permissionSetupDismissed = [model] { model->finishPermissionSetup(); };
}

void MainWindow::followController()
{
    AppController& controller = *m_controller;
    // A new start always makes a new root view, so none of the old one's
    // state survives.
    const int state = controller.needsLegalAcceptance() && m_agreementView ? 0
                      : controller.model()                                 ? 1
                                                                           : 2;
    if (state == 0) {
        if (m_shownState != 0) {
            replaceContent(m_agreementView(controller));
            setWindowTitle("Korvane");
        }
    } else if (state == 1) {
        if (m_shownState != 1 || controller.generation() != m_shownGeneration || !root())
            showRoot(*controller.model());
    } else {
        StartupFailureView::Actions actions;
        AppController* c = &controller;
        actions.retry = [c] { c->start(); };
        actions.moveAside = [c]() -> std::expected<void, std::string> {
            auto moved = c->recoverFromDamagedHistory();
            if (!moved)
                return std::unexpected(moved.error().description());
            return {};
        };
        actions.reveal = [this](const std::string& path, std::function<void(bool)> answered) {
            if (revealInFiles)
                revealInFiles(path, std::move(answered));
            else
                answered(false);
        };
        actions.openDemoMode = [c] { c->setDemoMode(true); };
        actions.quit = [] { QApplication::quit(); };
        showStartupFailure(controller.startupError(), std::move(actions),
                           StartupFailureView::liveFacts());
    }
    m_shownState = state;
    m_shownGeneration = controller.generation();
    m_drawnAppearance = currentAppearance();
}

void MainWindow::replaceContent(QWidget* content)
{
    // The old content may be running the action that replaced it (a button
    // of the failure view): it goes once control has returned to the loop.
    if (QWidget* old = takeCentralWidget()) {
        old->hide();
        old->deleteLater();
    }
    setCentralWidget(content);
    // The new content takes the keyboard: its focus proxy (the agreement's
    // "Agree and Continue"), else its first control in the tab order.
    if (content->focusProxy()) {
        content->setFocus(Qt::OtherFocusReason);
        return;
    }
    for (QWidget* next = content->nextInFocusChain(); next && next != content;
         next = next->nextInFocusChain()) {
        if (content->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) &&
            next->isEnabled() && next->isVisibleTo(content)) {
            next->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

RootView& MainWindow::showRoot(AppModel& model)
{
    auto* root = new RootView(model);
    root->titleChanged = [this](const QString& title) { setWindowTitle(title); };
    if (m_controller)
        wireRoot(*root);
    if (configureRoot)
        configureRoot(*root);
    replaceContent(root);
    setWindowTitle(root->title().isEmpty() ? QString("Korvane") : root->title());
    root->refreshAll();
    return *root;
}

StartupFailureView& MainWindow::showStartupFailure(const std::optional<StartupError>& error,
                                                   StartupFailureView::Actions actions,
                                                   StartupFailureView::Facts facts)
{
    if (StartupFailureView* shown = startupFailure()) {
        shown->setError(error);
        return *shown;
    }
    auto* view = new StartupFailureView(std::move(actions), std::move(facts));
    view->setError(error);
    replaceContent(view);
    setWindowTitle("Korvane");
    return *view;
}

RootView* MainWindow::root() const
{
    return dynamic_cast<RootView*>(centralWidget());
}

StartupFailureView* MainWindow::startupFailure() const
{
    return dynamic_cast<StartupFailureView*>(centralWidget());
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Relative times and stored preferences are read again when the window
    // comes forward.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        if (RootView* view = root())
            view->refreshAll();
}

} // namespace korvane::app
