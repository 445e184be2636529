// Home at a start with a history, through the program's window over Demo
// Mode: it shows the newest stored snapshot's figures while the rest of the
// history is still being read, says that what compares snapshots is loading,
// and fills in once the history is there.

#include "../../model/tests/common/HeldSnapshotRead.h"
#include "entry/AppDelegate.h"
#include "entry/KorvaneApp.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "services/UserDefaults.h"
#include "testing/Patience.h"
#include "testing/TempDir.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace korvane::app::home_start_test {
namespace {

using testing::HeldSnapshotRead;

// True when at least one widget of that name is on screen. It is false both when each one is
// hidden and when none exists, so an expected false also passes on a page that was never built.
bool visible(QWidget& window, const char* name)
{
    for (QWidget* widget : window.findChildren<QWidget*>(name))
        if (widget->isVisible())
            return true;
    return false;
}

TEST(HomeStartTest, homeShowsTheNewestSnapshotBeforeTheHistoryAndFillsInAfter)
{
    korvane::testing::TempDir folder;
    auto defaults = std::make_shared<UserDefaults>(folder.path().string(),
                                                   std::string(UserDefaults::standardDomain));
    ASSERT_TRUE(defaults->set("KorvaneDemoMode", true));
    // Declared outside the factory below, which fills it by reference when the model is made, so
    // the test can hold and release the same store the model reads from.
    std::shared_ptr<HeldSnapshotRead> held;
    AppDelegate delegate(defaults);
    AppController::Environment environment;
    environment.defaults = defaults;
    environment.makeModel = [&](AppServices services) {
        AppModel::Overrides overrides;
        overrides.standardDefaults = defaults;
        overrides.demoDefaults =
            std::make_shared<UserDefaults>(folder.path().string(), "Korvane.Demo.Preferences");
        // Taken from the services before they are moved into the model. Only the snapshot store is
        // then swapped for the held one; the other stores stay as they were.
        HistoryStores stores = HistoryStores::of(services.store);
        held = std::make_shared<HeldSnapshotRead>(services.store,
                                                  HeldSnapshotRead::Hold::beforeReading);
        stores.snapshots = held;
        overrides.stores = stores;
        return std::make_unique<AppModel>(std::move(services), std::move(overrides));
    };
    {
        KorvaneApp scenes(delegate, environment);
        scenes.setRelauncher([] {});
        // Until the terms are accepted the window shows the agreement and has no pages to look at.
        scenes.controller().acceptLegalTerms();
        MainWindow& window = scenes.showMainWindow();
        window.resize(1200, 900);
        AppModel* model = scenes.controller().model();
        ASSERT_NE(model, nullptr);
        ASSERT_NE(held, nullptr);
        // Declared after the scenes, so it is destroyed before them on every way out, including
        // the early return of a failed ASSERT; a read still held then would outlast the test's
        // interest in it.
        const HeldSnapshotRead::ReleaseAtEnd releaseAtEnd{*held};

        // The history is being read: Home already shows the disk's figures.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return held->isHolding(); }, korvane::testing::patienceMs));
        QLabel* figures = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Looked up again on each poll, because a redraw may replace the label. Waiting
                // for " used" skips a label that has no storage figures yet.
                figures = window.findChild<QLabel*>("overview.freeSpaceText");
                return figures && figures->isVisible() && figures->text().contains(" used");
            },
            korvane::testing::patienceMs));
        EXPECT_FALSE(model->isLoaded());
        // Exactly one snapshot while the read is held: the figures can't come from the full
        // history.
        ASSERT_EQ(model->snapshots().size(), 1u);
        const auto& storage = model->homeStorage(model->homeSelection());
        ASSERT_TRUE(storage);
        EXPECT_TRUE(figures->text().contains(
            QString::fromStdString(storage->usedShown + " of " + storage->totalShown + " used")))
            << figures->text().toStdString();
        EXPECT_TRUE(visible(window, "overview.whatChanged.loading"));
        EXPECT_TRUE(visible(window, "overview.trends.loading"));
        EXPECT_FALSE(visible(window, "overview.whatChanged.empty"))
            << "not 'needs two scans' while the history loads";
        // Other pages wait for the whole history.
        model->setSelection(SidebarItem::timeline);
        EXPECT_TRUE(QTest::qWaitFor([&] { return visible(window, "detail.loading"); },
                                    korvane::testing::patienceMs));
        // Back to Home while the read is still held, since the last checks need its sections on
        // screen.
        model->setSelection(SidebarItem::today);
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(window, "today.page"); },
                                    korvane::testing::patienceMs));

        held->release();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return model->isLoaded(); }, korvane::testing::patienceMs));
        EXPECT_GT(model->snapshots().size(), 1u);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // The two loading checks alone would also pass with Home absent; the visible chart
                // rules that out. Polled, as the redraw may follow the load.
                return !visible(window, "overview.whatChanged.loading") &&
                       !visible(window, "overview.trends.loading") &&
                       visible(window, "overview.trends.chart");
            },
            korvane::testing::patienceMs));
        window.close();
    }
    // Runs after the block has destroyed the window and the model, so that jobs they left on
    // worker threads can finish.
    EXPECT_TRUE(drainWorkerJobs());
}

} // namespace
} // namespace korvane::app::home_start_test
