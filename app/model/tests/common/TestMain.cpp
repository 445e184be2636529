// The model's tests need an application object: the event loops that
// coroutines wait in and the queue that worker results return through.

#include "model/ModelTask.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // As the program's main does: what the tests left to the event loop
    // goes, and the jobs still on the worker pool (of a test that returned
    // early) end before the process destroys the statics they may read.
    korvane::app::endWorkerJobsBeforeExit(std::chrono::minutes(2),
                                          status == 0 ? EXIT_FAILURE : status);
    return status;
}
