#include "model/AppController.h"

#include "common/ModelTestSupport.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "services/BundleInfo.h"
#include "testing/EventLoopWait.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace korvane::app::app_controller_test {
namespace {

namespace fs = std::filesystem;
using Scenario = LaunchOptions::Scenario;

using korvane::testing::processUntil;

// A controller over demo bundles (Demo Mode) or a history failure at a
// fixture path (live), with user defaults in a temporary folder, recording
// what it asks of its companions and of the service bundle.
class AppControllerTest : public ::testing::Test {
protected:
    AppController::Environment environment()
    {
        AppController::Environment environment;
        environment.defaults = m_defaults.standard;
        environment.makeServices =
            [this](
                const LaunchOptions& options,
                std::shared_ptr<PermissionProviding>) -> std::expected<AppServices, StartupError> {
            m_calls.push_back(options.demoMode ? "demo services" : "live services");
            if (m_failRecipes) {
                return std::unexpected(StartupError::recipes("broken"));
            }
            if (options.demoMode) {
                return testing::demoServices(options.scenario);
            }
            return std::unexpected(StartupError::history("file is not a database", historyPath()));
        };
        environment.makeModel = [this](AppServices services) {
            m_calls.push_back("model");
            return std::make_unique<AppModel>(std::move(services), m_defaults.overrides());
        };
        // The model's own start is its tests' business; here it is recorded.
        environment.startModel = [this](AppModel&) { m_calls.push_back("start"); };
        environment.appVersion = "1.4.4 (39)";
        // A build that sends usage counts, so that their notice and switch apply.
        environment.usageCountsDestination = QUrl("https://counts.example/api/app-event");
        environment.now = [] { return Date{1'790'000'000}; };
        AppController::Companions& companions = environment.companions;
        companions.recordInstall = [this](bool existing) {
            m_calls.push_back(existing ? "install existing" : "install new");
        };
        companions.appOpened = [this] { m_calls.push_back("opened"); };
        companions.noteUse = [this] { m_calls.push_back("use"); };
        companions.recordFirstScan = [this] { m_calls.push_back("first scan"); };
        companions.maybeShowReview = [this] { m_calls.push_back("review"); };
        companions.isExistingInstall = [this] { return m_existingInstall; };
        companions.setUsageCountsEnabled = [this](bool enabled) {
            m_calls.push_back(enabled ? "counts on" : "counts off");
        };
        return environment;
    }

    std::unique_ptr<AppController> make() { return std::make_unique<AppController>(environment()); }

    void store(std::string_view key, nlohmann::json value)
    {
        ASSERT_TRUE(m_defaults.standard->set(key, std::move(value)));
    }
    void acceptTerms() { store("KorvaneAcceptedTermsVersion", legalTermsVersion()); }
    std::string historyPath() const { return (m_history.path() / "history.sqlite").string(); }

    testing::TestDefaults m_defaults;
    korvane::testing::TempDir m_history;
    std::vector<std::string> m_calls;
    bool m_failRecipes = false;
    bool m_existingInstall = false;
};

TEST_F(AppControllerTest, firstLaunchBuildsTheModelButWaitsForTheTerms)
{
    store("KorvaneDemoMode", true);
    auto controller = make();
    EXPECT_TRUE(controller->needsLegalAcceptance());
    EXPECT_EQ(m_calls, (std::vector<std::string>{"install new", "demo services", "model"}));
    ASSERT_NE(controller->model(), nullptr);
    EXPECT_EQ(controller->startupError(), std::nullopt);
    EXPECT_EQ(controller->generation(), 1);
    EXPECT_EQ(controller->legalSelection(), LegalDocument::terms);
    EXPECT_FALSE(controller->shouldShowUsageCountsNotice());

    QSignalSpy accepted(controller.get(), &AppController::needsLegalAcceptanceChanged);
    m_calls.clear();
    controller->acceptLegalTerms();
    EXPECT_FALSE(controller->needsLegalAcceptance());
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(m_calls, (std::vector<std::string>{"use", "opened"}));
    // The version agreed to is the build's: the legal documents' date.
    EXPECT_EQ(m_defaults.standard->stringValue("KorvaneAcceptedTermsVersion"), legalTermsVersion());
    EXPECT_FALSE(legalTermsVersion().empty());
    EXPECT_EQ(m_defaults.standard->doubleValue("KorvaneAcceptedTermsDate"), 1'790'000'000);
    EXPECT_EQ(m_defaults.standard->stringValue("KorvaneAcceptedTermsAppVersion"), "1.4.4 (39)");
}

TEST_F(AppControllerTest, acceptedTermsStartTheModelAtOnce)
{
    store("KorvaneDemoMode", true);
    acceptTerms();
    auto controller = make();
    EXPECT_FALSE(controller->needsLegalAcceptance());
    EXPECT_EQ(m_calls,
              (std::vector<std::string>{"install existing", "demo services", "model", "start"}));
    ASSERT_NE(controller->model(), nullptr);
}

TEST_F(AppControllerTest, anotherTermsVersionMustBeAcceptedAgain)
{
    store("KorvaneDemoMode", true);
    store("KorvaneAcceptedTermsVersion", "2026-01");
    AppController::Environment changed = environment();
    changed.termsVersion = "2026-06";
    AppController controller(std::move(changed));
    EXPECT_TRUE(controller.needsLegalAcceptance());
    EXPECT_EQ(m_calls.front(), "install new");
    EXPECT_EQ(controller.termsVersion(), "2026-06");
    controller.acceptLegalTerms();
    EXPECT_EQ(m_defaults.standard->stringValue("KorvaneAcceptedTermsVersion"), "2026-06");
}

TEST_F(AppControllerTest, switchingDemoModeRebuildsTheBundleAndTheModel)
{
    store("KorvaneDemoMode", true);
    acceptTerms();
    auto controller = make();
    QPointer<AppModel> first = controller->model();
    ASSERT_TRUE(first);

    // Already on, with a model: nothing at all, not even a write.
    ASSERT_TRUE(m_defaults.standard->remove("KorvaneDemoMode"));
    m_calls.clear();
    controller->setDemoMode(true);
    EXPECT_TRUE(m_calls.empty());
    EXPECT_EQ(controller->generation(), 1);
    EXPECT_EQ(m_defaults.standard->value("KorvaneDemoMode"), std::nullopt);

    // Off: stored first, then a live start (which fails here on the history).
    QSignalSpy generations(controller.get(), &AppController::generationChanged);
    controller->setDemoMode(false);
    EXPECT_EQ(m_defaults.standard->value("KorvaneDemoMode"), nlohmann::json(false));
    EXPECT_FALSE(controller->options().demoMode);
    EXPECT_EQ(m_calls, (std::vector<std::string>{"live services"}));
    EXPECT_EQ(controller->model(), nullptr);
    ASSERT_TRUE(controller->startupError());
    EXPECT_EQ(controller->startupError()->kind, StartupError::Kind::history);
    EXPECT_EQ(controller->generation(), 2);
    EXPECT_EQ(generations.count(), 1);
    // The old model is shut down and let go.
    EXPECT_TRUE(processUntil([&] { return first.isNull(); }));

    // Without a model a restart happens even in the same mode.
    controller->setDemoMode(false);
    EXPECT_EQ(controller->generation(), 3);

    // And back on: a whole new demo bundle and model.
    m_calls.clear();
    controller->setDemoMode(true);
    EXPECT_EQ(m_calls, (std::vector<std::string>{"demo services", "model", "start"}));
    ASSERT_NE(controller->model(), nullptr);
    EXPECT_TRUE(controller->model()->services().isDemo);
    EXPECT_EQ(controller->startupError(), std::nullopt);
    EXPECT_EQ(controller->generation(), 4);
}

// Switching Demo Mode while the privacy set-up offered at launch is shown
// closes it for good: the next launch does not offer it again. A set-up the
// user opened (not the launch offer) leaves no mark.
TEST_F(AppControllerTest, switchingDemoModeEndsThePrivacySetUpOfferedAtLaunch)
{
    store("KorvaneDemoMode", true);
    acceptTerms();
    auto controller = make();
    ASSERT_NE(controller->model(), nullptr);
    controller->model()->showPermissionSetup();
    controller->setDemoMode(false);
    EXPECT_FALSE(m_defaults.standard->value("KorvanePermissionSetupShown"));
    controller->setDemoMode(true);

    ASSERT_TRUE(m_defaults.standard->set("KorvanePermissionSetupReopens", true));
    AppModel* model = controller->model();
    ASSERT_NE(model, nullptr);
    QSignalSpy scans(model, &AppModel::fullScanRequested);
    model->setPermissionSetupOfferedAtLaunch(true);
    model->showPermissionSetup();
    controller->setDemoMode(false);
    EXPECT_EQ(m_defaults.standard->storedBool("KorvanePermissionSetupShown"), true);
    EXPECT_FALSE(m_defaults.standard->value("KorvanePermissionSetupReopens"));
    EXPECT_EQ(scans.count(), 0);
    EXPECT_TRUE(processUntil([] { return workerJobsInFlight() == 0; }));
}

TEST_F(AppControllerTest, aScenarioIsReadAgainWhenDemoModeIsSwitched)
{
    auto controller = make();
    EXPECT_FALSE(controller->options().demoMode);
    store("KorvaneScenario", "noGames");
    controller->setDemoMode(true);
    EXPECT_EQ(controller->options().scenario, Scenario::noGames);
    ASSERT_NE(controller->model(), nullptr);
    EXPECT_EQ(controller->model()->services().scenario, Scenario::noGames);
}

TEST_F(AppControllerTest, aDamagedHistoryIsMovedAsideOnlyAfterAHistoryFailure)
{
    m_failRecipes = true;
    auto controller = make();
    ASSERT_TRUE(controller->startupError());
    EXPECT_EQ(controller->startupError()->kind, StartupError::Kind::recipes);
    std::ofstream(historyPath()) << "damaged";
    const auto refused = controller->recoverFromDamagedHistory();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().refused, AppController::RecoveryError::notAHistoryFailure);
    EXPECT_TRUE(fs::exists(historyPath()));
    EXPECT_EQ(controller->generation(), 1);

    m_failRecipes = false;
    controller->start();
    ASSERT_EQ(controller->startupError()->kind, StartupError::Kind::history);
    std::ofstream(historyPath() + "-wal") << "log";
    const auto moved = controller->recoverFromDamagedHistory();
    ASSERT_TRUE(moved) << moved.error().description();
    const std::string expected =
        (m_history.path() / "history (damaged 2026-09-21T141320).sqlite").string();
    EXPECT_EQ(*moved, expected);
    EXPECT_TRUE(fs::exists(expected));
    EXPECT_TRUE(fs::exists(expected + "-wal"));
    EXPECT_FALSE(fs::exists(historyPath()));
    EXPECT_EQ(controller->generation(), 3);

    // A second move in the same second finds the name taken: nothing moves,
    // no restart.
    std::ofstream(historyPath()) << "damaged again";
    const auto taken = controller->recoverFromDamagedHistory();
    ASSERT_FALSE(taken);
    ASSERT_TRUE(taken.error().move);
    EXPECT_EQ(taken.error().move->kind, HistoryMoveError::Kind::fileExists);
    EXPECT_TRUE(fs::exists(historyPath()));
    EXPECT_EQ(controller->generation(), 3);
}

TEST_F(AppControllerTest, storedSettingsAreAppliedAtCreation)
{
    struct Case {
        nlohmann::json stored;
        int expected;
    };
    const Case cases[] = {{2, 2},    {"3", 3},  {"+2", 2},   {"", 0},     {"large", 0},
                          {7, 0},    {-1, 0},   {2.5, 0},    {true, 0},   {"+-1", 0}};
    for (const Case& c : cases) {
        store("KorvaneTextSize", c.stored);
        EXPECT_EQ(make()->textSize(), c.expected) << c.stored.dump();
    }

    store("KorvaneTextSize", 2);
    store("KorvaneMenuBarIcon", false);
    auto controller = make();
    EXPECT_FALSE(controller->showsMenuBarIcon());
    EXPECT_EQ(m_defaults.standard->value("KorvaneMenuBarIcon"), nlohmann::json(false));

    QSignalSpy sizes(controller.get(), &AppController::textSizeChanged);
    controller->increaseTextSize();
    controller->increaseTextSize();
    EXPECT_EQ(controller->textSize(), 3);
    EXPECT_EQ(sizes.count(), 1);
    EXPECT_EQ(m_defaults.standard->value("KorvaneTextSize"), nlohmann::json(3));

    QSignalSpy policy(controller.get(), &AppController::activationPolicyRequested);
    QSignalSpy window(controller.get(), &AppController::mainWindowRequested);
    controller->setShowsMenuBarIcon(true);
    controller->setShowsMenuBarIcon(true);
    EXPECT_EQ(policy.count(), 1);
    EXPECT_EQ(m_defaults.standard->value("KorvaneMenuBarIcon"), nlohmann::json(true));
    controller->setShowsMenuBarIcon(false);
    EXPECT_EQ(window.count(), 1);
    EXPECT_EQ(m_defaults.standard->value("KorvaneMenuBarIcon"), nlohmann::json(false));
}

TEST_F(AppControllerTest, finishedScansReachTheCountsAndTheReviewPrompt)
{
    store("KorvaneDemoMode", true);
    auto controller = make();
    auto handler = controller->model()->scanFinishedHandler();
    ASSERT_TRUE(handler);
    m_calls.clear();
    handler(false);
    handler(true);
    EXPECT_EQ(m_calls, (std::vector<std::string>{"first scan", "review", "first scan"}));
    // The handler holds the controller weakly.
    controller.reset();
    m_calls.clear();
    handler(false);
    EXPECT_TRUE(m_calls.empty());
}

TEST_F(AppControllerTest, usageCountNoticeIsForOlderInstallationsOutsideDemoMode)
{
    acceptTerms();
    auto controller = make();
    EXPECT_FALSE(controller->shouldShowUsageCountsNotice()); // a new installation
    m_existingInstall = true;
    EXPECT_TRUE(controller->shouldShowUsageCountsNotice());
    store("KorvaneDemoMode", true);
    EXPECT_FALSE(AppController::countingAllowed(*m_defaults.standard));
    EXPECT_FALSE(controller->shouldShowUsageCountsNotice());
    store("KorvaneDemoMode", false);
    store("KorvaneUsageCountsNoticeShown", true);
    EXPECT_FALSE(controller->shouldShowUsageCountsNotice());

    QSignalSpy revisions(controller.get(), &AppController::usageCountsRevisionChanged);
    m_calls.clear();
    controller->setUsageCountsEnabled(true);
    EXPECT_EQ(m_calls, (std::vector<std::string>{"counts on", "use", "opened"}));
    controller->setUsageCountsFromSettings(false);
    EXPECT_EQ(m_defaults.standard->value("KorvaneUsageCountsEnabled"), nlohmann::json(false));
    EXPECT_EQ(controller->usageCountsRevision(), 2);
    EXPECT_EQ(revisions.count(), 2);
}

// A build with no place to send usage counts asks nothing about them and
// takes no choice from the switch: the counts are off and stay off.
TEST_F(AppControllerTest, withoutADestinationTheCountsAreOffAndNothingAsksAboutThem)
{
    acceptTerms();
    AppController::Environment silent = environment();
    silent.usageCountsDestination = std::nullopt;
    m_existingInstall = true;
    AppController controller(std::move(silent));
    EXPECT_FALSE(controller.shouldShowUsageCountsNotice());
    EXPECT_EQ(controller.usageCounts(), (UsageCountsSetting{std::nullopt, true}));
    EXPECT_FALSE(controller.usageCounts().sends());
    QSignalSpy revisions(&controller, &AppController::usageCountsRevisionChanged);
    controller.setUsageCountsFromSettings(true);
    EXPECT_EQ(m_defaults.standard->value("KorvaneUsageCountsEnabled"), std::nullopt);
    EXPECT_EQ(revisions.count(), 0);
    EXPECT_NE(controller.networkStatement().find("this copy sends no usage counts"),
              std::string::npos)
        << controller.networkStatement();
}

} // namespace
} // namespace korvane::app::app_controller_test
