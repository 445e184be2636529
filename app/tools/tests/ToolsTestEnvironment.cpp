// One application object for the whole test executable; windows render
// offscreen (QT_QPA_PLATFORM=offscreen is set by the test runner). And the
// fixture home the live tests run the program on.

#include "ToolsTestEnvironment.h"

#include "entry/AppDelegate.h"
#include "entry/KorvaneApp.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "model/StorageToolsModel.h"
#include "services/UserDefaults.h"
#include "support/Localized.h"
#include "testing/Patience.h"
#include "tools/ToolsPage.h"
#include "window/MainWindow.h"
#include "model/ModelTask.h"

#include <chrono>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <cstdlib>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "tools-tests";
        static char* argv[] = {name, nullptr};
        if (!qApp) {
            new QApplication(argc, argv);
        }
    }
    void TearDown() override
    {
        // Jobs a case left on the workers end before the statics they read.
        korvane::app::endWorkerJobsBeforeExit(std::chrono::minutes(2), EXIT_FAILURE);
        delete qApp;
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace

namespace korvane::app::tools_test_environment {

LiveToolsHome::LiveToolsHome()
    : m_home((m_root.path() / "home").string())
{
    m_environment.useHome(m_home);
}

LiveToolsHome::~LiveToolsHome()
{
    // A test that stopped early still leaves nothing running into the next.
    static_cast<void>(finish());
}

void LiveToolsHome::chooseFolders(std::vector<std::string> folders)
{
    m_choosesFolders = true;
    setFolderChooser(
        [folders = std::move(folders)](
            QWidget*, std::function<void(std::vector<std::string>)> chosen) { chosen(folders); });
}

bool LiveToolsHome::start()
{
    if (m_app) {
        ADD_FAILURE() << "the program is already running";
        return false;
    }
    // The live defaults folder follows the home just set.
    m_defaults = std::make_shared<UserDefaults>(UserDefaults::liveFolder(),
                                                std::string(UserDefaults::standardDomain));
    m_delegate = std::make_unique<AppDelegate>(m_defaults);
    AppController::Environment live;
    live.defaults = m_defaults;
    m_app = std::make_unique<KorvaneApp>(*m_delegate, std::move(live));
    m_app->setRelauncher([] {});
    m_app->controller().acceptLegalTerms();
    m_window = &m_app->showMainWindow();
    m_model = m_app->controller().model();
    if (!m_model) {
        ADD_FAILURE() << "the program has no model";
        return false;
    }
    if (!QTest::qWaitFor([this] { return m_model->isLoaded(); }, korvane::testing::patienceMs)) {
        ADD_FAILURE() << "the model did not load";
        return false;
    }
    return true;
}

MainWindow& LiveToolsHome::window() const
{
    return *m_window;
}

AppModel& LiveToolsHome::model() const
{
    return *m_model;
}

StorageToolsModel& LiveToolsHome::tools() const
{
    return m_model->storageTools();
}

bool LiveToolsHome::finish()
{
    if (m_window) {
        m_window->close();
        m_window = nullptr;
    }
    m_model = nullptr;
    m_app.reset();
    m_delegate.reset();
    if (m_choosesFolders) {
        setFolderChooser({});
        m_choosesFolders = false;
    }
    return drainWorkerJobs();
}

} // namespace korvane::app::tools_test_environment
