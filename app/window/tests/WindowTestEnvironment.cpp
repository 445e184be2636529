#include "WindowTestEnvironment.h"

#include "components/Theme.h"
#include "model/ModelTask.h"

#include <chrono>
#include <QApplication>
#include <gtest/gtest.h>
#include <cstdlib>

namespace korvane::app::testing {

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "window-tests";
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
} // namespace korvane::app::testing
