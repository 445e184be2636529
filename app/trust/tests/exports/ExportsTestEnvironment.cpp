// One application for the area's tests: English texts in UTC, widgets drawn
// offscreen in the light appearance without animations.

#include "components/Theme.h"
#include "testing/EnglishTexts.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace korvane::app::exports_test_environment {
namespace {

class ExportsQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "exports-tests";
        static char* argv[] = {name, nullptr};
        if (!qApp)
            new QApplication(argc, argv);
        setAppearanceOverride(Appearance::light);
        setReduceMotionOverride(true);
    }
    void TearDown() override { delete qApp; }
};
const auto* const englishEnvironment =
    ::testing::AddGlobalTestEnvironment(new korvane::testing::EnglishTexts);
const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new ExportsQtEnvironment);

} // namespace
} // namespace korvane::app::exports_test_environment
