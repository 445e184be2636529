// One application for the whole test executable; widgets render offscreen
// with a light appearance and without animations.

#include "components/Theme.h"
#include "model/ModelTask.h"

#include <chrono>
#include <QApplication>
#include <gtest/gtest.h>
#include <cstdlib>

namespace korvane::app::cleanup_sheet_test {
namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "cleanup-tests";
        static char* argv[] = {name, nullptr};
        if (!qApp)
            new QApplication(argc, argv);
        setAppearanceOverride(Appearance::light);
        setReduceMotionOverride(true);
    }
    // Deleting twice is harmless: qApp is null once it is gone.
    void TearDown() override
    {
        // Jobs a case left on the workers end before the statics they read.
        korvane::app::endWorkerJobsBeforeExit(std::chrono::minutes(2), EXIT_FAILURE);
        delete qApp;
    }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
} // namespace korvane::app::cleanup_sheet_test
