// One application object for each test executable of the program; windows
// render offscreen (QT_QPA_PLATFORM=offscreen is set by the test runner).

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
