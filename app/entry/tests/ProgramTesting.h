#pragma once

// The program's window over Demo Mode's services for the entry tests: its
// scenes started as the program starts them, with the defaults in a
// temporary folder, and the event loop turned until a condition holds.

#include "entry/AppDelegate.h"
#include "entry/KorvaneApp.h"
#include "model/AppModel.h"
#include "services/UserDefaults.h"
#include "testing/EventLoopWait.h"
#include "testing/TempDir.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <functional>
#include <memory>

namespace korvane::app::entry_testing {

// Turns the event loop (deleting what asked to be deleted) until `done`
// holds, as long as a busy machine may need; whether it holds.
inline bool settle(const std::function<bool()>& done)
{
    return korvane::testing::processUntil(done);
}

// A few turns of the event loop: enough for queued redraws.
inline void pump()
{
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The program's scenes in Demo Mode over the demo bundle's in-memory
// history, the terms accepted and the main window shown. `adjust` changes
// the services of each start (a scanner the test holds) and `adjustModel`
// the model's overrides (the storage tools' services, the history's stores).
struct DemoProgram {
    explicit DemoProgram(std::function<void(AppServices&)> adjust = {},
                         std::function<void(AppModel::Overrides&, const AppServices&)> adjustModel = {})
        : defaults(std::make_shared<UserDefaults>(folder.path().string(),
                                                  std::string(UserDefaults::standardDomain)))
        , delegate(defaults)
    {
        (void)defaults->set("KorvaneDemoMode", true);
        AppController::Environment environment;
        environment.defaults = defaults;
        if (adjust) {
            environment.makeServices = [adjust](const LaunchOptions& options,
                                                std::shared_ptr<PermissionProviding> permissions) {
                auto services = AppServices::make(options, std::move(permissions));
                if (services)
                    adjust(*services);
                return services;
            };
        }
        environment.makeModel = [this, adjustModel](AppServices services) {
            AppModel::Overrides overrides;
            overrides.standardDefaults = defaults;
            overrides.demoDefaults =
                std::make_shared<UserDefaults>(folder.path().string(), "Korvane.Demo.Preferences");
            if (adjustModel)
                adjustModel(overrides, services);
            return std::make_unique<AppModel>(std::move(services), std::move(overrides));
        };
        scenes = std::make_unique<KorvaneApp>(delegate, environment);
        scenes->controller().acceptLegalTerms();
        window = &scenes->showMainWindow();
    }

    korvane::testing::TempDir folder;
    std::shared_ptr<UserDefaults> defaults;
    AppDelegate delegate;
    std::unique_ptr<KorvaneApp> scenes;
    MainWindow* window = nullptr;
};

// After a program is gone: the model's timed tasks (a toast's wait sleeps in
// 0.1-s slices) notice that the model went and end.
inline void letTheModelsTasksEnd()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 500) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace korvane::app::entry_testing
