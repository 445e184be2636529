/*
 * Exercises an executor that runs submitted jobs one at a time on a worker thread and hands back
 * futures. The tests cover ordering under contention, results and exceptions, and two ways of
 * destroying the executor with work still queued. The destruction tests hold the worker at a
 * promise until the queue is filled, so the outcome does not depend on timing.
 */
#include "support/SerialExecutor.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace korvane::serial_executor_test {
namespace {

TEST(SerialExecutorTest, runsJobsOneAtATimeInSubmissionOrderPerSubmitter)
{
    constexpr int submitters = 4;
    constexpr int jobsEach = 500;
    std::vector<std::pair<int, int>> ran; // touched only by jobs
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    // One list per submitter, so the threads append their futures without a lock.
    std::vector<std::future<void>> futures[submitters];
    {
        SerialExecutor executor;
        std::vector<std::jthread> threads;
        for (int s = 0; s < submitters; ++s) {
            threads.emplace_back([&, s] {
                for (int i = 0; i < jobsEach; ++i) {
                    futures[s].push_back(executor.submit([&, s, i] {
                        // fetch_add returns the count before the addition. Anything but 0 means
                        // another job is between its fetch_add and fetch_sub at that moment.
                        if (running.fetch_add(1) != 0) {
                            ++overlaps;
                        }
                        EXPECT_TRUE(executor.isWorkerThread());
                        ran.emplace_back(s, i);
                        running.fetch_sub(1);
                    }));
                }
            });
        }
        // Destroying the jthreads joins them, so the lists of futures are complete before this
        // thread reads them.
        threads.clear();
        EXPECT_FALSE(executor.isWorkerThread());
        for (auto& list : futures) {
            for (auto& future : list) {
                future.get();
            }
        }
    }
    EXPECT_EQ(overlaps.load(), 0);
    ASSERT_EQ(ran.size(), std::size_t{submitters * jobsEach});
    // Only the order within one submitter is fixed; the four sequences may interleave freely. Each
    // submitter's indices must therefore count 0, 1, 2 and so on wherever they appear in the list.
    int next[submitters] = {};
    for (const auto& [submitter, index] : ran) {
        ASSERT_EQ(index, next[submitter]) << "submitter " << submitter;
        ++next[submitter];
    }
}

TEST(SerialExecutorTest, resultsAndExceptionsTravelThroughTheFuture)
{
    SerialExecutor executor;
    auto number = executor.submit([] { return 42; });
    auto text = executor.submit([] { return std::string("done"); });
    auto failing = executor.submit([]() -> int { throw std::runtime_error("disk is gone"); });
    auto moveOnly = executor.submit([] { return std::make_unique<int>(7); });
    auto afterFailure = executor.submit([] { return 1; });

    EXPECT_EQ(number.get(), 42);
    EXPECT_EQ(text.get(), "done");
    try {
        failing.get();
        ADD_FAILURE() << "the job's exception was lost";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "disk is gone");
    }
    EXPECT_EQ(*moveOnly.get(), 7);
    EXPECT_EQ(afterFailure.get(), 1) << "a failing job must not stop the executor";
}

// Destruction finishes everything queued, including jobs that queued jobs
// submit while the executor is being destroyed.
TEST(SerialExecutorTest, destructionFinishesQueuedJobsAndTheirFollowUps)
{
    std::promise<void> gate;
    std::vector<int> ran; // touched only by jobs, read after destruction
    auto executor = std::make_unique<SerialExecutor>();
    executor->submit([opened = gate.get_future().share()] { opened.wait(); });
    for (int i = 0; i < 100; ++i) {
        executor->submit([&ran, i] { ran.push_back(i); });
    }
    // unique_ptr::reset clears the pointer before it runs the destructor, so jobs that submit
    // during destruction need their own raw pointer.
    SerialExecutor* raw = executor.get();
    executor->submit([&ran, raw] {
        raw->submit([&ran, raw] {
            ran.push_back(100);
            raw->submit([&ran] { ran.push_back(101); });
        });
    });

    // The destructor has to wait for the job blocked at the gate. Resetting on this thread before
    // opening the gate would deadlock, so another thread does it.
    std::jthread destroyer([&] { executor.reset(); });
    gate.set_value();
    destroyer.join();

    ASSERT_EQ(ran.size(), 102u);
    for (int i = 0; i < 102; ++i) {
        EXPECT_EQ(ran[i], i);
    }
}

// The last owner can let go inside a job (a job that holds the store that
// holds the executor). That must neither deadlock nor drop the jobs behind it.
TEST(SerialExecutorTest, releasingTheLastOwnerInsideAJobStillRunsTheRest)
{
    std::promise<void> gate;
    auto executor = std::make_shared<SerialExecutor>();
    executor->submit([opened = gate.get_future().share()] { opened.wait(); });
    // This job's capture keeps the executor alive after the reset below, which makes the job the
    // last owner.
    executor->submit([owner = executor] {});
    auto later = executor->submit([] { return std::string("still ran"); });
    // The reset must come before the gate opens; otherwise the owning job could finish first and
    // this thread would be the one to release the last reference.
    executor.reset();
    gate.set_value();
    EXPECT_EQ(later.get(), "still ran");
}

} // namespace
} // namespace korvane::serial_executor_test
