#pragma once

// The main window ("main"): the terms agreement while the terms wait for
// acceptance, else the root view while the services run, else the start-up
// failure view while they could not start. Each start of the services gets a
// new root for its new model. 1100 × 760 at first, never smaller than
// 900 × 620.

#include "components/Theme.h"
#include "services/StartupError.h"
#include "window/StartupFailureView.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <optional>

namespace korvane::app {

class AppController;
class AppModel;
class RootView;

class MainWindow : public QMainWindow {
public:
    explicit MainWindow(QWidget* parent = nullptr);
    // Follows the controller: the view `agreementView` makes while the terms
    // wait, a new root for each model it starts, the failure view while it
    // has none, with the failure view's actions going to the controller.
    MainWindow(AppController& controller,
               std::function<QWidget*(AppController&)> agreementView, QWidget* parent = nullptr);

    // A new root view for `model` (the previous content goes away).
    RootView& showRoot(AppModel& model);
    // The failure view with `actions`; its own state is kept while it stays
    // (a failed start again only changes the error it shows).
    StartupFailureView& showStartupFailure(const std::optional<StartupError>& error,
                                           StartupFailureView::Actions actions,
                                           StartupFailureView::Facts facts);

    RootView* root() const;
    StartupFailureView* startupFailure() const;

    // Called for each new root of the controller, after the window wired
    // what the controller provides (sheets, usage notice, stored free-space
    // style) and before it is shown: the program wires its other scenes here.
    std::function<void(RootView&)> configureRoot;
    // Shows a file in the file manager (the failure view's Show in Files);
    // `answered(false)` when the desktop could not. Set by the program.
    std::function<void(const std::string& path, std::function<void(bool)> answered)> revealInFiles;

protected:
    void changeEvent(QEvent* event) override;

private:
    void replaceContent(QWidget* content);
    void followController();
    // The desktop told its look after the window was drawn: a content drawn
    // in another appearance is made again (its state is the model's), unless
    // a sheet is open, which a new content would close; every window draws
    // again.
    void followDesktopAppearance();
    void wireRoot(RootView& view);

    AppController* m_controller = nullptr;
    std::function<QWidget*(AppController&)> m_agreementView;
    // 0: agreement, 1: root view, 2: failure view.
    int m_shownState = -1;
    int m_shownGeneration = -1;
    Appearance m_drawnAppearance = Appearance::light; // of the content shown
};

} // namespace korvane::app
