#include "support/Clock.h"

#include "support/BootClock.h"
#include "testing/FakeClock.h"

#include <ctime>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace korvane::clock_test {
namespace {

TEST(ClockTest, systemClockReadsTheWallClockWithFractions)
{
    const auto before = static_cast<double>(std::time(nullptr));
    const Date now = SystemClock().now();
    const auto after = static_cast<double>(std::time(nullptr));
    EXPECT_GE(now.secondsSince1970, before);
    EXPECT_LT(now.secondsSince1970, after + 1);
}

TEST(ClockTest, fakeClockStandsStillUntilSetOrAdvanced)
{
    testing::FakeClock clock;
    const Clock& asClock = clock;
    EXPECT_EQ(asClock.now(), testing::FakeClock::defaultStart);
    EXPECT_EQ(asClock.now(), testing::FakeClock::defaultStart);

    clock.advance(90.5);
    EXPECT_EQ(asClock.now(), Date{1'700'000'090.5});
    clock.advance(-3600);
    EXPECT_EQ(asClock.now(), Date{1'699'996'490.5});
    clock.set(Date{0});
    EXPECT_EQ(asClock.now(), Date{0});
}

TEST(ClockTest, bootClockNeverGoesBackwards)
{
    double previous = BootClock::now();
    EXPECT_GT(previous, 0);
    for (int i = 0; i < 1000; ++i) {
        const double now = BootClock::now();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

// The outcomes that need no other thread: what already holds decides.
TEST(ClockTest, bootDeadlineWaitReportsWhatAlreadyHolds)
{
    struct Case {
        const char* label;
        bool conditionHolds;
        bool stopRequested;
        double deadlineFromNow;
        WaitOutcome expected;
    };
    const Case cases[] = {
        {"condition wins over a passed deadline and a stop", true, true, -10, WaitOutcome::ready},
        {"stop wins over a passed deadline", false, true, -10, WaitOutcome::stopRequested},
        {"stop before a far deadline", false, true, 3600, WaitOutcome::stopRequested},
        {"passed deadline", false, false, -10, WaitOutcome::timedOut},
        {"deadline now", false, false, 0, WaitOutcome::timedOut},
        {"short deadline runs out", false, false, 0.02, WaitOutcome::timedOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::mutex mutex;
        std::condition_variable_any condition;
        std::stop_source stop;
        if (c.stopRequested) {
            stop.request_stop();
        }
        std::unique_lock lock(mutex);
        int checks = 0;
        const auto outcome = waitUntilBootDeadline(
            condition, lock, BootClock::now() + c.deadlineFromNow, stop.get_token(), [&] {
                ++checks;
                return c.conditionHolds;
            });
        EXPECT_EQ(outcome, c.expected);
        EXPECT_TRUE(lock.owns_lock());
        EXPECT_GE(checks, 1);
    }
}

TEST(ClockTest, bootDeadlineWaitWakesForTheConditionOrAStopFromAnotherThread)
{
    std::mutex mutex;
    std::condition_variable_any condition;
    bool done = false; // guarded by mutex

    std::jthread setter([&] {
        std::lock_guard lock(mutex);
        done = true;
        condition.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        EXPECT_EQ(waitUntilBootDeadline(condition, lock, BootClock::now() + 3600, {},
                                        [&] { return done; }),
                  WaitOutcome::ready);
    }

    std::stop_source stop;
    std::jthread stopper([&] { stop.request_stop(); });
    std::unique_lock lock(mutex);
    EXPECT_EQ(waitUntilBootDeadline(condition, lock, BootClock::now() + 3600, stop.get_token(),
                                    [] { return false; }),
              WaitOutcome::stopRequested);
}

} // namespace
} // namespace korvane::clock_test
