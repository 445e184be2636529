// The System Data page and a part page open in the program's window while
// Scan Now runs to its end over Demo Mode's services: every redraw the new
// history brings reads the new list (under the address sanitizer a read of
// the list it replaced stops the run).

#include "ProgramTesting.h"
#include "model/ModelTask.h"
#include "trends/SystemDataPartView.h"
#include "trends/SystemDataView.h"

#include <gtest/gtest.h>

namespace korvane::app::system_data_scan_test {
namespace {

using entry_testing::settle;

template <class View> View* shownView(QWidget& window, const char* name)
{
    for (View* view : window.findChildren<View*>(name))
        if (view->isVisible())
            return view;
    return nullptr;
}

TEST(SystemDataScanTest, theSystemDataPagesStayOpenAcrossScanNow)
{
    {
        entry_testing::DemoProgram program;
        MainWindow& window = *program.window;
        AppModel* model = program.scenes->controller().model();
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
            const bool partPage = path.size() > 1;
            model->select(SidebarEntry::today);
            model->setPath(path);
            ASSERT_TRUE(settle([&] {
                return partPage
                           ? shownView<SystemDataPartView>(window, "systemData.part") != nullptr
                           : shownView<SystemDataView>(window, "systemData.page") != nullptr;
            }));
            const std::size_t stored = model->snapshots().size();
            model->startScan(model->scanNowKind());
            ASSERT_TRUE(settle([&] {
                return !model->scanState().isScanning() && model->snapshots().size() > stored;
            })) << "the scan did not store its snapshot";
            entry_testing::pump();
            EXPECT_EQ(model->path(), path);
            // The open page shows the newest snapshot's System Data.
            const SystemDataBreakdown newest = model->systemDataBreakdown(*model->latestSnapshot());
            if (partPage) {
                auto* page = shownView<SystemDataPartView>(window, "systemData.part");
                ASSERT_NE(page, nullptr);
                EXPECT_TRUE(page->page());
            } else {
                auto* page = shownView<SystemDataView>(window, "systemData.page");
                ASSERT_NE(page, nullptr);
                ASSERT_TRUE(page->page());
                EXPECT_EQ(page->page()->inside.size(), newest.inside.size());
            }
        }
    }
    EXPECT_TRUE(drainWorkerJobs());
    entry_testing::letTheModelsTasksEnd();
}

} // namespace
} // namespace korvane::app::system_data_scan_test
