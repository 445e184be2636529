// The System Data page and a part page open in the program's window while
// Scan Now runs to its end over Demo Mode's services: every redraw the new
// history brings reads the new list (under the address sanitizer a read of
// the list it replaced stops the run).

#include "entry/AppDelegate.h"
#include "entry/KorvaneApp.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "services/UserDefaults.h"
#include "testing/TempDir.h"
#include "trends/SystemDataPartView.h"
#include "trends/SystemDataView.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace korvane::app::system_data_scan_test {
namespace {

bool settle(const std::function<bool()>& done, int seconds = 180)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < seconds * 1000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}

template <class View> View* shownView(QWidget& window, const char* name)
{
    for (View* view : window.findChildren<View*>(name))
        if (view->isVisible())
            return view;
    return nullptr;
}

TEST(SystemDataScanTest, theSystemDataPagesStayOpenAcrossScanNow)
{
    korvane::testing::TempDir folder;
    const auto defaults = std::make_shared<UserDefaults>(
        folder.path().string(), std::string(UserDefaults::standardDomain));
    ASSERT_TRUE(defaults->set("KorvaneDemoMode", true));
    AppDelegate delegate(defaults);
    AppController::Environment environment;
    environment.defaults = defaults;
    environment.makeModel = [&](AppServices services) {
        AppModel::Overrides overrides;
        overrides.standardDefaults = defaults;
        overrides.demoDefaults =
            std::make_shared<UserDefaults>(folder.path().string(), "Korvane.Demo.Preferences");
        return std::make_unique<AppModel>(std::move(services), std::move(overrides));
    };
    {
        KorvaneApp scenes(delegate, environment);
        scenes.controller().acceptLegalTerms();
        MainWindow& window = scenes.showMainWindow();
        AppModel* model = scenes.controller().model();
        ASSERT_NE(model, nullptr);
        ASSERT_TRUE(settle([&] {
            return model->isLoaded() && !model->scanState().isScanning() &&
                   !model->snapshots().empty();
        })) << "the demo model did not start";
        model->setShowingPermissionSetup(false);

        const std::vector<AppRoute> pages[] = {
            {AppRoute::storageGroup("systemData")},
            {AppRoute::storageGroup("systemData"), AppRoute::systemDataPart("swapAndSleep")}};
        for (const std::vector<AppRoute>& path : pages) {
            model->select(SidebarEntry::today);
            model->setPath(path);
            ASSERT_TRUE(settle([&] {
                return path.size() == 1
                           ? shownView<SystemDataView>(window, "systemData.page") != nullptr
                           : shownView<SystemDataPartView>(window, "systemData.part") != nullptr;
            }));
            const std::size_t stored = model->snapshots().size();
            model->startScan(model->scanNowKind());
            ASSERT_TRUE(settle([&] {
                return !model->scanState().isScanning() && model->snapshots().size() > stored;
            })) << "the scan did not store its snapshot";
            QApplication::processEvents();
            EXPECT_EQ(model->path(), path);
            // What the open page shows is the newest snapshot's System Data.
            const SystemDataBreakdown newest =
                model->systemDataBreakdown(*model->latestSnapshot());
            if (path.size() == 1) {
                SystemDataView* page = shownView<SystemDataView>(window, "systemData.page");
                ASSERT_NE(page, nullptr);
                ASSERT_TRUE(page->page());
                EXPECT_EQ(page->page()->inside.size(), newest.inside.size());
            } else {
                SystemDataPartView* page = shownView<SystemDataPartView>(window, "systemData.part");
                ASSERT_NE(page, nullptr);
                EXPECT_TRUE(page->page());
            }
        }
    }
    EXPECT_TRUE(drainWorkerJobs());
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 500) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
} // namespace korvane::app::system_data_scan_test
