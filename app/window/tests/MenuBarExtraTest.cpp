/*
 * Runs the menu bar extra against a real AppController on demo services, and checks the update
 * line and the storage figures its panel shows. The fixture writes its settings into a temporary
 * folder, builds the controller from an Environment with test factories, and destroys it before
 * draining worker jobs. The update test sets or clears the reminder on an UpdateController,
 * refreshes the panel, lets settle() handle pending events, and only then looks at widgets. The
 * storage test skips the extra and asks MenuBarPanel::storageOf about the controller's model
 * directly.
 */
#include "window/MenuBarExtra.h"

#include "WindowTestEnvironment.h"
#include "model/AppController.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "services/BundleInfo.h"
#include "services/UserDefaults.h"
#include "system/UpdateController.h"
#include "testing/TempDir.h"
#include "window/MenuBarPanel.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace korvane::app::menu_bar_extra_test {
namespace {

using testing::find;

// The program's controller over Demo Mode, its defaults in a temporary folder.
class MenuBarExtraTest : public ::testing::Test {
protected:
    MenuBarExtraTest()
    {
        // The store has to exist before the lambdas and the controller below, since both the
        // environment and the model's overrides share this one object.
        m_defaults = std::make_shared<UserDefaults>(m_dir.path().string(), "standard");
        // Setup checks use EXPECT because the fatal ASSERT macros return from the function, which
        // a constructor does not allow.
        EXPECT_TRUE(m_defaults->set("KorvaneDemoMode", true));
        EXPECT_TRUE(m_defaults->set("KorvaneAcceptedTermsVersion", legalTermsVersion()));
        AppController::Environment environment;
        environment.defaults = m_defaults;
        // Ignores the permission provider and builds demo services for the scenario in the launch
        // options. ASSERT would not compile here either, as the lambda returns a value.
        environment.makeServices =
            [](const LaunchOptions& options,
               std::shared_ptr<PermissionProviding>) -> std::expected<AppServices, StartupError> {
            auto recipes = RuleStore::bundled();
            EXPECT_TRUE(recipes.has_value());
            auto services = AppServices::makeDemo(std::move(*recipes), options.scenario);
            EXPECT_TRUE(services.has_value());
            return std::move(*services);
        };
        // The model gets two separate stores in the same folder: the fixture's own as standard,
        // and a second one named demo.
        environment.makeModel = [this](AppServices services) {
            AppModel::Overrides overrides;
            overrides.standardDefaults = m_defaults;
            overrides.demoDefaults = std::make_shared<UserDefaults>(m_dir.path().string(), "demo");
            return std::make_unique<AppModel>(std::move(services), overrides);
        };
        // Does nothing, so the model is created but no start work runs; the tests put in the state
        // they need themselves.
        environment.startModel = [](AppModel&) {};
        m_controller = std::make_unique<AppController>(environment);
    }
    ~MenuBarExtraTest() override
    {
        // Destroyed by hand, ahead of the other members, so the drain that follows runs with the
        // controller already gone.
        m_controller.reset();
        drainWorkerJobs();
    }

    // Declared first and so destroyed last: the folder outlives the defaults and the controller
    // that use it.
    korvane::testing::TempDir m_dir;
    std::shared_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AppController> m_controller;
};

TEST_F(MenuBarExtraTest, thePanelShowsTheUpdateTheReminderWaitsWith)
{
    ASSERT_NE(m_controller->model(), nullptr);
    // Declared before the extra, which keeps being used with a pointer to it; locals die in
    // reverse order, so the controller outlives the extra.
    UpdateController updates(UpdateConfiguration::make(
        std::nullopt, std::nullopt, std::string("https://releases.example/korvane")));
    int opened = 0;
    MenuBarExtra extra(
        *m_controller, [&opened] { ++opened; }, &updates);
    MenuBarPanel* panel = extra.panel();
    panel->show();
    panel->refresh();
    testing::settle();
    // The button exists even with no update and is just hidden. isVisibleTo asks whether it would
    // show if the panel did.
    EXPECT_FALSE(find(panel, "menuBar.installUpdate")->isVisibleTo(panel));

    // An update announced while the user was away.
    EXPECT_EQ(updates.reminder().noteAvailable("2.1", false),
              UpdateReminderState::Decision::notify);
    panel->refresh();
    testing::settle();
    auto* install = find<QPushButton>(panel, "menuBar.installUpdate");
    ASSERT_NE(install, nullptr);
    bool announced = false;
    for (QLabel* label : panel->findChildren<QLabel*>())
        announced = announced || label->text() == "Korvane 2.1 is available";
    EXPECT_TRUE(announced);
    install->click();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(opened, 0) << "installing does not open the main window";

    // Seen: the line goes.
    updates.reminder().clear();
    // The install click hid the panel, so it is shown again before the cleared reminder is
    // checked.
    panel->show();
    panel->refresh();
    testing::settle();
    EXPECT_FALSE(find(panel, "menuBar.installUpdate")->isVisibleTo(panel));
    panel->close();
}

TEST_F(MenuBarExtraTest, withoutAnUpdateControllerThereIsNoUpdateLine)
{
    MenuBarExtra extra(*m_controller, {});
    extra.panel()->refresh();
    // The panel was never shown here; isVisibleTo still gives a meaningful answer, where isVisible
    // would be false for any child.
    EXPECT_FALSE(find(extra.panel(), "menuBar.installUpdate")->isVisibleTo(extra.panel()));
    EXPECT_NE(find(extra.panel(), "menuBar.open"), nullptr);
}

// The panel draws the home page's storage (no selection): a finished scan
// counts before its snapshot is stored, and System Data is the breakdown's.
TEST_F(MenuBarExtraTest, thePanelsStorageIsTheHomeStorage)
{
    AppModel* model = m_controller->model();
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(MenuBarPanel::storageOf(*model));
    ScanResult scan;
    scan.finishedAt = Date::fromSecondsSince1970(1'790'000'000);
    VolumeStats volume;
    volume.totalBytes = 500'000'000'000;
    volume.availableBytes = 200'000'000'000;
    scan.volume = volume;
    model->setLatestScan(scan);
    const auto storage = MenuBarPanel::storageOf(*model);
    ASSERT_TRUE(storage) << "the scan of this run, nothing stored yet";
    EXPECT_EQ(storage, model->homeStorage({}));
    // 500 GB total less 200 GB available leaves 300 GB used.
    EXPECT_EQ(storage->usedBytes, 300'000'000'000);
}

} // namespace
} // namespace korvane::app::menu_bar_extra_test
