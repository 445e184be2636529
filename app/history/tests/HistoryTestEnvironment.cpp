// One application for the area's tests: English texts in UTC, widgets drawn
// offscreen in the light appearance without animations.

#include "HistoryFixtures.h"

#include "components/Theme.h"
#include "testing/EnglishTexts.h"
#include "model/ModelTask.h"

#include <chrono>
#include <QApplication>
#include <gtest/gtest.h>
#include <cstdlib>

namespace korvane::app::historytest {

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

namespace {

class HistoryQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "history-tests";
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
const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new HistoryQtEnvironment);

} // namespace
} // namespace korvane::app::historytest
