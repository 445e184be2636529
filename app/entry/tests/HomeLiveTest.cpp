// The Home page through the program's own window over live services on a
// fixture home: a first start shows the first-scan page, the scan runs, and
// Home then shows this computer's used and free space and the fixture's
// groups, whose storage group page lists what was measured.

#include "entry/AppDelegate.h"
#include "entry/KorvaneApp.h"
#include "home/TodayView.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "services/UserDefaults.h"
#include "testing/EnvironmentOverride.h"
#include "testing/Patience.h"
#include "testing/TempDir.h"
#include "window/FreeSpaceText.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/statvfs.h>

namespace korvane::app::home_live_test {
namespace {

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

bool visible(QWidget& window, const char* name)
{
    for (QWidget* widget : window.findChildren<QWidget*>(name))
        if (widget->isVisible())
            return true;
    return false;
}

TEST(HomeLiveTest, aFirstStartScansTheFixtureHomeAndHomeShowsItsDisk)
{
    korvane::testing::TempDir root;
    const std::string home = (root.path() / "home").string();
    root.writeFile("home/.cache/pip/http-v2/a", std::string(300'000, 'p'));
    root.writeFile("home/.npm/_cacache/content-v2/b", std::string(200'000, 'n'));
    root.writeFile("home/Documents/notes.txt", "notes");
    korvane::testing::EnvironmentOverride environment;
    environment.useHome(home);

    auto defaults = std::make_shared<UserDefaults>(UserDefaults::liveFolder(),
                                                   std::string(UserDefaults::standardDomain));
    AppDelegate delegate(defaults);
    AppController::Environment live;
    live.defaults = defaults;
    {
        KorvaneApp scenes(delegate, std::move(live));
        scenes.setRelauncher([] {});
        scenes.controller().acceptLegalTerms();
        MainWindow& window = scenes.showMainWindow();
        window.resize(1200, 900);
        AppModel* model = scenes.controller().model();
        ASSERT_NE(model, nullptr);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return model->isLoaded(); }, korvane::testing::patienceMs));
        settle();
        EXPECT_TRUE(visible(window, "overview.firstRun")) << "a computer never scanned";
        EXPECT_TRUE(visible(window, "overview.goals"));
        EXPECT_FALSE(visible(window, "today.page"));

        // A goal starts the first scan, which shows its progress.
        auto* goal = window.findChild<QPushButton*>("overview.goal.trackGrowth");
        ASSERT_NE(goal, nullptr);
        goal->click();
        EXPECT_EQ(model->firstScanGoal(), FirstScanGoal::trackGrowth);
        EXPECT_TRUE(model->scanState().isScanning());
        settle();
        EXPECT_TRUE(visible(window, "overview.cancelScan"));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !model->scanState().isScanning() && model->latestScan(); },
                            korvane::testing::patienceMs));
        // The goal leads to What Changed; Home is where the disk is shown.
        model->setSelection(SidebarItem::today);
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(window, "today.page"); },
                                    korvane::testing::patienceMs));
        settle();

        // This computer's disk: the file system that holds the fixture home.
        struct statvfs disk {};
        ASSERT_EQ(::statvfs(home.c_str(), &disk), 0);
        const auto volume = model->currentVolume();
        ASSERT_TRUE(volume);
        EXPECT_EQ(volume->totalBytes,
                  static_cast<std::int64_t>(disk.f_blocks) * static_cast<std::int64_t>(disk.f_frsize));
        // The disk is shared with other work: its free space may move while
        // the page follows it, so the figures are compared once they settle.
        // Each redraw makes the page's labels anew: the shown label is looked
        // up each time, never kept.
        std::string shown;
        const auto matches = [&] {
            settle();
            const QLabel* figures = nullptr;
            for (const QLabel* label : window.findChildren<QLabel*>("overview.freeSpaceText")) {
                if (label->isVisible()) {
                    figures = label;
                }
            }
            const auto& storage = model->homeStorage(model->homeSelection());
            shown = figures ? figures->text().toStdString() : std::string();
            return storage &&
                   shown.find(bigFreeSpaceText(model->currentVolume(), FreeSpaceStyle::freeNow)) !=
                       std::string::npos &&
                   shown.find(storage->usedShown + " of " + storage->totalShown + " used") !=
                       std::string::npos;
        };
        EXPECT_TRUE(QTest::qWaitFor(matches, korvane::testing::patienceMs)) << shown;
        const auto& storage = model->homeStorage(model->homeSelection());
        ASSERT_TRUE(storage);

        // The fixture's package caches make a group of their own.
        const auto developer = std::ranges::find(storage->parts, std::optional(DisplayGroup::developer),
                                                 &HomePresentation::Storage::Part::group);
        ASSERT_NE(developer, storage->parts.end());
        EXPECT_GE(developer->bytes, 500'000);
        EXPECT_TRUE(visible(window, "overview.legend"));
        EXPECT_TRUE(visible(window, "overview.ring"));

        model->setPath({AppRoute::storageGroup("developer")});
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(window, "storageGroup.locations"); },
                                    korvane::testing::patienceMs));
        const auto page = model->storageGroupPage("developer");
        ASSERT_TRUE(page);
        EXPECT_GE(page->locations.size(), 2u) << "pip and npm";
        window.close();
    }
    EXPECT_TRUE(drainWorkerJobs());
}

} // namespace
} // namespace korvane::app::home_live_test
