// One application for the whole test executable; widgets draw offscreen in
// the light appearance without animations, with English texts in UTC.

#include "components/Theme.h"
#include "testing/EnglishTexts.h"
#include "model/ModelTask.h"

#include <chrono>
#include <QApplication>
#include <gtest/gtest.h>
#include <cstdlib>

namespace korvane::app {
namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "drives-tests";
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

const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
} // namespace korvane::app
