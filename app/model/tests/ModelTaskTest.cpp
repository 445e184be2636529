#include "model/ModelTask.h"

#include "common/ModelTestSupport.h"
#include "model/SerialRefresh.h"

#include <QCoreApplication>
#include <QObject>
#include <QProcess>
#include <atomic>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>
#include <string>
#include <thread>
#include <vector>

namespace korvane::app::model_task_test {
namespace {

using namespace std::chrono_literals;

TEST(taskGuard, failsWhenTheModelGoesTheTaskStopsOrANewerRunStarts)
{
    auto model = std::make_unique<QObject>();
    std::stop_source stop;
    RunGeneration generation;

    const TaskGuard plain(model.get());
    const TaskGuard stoppable = TaskGuard(model.get()).stoppedBy(stop.get_token());
    const TaskGuard current = TaskGuard(model.get()).currentWhile(generation);
    EXPECT_TRUE(plain && stoppable && current);

    generation.advance();
    EXPECT_FALSE(current);
    EXPECT_TRUE(current.modelExists());
    EXPECT_TRUE(TaskGuard(model.get()).currentWhile(generation));

    stop.request_stop();
    EXPECT_FALSE(stoppable);
    EXPECT_TRUE(plain);

    model.reset();
    EXPECT_FALSE(plain);
    EXPECT_FALSE(plain.modelExists());
}

TEST(modelTask, anyNumberOfCallersAwaitTheOneRun)
{
    int runs = 0;
    ModelTask task = ModelTask::start([&runs](std::stop_token) -> QCoro::Task<> {
        ++runs;
        co_await QCoro::sleepFor(20ms);
    });
    EXPECT_FALSE(task.isFinished());

    int resumed = 0;
    auto waiter = [&resumed](ModelTask handle) -> QCoro::Task<> {
        co_await handle.finished();
        ++resumed;
    };
    auto first = waiter(task);
    auto second = waiter(task);
    testing::wait(task.finished());
    QCoreApplication::processEvents();
    EXPECT_TRUE(task.isFinished());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(resumed, 2);
    // A finished task is awaited at once.
    testing::wait(task.finished());
}

TEST(modelTask, cancellingReachesTheBodyThroughItsStopToken)
{
    bool sawStop = false;
    ModelTask task = ModelTask::start([&sawStop](std::stop_token stop) -> QCoro::Task<> {
        co_await QCoro::sleepFor(10ms);
        sawStop = stop.stop_requested();
    });
    task.cancel();
    testing::wait(task.finished());
    EXPECT_TRUE(sawStop);
}

TEST(onWorkerThread, runsOffTheMainThreadAndResumesOnIt)
{
    const auto mainThread = std::this_thread::get_id();
    std::thread::id workerThread;
    std::thread::id resumedOn;
    auto body = [&]() -> QCoro::Task<int> {
        const auto work = [&] {
            workerThread = std::this_thread::get_id();
            return 42;
        };
        const int value = co_await onWorkerThread(work);
        resumedOn = std::this_thread::get_id();
        co_return value;
    };
    EXPECT_EQ(testing::wait(body()), 42);
    EXPECT_NE(workerThread, mainThread);
    EXPECT_EQ(resumedOn, mainThread);
    EXPECT_EQ(workerJobsInFlight(), 0);
}

// Waits on a worker until `release` is set. A function, not a lambda: the
// coroutine keeps its parameters, never a closure that is gone.
QCoro::Task<> waitOnWorker(const std::atomic<bool>* release)
{
    auto wait = [release] {
        while (!*release)
            std::this_thread::sleep_for(5ms);
    };
    co_await onWorkerThread(wait);
}

// Jobs that wait a long time (more of them than there are processors) never
// hold back a short one.
TEST(onWorkerThread, longWaitsNeverHoldBackAShortJob)
{
    const unsigned waiting = std::thread::hardware_concurrency() + 2;
    std::atomic<bool> release = false;
    std::vector<QCoro::Task<>> waits;
    for (unsigned i = 0; i < waiting; ++i)
        waits.push_back(waitOnWorker(&release));
    auto shortJob = [] { return 7; };
    EXPECT_EQ(testing::wait(onWorkerThread(shortJob)), 7);
    release = true;
    for (auto& task : waits)
        testing::wait(std::move(task));
    EXPECT_EQ(workerJobsInFlight(), 0);
}

TEST(onWorkerThread, aGuardedTaskLeavesADestroyedModelAlone)
{
    auto model = std::make_unique<QObject>();
    bool touched = false;
    bool ended = false;
    auto body = [&](TaskGuard guard) -> QCoro::Task<> {
        const auto work = [] { std::this_thread::sleep_for(20ms); };
        co_await onWorkerThread(work);
        if (guard) {
            touched = true;
        }
        ended = true;
    };
    auto task = body(TaskGuard(model.get()));
    model.reset(); // while the work runs
    ASSERT_TRUE(drainWorkerJobs());
    EXPECT_TRUE(ended);
    EXPECT_FALSE(touched);
}

TEST(serialRefresh, requestsDuringAPassMakeExactlyOneMore)
{
    int passes = 0;
    SerialRefresh refresh([&passes]() -> QCoro::Task<> {
        ++passes;
        co_await QCoro::sleepFor(20ms);
    });
    refresh.request();
    EXPECT_TRUE(refresh.isRunning());
    refresh.request();
    refresh.request();
    testing::wait(refresh.waitUntilIdle());
    EXPECT_EQ(passes, 2);
    EXPECT_FALSE(refresh.isRunning());

    refresh.request();
    testing::wait(refresh.waitUntilIdle());
    EXPECT_EQ(passes, 3);
}

TEST(serialRefresh, aJobThatDoesNotSuspendLeavesItIdle)
{
    int passes = 0;
    SerialRefresh refresh([&passes]() -> QCoro::Task<> {
        ++passes;
        co_return;
    });
    refresh.request();
    refresh.request();
    EXPECT_FALSE(refresh.isRunning());
    EXPECT_EQ(passes, 2);
}

} // namespace
} // namespace korvane::app::model_task_test

namespace korvane::app::model_task_test {
namespace {

// The work and its result are destroyed exactly once (g++ 12 has destroyed
// some co_await operands twice).
TEST(onWorkerThread, destroysTheWorkAndItsResultOnce)
{
    auto counted = std::make_shared<int>(0);
    std::weak_ptr<int> watch = counted;
    auto body = [](std::shared_ptr<int> captured) -> QCoro::Task<std::shared_ptr<int>> {
        const auto work = [captured] { return captured; };
        auto result = co_await onWorkerThread(work);
        co_return result;
    };
    {
        auto result = testing::wait(body(std::move(counted)));
        EXPECT_EQ(watch.use_count(), 1);
    }
    EXPECT_TRUE(watch.expired());
}

} // namespace
} // namespace korvane::app::model_task_test

namespace korvane::app::model_task_test {
namespace {

TEST(onWorkerThread, aTaskMadeFirstAndAwaitedByNameReleasesTheWork)
{
    auto counted = std::make_shared<int>(0);
    std::weak_ptr<int> watch = counted;
    auto body = [](std::shared_ptr<int> captured) -> QCoro::Task<int> {
        auto work = onWorkerThread([captured] { return 1; });
        const int value = co_await work;
        co_return value;
    };
    EXPECT_EQ(testing::wait(body(std::move(counted))), 1);
    EXPECT_TRUE(watch.expired());
}

// A test that returns while a job it started still runs on the worker pool:
// the tests' main waits for the job before the process destroys the statics
// it reads, as the program's main does. Run alone in a child of this test,
// where the job reads a static table for a second after the test returned,
// the executable ends cleanly (under AddressSanitizer a read of the table
// after its destruction fails the child).
TEST(modelTestsMain, aJobLeftOnTheWorkerPoolEndsBeforeTheStaticsItReads)
{
    if (qEnvironmentVariableIsSet("KORVANE_LEAVE_A_WORKER_JOB")) {
        static const std::vector<std::string> table(64, std::string(64, 't'));
        static std::atomic<std::size_t> seen = 0;
        detail::startOnWorkerPool([] {
            std::size_t sum = 0;
            const auto until = std::chrono::steady_clock::now() + 1s;
            while (std::chrono::steady_clock::now() < until) {
                for (const auto& entry : table)
                    sum += entry.size();
                std::this_thread::sleep_for(1ms);
            }
            seen = sum;
        });
        return;
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KORVANE_LEAVE_A_WORKER_JOB", "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(
        QCoreApplication::applicationFilePath(),
        {"--gtest_filter=modelTestsMain.aJobLeftOnTheWorkerPoolEndsBeforeTheStaticsItReads"});
    ASSERT_TRUE(child.waitForFinished(300'000));
    const std::string output = child.readAll().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
}

} // namespace
} // namespace korvane::app::model_task_test
