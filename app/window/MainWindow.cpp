#include "window/MainWindow.h"

#include "support/Localized.h"
#include "window/RootView.h"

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

void MainWindow::replaceContent(QWidget* content)
{
    // The old content may be running the action that replaced it (a button
    // of the failure view): it goes once control has returned to the loop.
    if (QWidget* old = takeCentralWidget()) {
        old->hide();
        old->deleteLater();
    }
    setCentralWidget(content);
}

RootView& MainWindow::showRoot(AppModel& model)
{
    auto* root = new RootView(model);
    root->titleChanged = [this](const QString& title) { setWindowTitle(title); };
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
