#pragma once

// The program's own window over Demo Mode's services with a scanner the test
// drives, for the tests of the pages as the program shows them: a page is
// opened through the model's navigation, and a scan reports as many progress
// updates as a test asks for.

#include "entry/AppDelegate.h"
#include "entry/KorvaneApp.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "services/LaunchOptions.h"
#include "services/UserDefaults.h"
#include "testing/ManualScanner.h"
#include "testing/Patience.h"
#include "testing/TempDir.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace korvane::app::testing {

class ProgramPages {
public:
    explicit ProgramPages(LaunchOptions::Scenario scenario = LaunchOptions::Scenario::standard)
    {
        m_defaults = std::make_shared<UserDefaults>(m_folder.path().string(),
                                                    std::string(UserDefaults::standardDomain));
        (void)m_defaults->set(demoModeDefaultsKey, true);
        (void)m_defaults->set(scenarioDefaultsKey, std::string(rawValue(scenario)));
        m_delegate = std::make_unique<AppDelegate>(m_defaults);
        AppController::Environment environment;
        environment.defaults = m_defaults;
        environment.makeModel = [this](AppServices services) {
            services.scanner = m_scanner;
            AppModel::Overrides overrides;
            overrides.standardDefaults = m_defaults;
            overrides.demoDefaults = std::make_shared<UserDefaults>(m_folder.path().string(),
                                                                    "Korvane.Demo.Preferences");
            return std::make_unique<AppModel>(std::move(services), std::move(overrides));
        };
        m_scenes = std::make_unique<KorvaneApp>(*m_delegate, environment);
        m_scenes->controller().acceptLegalTerms();
        m_window = &m_scenes->showMainWindow();
        m_window->resize(1280, 900);
    }
    ~ProgramPages()
    {
        m_scenes.reset();
        EXPECT_TRUE(drainWorkerJobs());
    }

    AppModel* model() const { return m_scenes->controller().model(); }
    MainWindow& window() const { return *m_window; }

    // Waits until the model has started (history loaded, start-up ended).
    bool started()
    {
        AppModel* shown = model();
        if (!shown ||
            !QTest::qWaitFor([&] { return shown->isLoaded() && shown->startup().isFinished(); },
                             korvane::testing::patienceMs))
            return false;
        shown->setShowingPermissionSetup(false);
        settle();
        return true;
    }

    // The visible widget named `identifier` in the window, or null.
    QWidget* shown(const std::string& identifier) const
    {
        for (QWidget* widget : m_window->findChildren<QWidget*>(QString::fromStdString(identifier)))
            if (widget->isVisible())
                return widget;
        return nullptr;
    }

    // Goes to a page with `go` and waits until `identifier` shows.
    QWidget* open(const std::function<void(AppModel&)>& go, const std::string& identifier)
    {
        go(*model());
        if (!QTest::qWaitFor([&] { return shown(identifier) != nullptr; },
                             korvane::testing::patienceMs))
            return nullptr;
        // Let the page's first draw, and whatever it scheduled, end.
        QTest::qWait(250);
        settle();
        return shown(identifier);
    }

    // Starts a quick scan with the test's scanner; none when it did not start.
    std::optional<korvane::testing::ManualScanner::Run> startScan()
    {
        const std::size_t before = m_scanner->count();
        model()->startScan(ScanKind::quick);
        if (!QTest::qWaitFor([&] { return m_scanner->count() > before; },
                             korvane::testing::patienceMs))
            return std::nullopt;
        settle();
        return m_scanner->run(before);
    }

    // Sends `count` progress updates through `run`, each shown by the model
    // before the next is sent.
    bool reportProgress(korvane::testing::ManualScanner::Run& run, int count)
    {
        for (int i = 1; i <= count; ++i) {
            ScanProgress progress;
            progress.totalRules = count;
            progress.completedRules = i;
            progress.fractionCompleted = static_cast<double>(i) / count;
            progress.currentLabel = "Place " + std::to_string(i);
            if (!run.sender.send(ScanUpdate::progress(progress)))
                return false;
            if (!QTest::qWaitFor(
                    [&] {
                        const auto& state = model()->scanState();
                        return state.progress && state.progress->completedRules == i;
                    },
                    korvane::testing::patienceMs))
                return false;
        }
        // The pages redraw at most ten times a second: let the last one run.
        QTest::qWait(250);
        settle();
        return true;
    }

    // Ends the scan as cancelled and waits for the model to leave it.
    void stopScan()
    {
        model()->cancelScan();
        (void)QTest::qWaitFor([&] { return !model()->scanState().isScanning(); },
                              korvane::testing::patienceMs);
        settle();
    }

    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

private:
    korvane::testing::TempDir m_folder;
    std::shared_ptr<UserDefaults> m_defaults;
    std::shared_ptr<korvane::testing::ManualScanner> m_scanner =
        std::make_shared<korvane::testing::ManualScanner>();
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<KorvaneApp> m_scenes;
    MainWindow* m_window = nullptr;
};

} // namespace korvane::app::testing
