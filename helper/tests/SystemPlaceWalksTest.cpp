#include "helper/SystemPlaceWalks.h"

#include "support/CancellationError.h"
#include "testing/Patience.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <stop_token>

namespace korvane::system_place_walks_test {
namespace {

using namespace std::chrono_literals;

// A walk the test lets go: each walk announces itself, then waits until the
// test finishes it (answering a size that counts the walks) or fails it, or
// until it is stopped.
class HeldWalks {
public:
    SystemPlaceWalks::Walk walk()
    {
        return [this](std::stop_token stop) {
            std::unique_lock lock(m_lock);
            const int number = ++m_started;
            m_changed.notify_all();
            std::condition_variable_any& changed = m_changed;
            const bool released =
                changed.wait(lock, stop, [&] { return m_released >= number || m_failing; });
            if (!released) {
                ++m_stopped;
                m_changed.notify_all();
                throw CancellationError();
            }
            if (m_failing) {
                throw std::runtime_error("unreadable");
            }
            HelperReply reply;
            reply.placeSizes.emplace();
            (*reply.placeSizes)["system.usr"] = PlaceSize{number * 1000, true, 0};
            return reply;
        };
    }

    // Waits (a minute at most) until `count` walks started.
    bool started(int count)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, korvane::testing::patience, [&] { return m_started >= count; });
    }
    bool stopped(int count)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, korvane::testing::patience, [&] { return m_stopped >= count; });
    }
    void release()
    {
        std::lock_guard lock(m_lock);
        ++m_released;
        m_changed.notify_all();
    }
    void releaseEvery()
    {
        std::lock_guard lock(m_lock);
        m_released = 1'000'000;
        m_changed.notify_all();
    }
    void fail()
    {
        std::lock_guard lock(m_lock);
        m_failing = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable_any m_changed;
    int m_started = 0;
    int m_released = 0;
    int m_stopped = 0;
    bool m_failing = false;
};

std::int64_t usrBytes(const std::expected<HelperReply, PrivilegedHelperError>& answer)
{
    return answer && answer->placeSizes ? answer->placeSizes->at("system.usr").bytes.value_or(-1)
                                        : -1;
}

class SystemPlaceWalksTest : public ::testing::Test {
protected:
    double now = 1000;
    IdleTracker activity{30, [] {}, 5, [this] { return now; }};
    HeldWalks held;
};

// Callers that ask while a walk runs wait for that one walk and all get its
// answer; it is given again within the reuse time without a walk.
TEST_F(SystemPlaceWalksTest, callersShareOneWalkAndItsAnswerForAWhile)
{
    SystemPlaceWalks walks(held.walk(), {60, 300}, activity, [this] { return now; });
    auto first = std::async(std::launch::async, [&] { return walks.answer(1000, {}); });
    ASSERT_TRUE(held.started(1));
    auto second = std::async(std::launch::async, [&] { return walks.answer(1001, {}); });
    auto third = std::async(std::launch::async, [&] { return walks.answer(1000, {}); });
    // The two join the first walk (their waiting is not seen from here, so
    // the walk is let go only once both are surely asking: a call that came
    // after it would get the same answer without a walk all the same).
    EXPECT_EQ(second.wait_for(200ms), std::future_status::timeout);
    held.release();
    EXPECT_EQ(usrBytes(first.get()), 1000);
    EXPECT_EQ(usrBytes(second.get()), 1000);
    EXPECT_EQ(usrBytes(third.get()), 1000);
    now += 59;
    EXPECT_EQ(usrBytes(walks.answer(1002, {})), 1000);
    EXPECT_EQ(walks.walksStarted(), 1u);
}

// An account starts a walk at most once per interval: sooner, it gets the
// latest answer however old, or, with none, a refusal; another account walks.
// The helper stays up as long as it must remember that.
TEST_F(SystemPlaceWalksTest, eachAccountStartsAWalkAtMostOncePerInterval)
{
    SystemPlaceWalks walks(held.walk(), {0, 300}, activity, [this] { return now; });
    now = 1000;
    auto first = std::async(std::launch::async, [&] { return walks.answer(1000, {}); });
    ASSERT_TRUE(held.started(1));
    held.release();
    EXPECT_EQ(usrBytes(first.get()), 1000);

    now = 1200; // past the reuse, within the account's interval
    EXPECT_EQ(usrBytes(walks.answer(1000, {})), 1000);
    EXPECT_EQ(walks.walksStarted(), 1u);
    auto other = std::async(std::launch::async, [&] { return walks.answer(1001, {}); });
    ASSERT_TRUE(held.started(2));
    held.release();
    EXPECT_EQ(usrBytes(other.get()), 2000);
    now = 1300;
    auto again = std::async(std::launch::async, [&] { return walks.answer(1000, {}); });
    ASSERT_TRUE(held.started(3));
    held.release();
    EXPECT_EQ(usrBytes(again.get()), 3000);

    // Held busy until the last walk's start plus the interval.
    EXPECT_FALSE(activity.checkIdle());
    now = 1300 + 300;
    EXPECT_TRUE(activity.checkIdle());
}

// A walk whose every caller went away stops, is kept by no one, and the next
// caller starts afresh; a caller of an account that asked too soon with no
// answer held is told when to ask again.
TEST_F(SystemPlaceWalksTest, aWalkNobodyWaitsForStopsAndAnswersNoOne)
{
    SystemPlaceWalks walks(held.walk(), {60, 300}, activity, [this] { return now; });
    std::stop_source firstCaller;
    std::stop_source secondCaller;
    auto first =
        std::async(std::launch::async, [&] { return walks.answer(1000, firstCaller.get_token()); });
    ASSERT_TRUE(held.started(1));
    auto second = std::async(std::launch::async,
                             [&] { return walks.answer(1001, secondCaller.get_token()); });
    EXPECT_EQ(second.wait_for(200ms), std::future_status::timeout);
    firstCaller.request_stop();
    EXPECT_FALSE(first.get());
    EXPECT_EQ(second.wait_for(200ms), std::future_status::timeout) << "one caller still waits";
    secondCaller.request_stop();
    const auto left = second.get();
    ASSERT_FALSE(left);
    EXPECT_EQ(left.error().code, PrivilegedHelperErrorCode::measureFailed);
    ASSERT_TRUE(held.stopped(1));

    const auto refused = walks.answer(1000, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "The helper measured the system's folders for this "
                                       "account a short while ago. Try again in 5 min.");
    // (The second caller may have come after the first left and walked on
    // its own: then that walk stopped, and this one is the third.)
    auto fresh = std::async(std::launch::async, [&] { return walks.answer(1002, {}); });
    ASSERT_TRUE(held.started(2));
    held.releaseEvery();
    EXPECT_GE(usrBytes(fresh.get()), 2000);
}

// A walk that fails answers its callers with the failure and is kept by no
// one.
TEST_F(SystemPlaceWalksTest, aFailedWalkAnswersItsFailure)
{
    SystemPlaceWalks walks(held.walk(), {60, 0}, activity, [this] { return now; });
    auto first = std::async(std::launch::async, [&] { return walks.answer(1000, {}); });
    ASSERT_TRUE(held.started(1));
    held.fail();
    const auto failed = first.get();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "The helper couldn't measure the system's folders.");
    EXPECT_FALSE(walks.answer(1000, {}));
    EXPECT_EQ(walks.walksStarted(), 2u);
}

} // namespace
} // namespace korvane::system_place_walks_test
