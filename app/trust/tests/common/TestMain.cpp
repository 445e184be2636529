// One application for each of the area's test executables: English texts in
// UTC, widgets drawn offscreen in the light appearance without animations.

#include "components/Theme.h"
#include "testing/EnglishTexts.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    korvane::app::setAppearanceOverride(korvane::app::Appearance::light);
    korvane::app::setReduceMotionOverride(true);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new korvane::testing::EnglishTexts);
    return RUN_ALL_TESTS();
}
