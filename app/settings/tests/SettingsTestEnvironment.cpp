// One application for the whole executable; widgets render offscreen, in the
// light appearance, without motion.

#include "components/Theme.h"
#include "model/ModelTask.h"

#include <chrono>
#include <QApplication>
#include <gtest/gtest.h>
#include <cstdlib>

namespace korvane::app {
namespace {

class SettingsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "settings-tests";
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
const auto* const environment = ::testing::AddGlobalTestEnvironment(new SettingsEnvironment);

} // namespace
} // namespace korvane::app
