// One application object for each test executable of the program; windows
// render offscreen (QT_QPA_PLATFORM=offscreen is set by the test runner).

#include "model/ModelTask.h"

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // As the program's main does: the jobs a case left on the workers (a
    // scan still stopping as its window closed) end before the process
    // destroys the statics they may read.
    korvane::app::endWorkerJobsBeforeExit(std::chrono::minutes(2),
                                          status == 0 ? EXIT_FAILURE : status);
    return status;
}
