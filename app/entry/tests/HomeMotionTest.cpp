// Home's moving parts in the program's window over Demo Mode: the free-space
// figure counts to a new reading, and with reduced motion it shows the new
// figure at once; the first scan's drive symbol pulses only with motion.

#include "components/Theme.h"
#include "entry/AppDelegate.h"
#include "entry/KorvaneApp.h"
#include "home/HomeWidgets.h"
#include "home/TodayView.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "services/UserDefaults.h"
#include "testing/TempDir.h"
#include "window/FreeSpaceText.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace korvane::app::home_motion_test {
namespace {

void pump()
{
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Puts the shared reduced-motion setting back after a test.
struct MotionOverride {
    explicit MotionOverride(bool reduce) { setReduceMotionOverride(reduce); }
    ~MotionOverride() { setReduceMotionOverride(std::nullopt); }
};

class HomeMotionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_defaults = std::make_shared<UserDefaults>(m_folder.path().string(),
                                                    std::string(UserDefaults::standardDomain));
        (void)m_defaults->set("KorvaneDemoMode", true);
        m_delegate = std::make_unique<AppDelegate>(m_defaults);
        AppController::Environment environment;
        environment.defaults = m_defaults;
        environment.makeModel = [this](AppServices services) {
            AppModel::Overrides overrides;
            overrides.standardDefaults = m_defaults;
            overrides.demoDefaults = std::make_shared<UserDefaults>(m_folder.path().string(),
                                                                    "Korvane.Demo.Preferences");
            return std::make_unique<AppModel>(std::move(services), std::move(overrides));
        };
        m_scenes = std::make_unique<KorvaneApp>(*m_delegate, environment);
        m_scenes->controller().acceptLegalTerms();
        m_window = &m_scenes->showMainWindow();
        m_window->resize(1200, 900);
    }
    void TearDown() override
    {
        m_scenes.reset();
        EXPECT_TRUE(drainWorkerJobs());
    }

    // The demo model on Home, once Home shows its figures.
    AppModel* homeWithFigures()
    {
        AppModel* model = m_scenes->controller().model();
        // The whole start, not only the load: Home shows before it ends, and
        // the Trash refresh at its end reads the volume again.
        if (!model || !QTest::qWaitFor(
                          [&] {
                              return model->isLoaded() && model->currentVolume() &&
                                     model->startup().isFinished();
                          },
                          180'000))
            return nullptr;
        model->setShowingPermissionSetup(false);
        model->setPath({});
        model->setSelection(SidebarItem::today);
        if (!QTest::qWaitFor([&] { return figures() && figures()->isVisible(); }, 30'000))
            return nullptr;
        return model;
    }
    QLabel* figures() const { return m_window->findChild<QLabel*>("overview.freeSpaceText"); }

    // Gives the volume 5 GB more free space and redraws Home at once, with no
    // event in between: the label then (its text as the redraw left it),
    // and the text of the final figure.
    std::pair<QPointer<QLabel>, std::string> freeFiveGigabytes(AppModel& model)
    {
        VolumeStats stats = *model.currentVolume();
        stats.availableBytes += 5'000'000'000;
        stats.importantAvailableBytes += 5'000'000'000;
        model.setVolumeReading(AppModel::VolumeReading{stats, model.services().now()});
        auto* page = dynamic_cast<HomePage*>(m_window->findChild<QWidget*>("today.page"));
        EXPECT_NE(page, nullptr);
        if (!page)
            return {};
        page->redraw();
        return {page->freeSpaceFigures(),
                bigFreeSpaceText(model.currentVolume(), FreeSpaceStyle::freeNow)};
    }
    QLabel* shownFigures() const
    {
        auto* page = dynamic_cast<HomePage*>(m_window->findChild<QWidget*>("today.page"));
        return page ? page->freeSpaceFigures() : nullptr;
    }

    korvane::testing::TempDir m_folder;
    std::shared_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<KorvaneApp> m_scenes;
    MainWindow* m_window = nullptr;
};

TEST_F(HomeMotionTest, withReducedMotionANewFreeSpaceFigureShowsAtOnce)
{
    MotionOverride reduced(true);
    AppModel* model = homeWithFigures();
    ASSERT_NE(model, nullptr) << "the demo Home did not show its figures";
    const auto [label, final] = freeFiveGigabytes(*model);
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->text().toStdString().starts_with(final)) << label->text().toStdString();

    QLabel symbol("drive");
    pulseSymbol(symbol);
    symbol.show();
    pump();
    EXPECT_FALSE(isPulsing(symbol));
}

TEST_F(HomeMotionTest, withMotionTheFreeSpaceFigureCountsToTheNewReading)
{
    MotionOverride moving(false);
    AppModel* model = homeWithFigures();
    ASSERT_NE(model, nullptr) << "the demo Home did not show its figures";
    const std::string earlier = figures()->text().toStdString();
    const auto [label, final] = freeFiveGigabytes(*model);
    ASSERT_TRUE(label);
    EXPECT_FALSE(label->text().toStdString().starts_with(final))
        << "the count starts from the figure shown: " << label->text().toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return shownFigures() && shownFigures()->text().toStdString().starts_with(final); },
        10'000))
        << shownFigures()->text().toStdString() << " after " << earlier;

    QLabel symbol("drive");
    pulseSymbol(symbol);
    symbol.show();
    pump();
    EXPECT_TRUE(isPulsing(symbol));
    symbol.hide();
    EXPECT_FALSE(isPulsing(symbol)) << "a hidden symbol does not pulse";
}

} // namespace
} // namespace korvane::app::home_motion_test
