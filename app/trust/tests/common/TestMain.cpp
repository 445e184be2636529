// One application for each of the area's test executables: English texts in
// UTC, widgets drawn offscreen in the light appearance without animations.

#include "components/Theme.h"
#include "model/ModelTask.h"
#include "testing/EnglishTexts.h"

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    korvane::app::setAppearanceOverride(korvane::app::Appearance::light);
    korvane::app::setReduceMotionOverride(true);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new korvane::testing::EnglishTexts);
    const int status = RUN_ALL_TESTS();
    // The jobs a case left on the workers end before the statics they read.
    korvane::app::endWorkerJobsBeforeExit(std::chrono::minutes(2),
                                          status == 0 ? EXIT_FAILURE : status);
    return status;
}
