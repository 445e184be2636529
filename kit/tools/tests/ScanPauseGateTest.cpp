#include "tools/ScanPauseGate.h"

#include "support/CancellationError.h"
#include "testing/Patience.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>

namespace korvane::scan_pause_gate_test {
namespace {

using namespace std::chrono_literals;

// Waits on the gate on another thread; the future holds whether the wait
// ended normally (true) or with the cancellation error (false).
std::future<bool> waitOnOtherThread(ScanPauseGate& gate, std::stop_token stop = {})
{
    return std::async(std::launch::async, [&gate, stop] {
        try {
            gate.waitIfPaused(stop);
            return true;
        } catch (const CancellationError&) {
            return false;
        }
    });
}

TEST(ScanPauseGateTest, pausedWaitBlocksUntilResumeAndPauseDoesNotCount)
{
    ScanPauseGate gate;
    gate.pause();
    gate.pause();
    EXPECT_TRUE(gate.isPaused());
    auto waiting = waitOnOtherThread(gate);
    EXPECT_EQ(waiting.wait_for(200ms), std::future_status::timeout);
    gate.resume();
    ASSERT_EQ(waiting.wait_for(korvane::testing::patience), std::future_status::ready);
    EXPECT_TRUE(waiting.get());
    EXPECT_FALSE(gate.isPaused());
}

TEST(ScanPauseGateTest, cancelWakesAPausedWaiterAtOnce)
{
    ScanPauseGate gate;
    gate.pause();
    auto waiting = waitOnOtherThread(gate);
    EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout);
    gate.cancel();
    ASSERT_EQ(waiting.wait_for(korvane::testing::patience), std::future_status::ready);
    EXPECT_FALSE(waiting.get());
    EXPECT_FALSE(gate.isPaused()); // paused and cancelled is not paused
}

TEST(ScanPauseGateTest, stoppingTheTaskEndsAPausedWaitWithoutResume)
{
    ScanPauseGate gate;
    gate.pause();
    std::stop_source task;
    auto waiting = waitOnOtherThread(gate, task.get_token());
    EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout);
    task.request_stop();
    ASSERT_EQ(waiting.wait_for(korvane::testing::patience), std::future_status::ready);
    EXPECT_FALSE(waiting.get());
    EXPECT_TRUE(gate.isPaused()); // the gate itself is untouched
}

TEST(ScanPauseGateTest, cancelledGateThrowsOnEveryWaitAndStaysCancelled)
{
    ScanPauseGate gate;
    gate.cancel();
    EXPECT_THROW(gate.waitIfPaused(), CancellationError);
    gate.resume();
    EXPECT_THROW(gate.waitIfPaused(), CancellationError);
    EXPECT_THROW(ScanPauseGate::waitIfPaused(&gate, {}), CancellationError);
}

TEST(ScanPauseGateTest, staticWaitWithoutGateChecksOnlyTheTask)
{
    EXPECT_NO_THROW(ScanPauseGate::waitIfPaused(nullptr, {}));
    std::stop_source task;
    task.request_stop();
    EXPECT_THROW(ScanPauseGate::waitIfPaused(nullptr, task.get_token()), CancellationError);
    ScanPauseGate running;
    EXPECT_THROW(ScanPauseGate::waitIfPaused(&running, task.get_token()), CancellationError);
}

} // namespace
} // namespace korvane::scan_pause_gate_test
