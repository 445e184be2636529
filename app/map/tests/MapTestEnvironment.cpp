/*
 * Gives the map tests their Qt application, a way to run pending events and their fixture data. A
 * global environment creates the application before the first case and deletes it after the last,
 * once worker jobs have ended. DemoModel builds demo services, lets the test change them and only
 * then moves them into the model, with both preference stores in its temporary folder.
 */
#include "MapTestEnvironment.h"

#include "components/Theme.h"
#include "testing/EventLoopWait.h"
#include "model/ModelTask.h"

#include <chrono>
#include <QApplication>
#include <QTest>
#include <cstdlib>

namespace korvane::app::maptesting {

void settle()
{
    // Handling one event can post others, so one pass is not enough. Deferred deletes are sent by
    // hand because processEvents leaves them waiting.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

bool settleUntil(const std::function<bool()>& done)
{
    return korvane::testing::processUntil(done);
}

DemoModel::DemoModel(const std::function<void(AppServices&)>& adjust)
{
    auto recipes = RuleStore::bundled();
    EXPECT_TRUE(recipes.has_value());
    auto services = AppServices::makeDemo(std::move(*recipes), LaunchOptions::Scenario::standard);
    EXPECT_TRUE(services.has_value());
    if (adjust)
        adjust(*services);
    AppModel::Overrides overrides;
    overrides.standardDefaults = std::make_shared<UserDefaults>(dir.path().string(), "standard");
    overrides.demoDefaults = std::make_shared<UserDefaults>(dir.path().string(), "demo");
    model = std::make_unique<AppModel>(std::move(*services), overrides);
}

DemoModel::~DemoModel()
{
    // Runs before the members are destroyed, so the jobs drain while the model and its folder
    // still exist.
    drainWorkerJobs();
}

StorageSnapshot homeSnapshot(double seconds, std::map<std::string, std::int64_t> folders,
                             std::int64_t id)
{
    StorageSnapshot snapshot = korvane::testing::snapshot(seconds, 500 * GB, {}, id);
    snapshot.folders = korvane::testing::folders(std::move(folders));
    return snapshot;
}

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QApplication keeps references to these for its whole life, hence static.
        static int argc = 1;
        static char name[] = "map-tests";
        static char* argv[] = {name, nullptr};
        if (!qApp)
            new QApplication(argc, argv);
        setAppearanceOverride(Appearance::light);
        setReduceMotionOverride(true);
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
} // namespace korvane::app::maptesting
