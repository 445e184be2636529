// One application for the area's tests: English texts in UTC, widgets drawn
// offscreen in the light appearance without animations.

#include "components/Theme.h"
#include "testing/EnglishTexts.h"
#include "model/ModelTask.h"

#include <chrono>
#include <QApplication>
#include <gtest/gtest.h>
#include <cstdlib>

namespace korvane::app::trust_test_environment {
namespace {

class TrustQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "trust-tests";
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
const auto* const englishEnvironment =
    ::testing::AddGlobalTestEnvironment(new korvane::testing::EnglishTexts);
const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new TrustQtEnvironment);

} // namespace
} // namespace korvane::app::trust_test_environment
