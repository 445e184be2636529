#include "helper/ConnectionLimits.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace korvane::connection_limits_test {
namespace {

using Admission = ConnectionLimits::Admission;

// Accounts from 1000 on may not move applications; 1 may.
constexpr std::uint32_t administrator = 1;

Admission admit(ConnectionLimits& limits, std::uint32_t uid, int* asked = nullptr)
{
    return limits.admit(uid, [uid, asked] {
        if (asked) {
            ++*asked;
        }
        return uid == administrator;
    });
}

TEST(ConnectionLimitsTest, fourPerAccountSixteenInAllAndOneReportPerRunOfRefusals)
{
    ConnectionLimits limits;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(admit(limits, 1000), Admission::admitted) << i;
    }
    EXPECT_EQ(admit(limits, 1000), Admission::refusedFirst);
    EXPECT_EQ(admit(limits, 1000), Admission::refused);
    // Another account is still served; its admission ends the run of refusals.
    EXPECT_EQ(admit(limits, 1001), Admission::admitted);
    EXPECT_EQ(admit(limits, 1000), Admission::refusedFirst);
    // A closed connection makes room for its account again.
    limits.release(1000);
    EXPECT_EQ(admit(limits, 1000), Admission::admitted);

    // Twelve for accounts that may not move, whoever they are...
    for (std::uint32_t uid = 1002; limits.open() < 12; ++uid) {
        EXPECT_EQ(admit(limits, uid), Admission::admitted) << uid;
    }
    EXPECT_EQ(admit(limits, 5000), Admission::refusedFirst);
    // ...and the four kept for moves go to an administrator, four at most.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(admit(limits, administrator), Admission::admitted) << i;
    }
    EXPECT_EQ(limits.open(), 16u);
    EXPECT_EQ(admit(limits, administrator), Admission::refusedFirst);
    limits.release(1001);
    EXPECT_EQ(admit(limits, 5000), Admission::refused) << "the slot that came free is kept";
    EXPECT_EQ(admit(limits, administrator), Admission::refused) << "still four of its own";
    limits.release(administrator);
    limits.release(1002);
    limits.release(1003);
    EXPECT_EQ(admit(limits, 5000), Admission::refused) << "twelve are still open in all";
    limits.release(1004);
    EXPECT_EQ(admit(limits, 5000), Admission::admitted);
    EXPECT_EQ(limits.open(), 12u);

    // Releasing what was never admitted changes nothing.
    limits.release(9999);
    EXPECT_EQ(limits.open(), 12u);
}

// Whether an account may move is looked up only when the kept slots are all
// that is left.
TEST(ConnectionLimitsTest, theAccountIsLookedUpOnlyForAKeptSlot)
{
    ConnectionLimits limits(4, 4, 2);
    int asked = 0;
    EXPECT_EQ(admit(limits, 1000, &asked), Admission::admitted);
    EXPECT_EQ(admit(limits, 1001, &asked), Admission::admitted);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(admit(limits, 1002, &asked), Admission::refusedFirst);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(admit(limits, administrator, &asked), Admission::admitted);
    EXPECT_EQ(admit(limits, administrator, &asked), Admission::admitted);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(admit(limits, administrator, &asked), Admission::refusedFirst);
    EXPECT_EQ(asked, 3) << "nothing left at all: no look-up";
}

// Waits, minutes at most, until `limits` has `count` waiters.
bool waitersReach(const ConnectionLimits& limits, std::size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (limits.waiting() != count) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A call that finds no slot waits, and slots go to the waiters in the order
// they came, but to one that fits: an administrator passes the waiters that
// only the kept slot is left for. A waiter that gives up leaves the queue.
TEST(ConnectionLimitsTest, callsWithoutASlotWaitTheirTurn)
{
    using namespace std::chrono_literals;
    ConnectionLimits limits(3, 4, 1);
    std::atomic<bool> giveUp = false;
    const auto acquire = [&](std::uint32_t uid) {
        return std::async(std::launch::async, [&limits, &giveUp, uid] {
            return limits.acquire(
                uid, [uid] { return uid == administrator; }, [&] { return giveUp.load(); }, 10ms);
        });
    };
    ASSERT_TRUE(acquire(1000).get());
    ASSERT_TRUE(acquire(1001).get());
    auto third = acquire(1002);
    ASSERT_TRUE(waitersReach(limits, 1)) << "only the kept slot is left";
    auto fourth = acquire(1003);
    // Whatever fails, the waiters stop before the futures wait for them.
    const struct StopWaiting {
        std::atomic<bool>& giveUp;
        ~StopWaiting() { giveUp = true; }
    } stopWaiting{giveUp};
    ASSERT_TRUE(waitersReach(limits, 2));
    EXPECT_TRUE(acquire(administrator).get()) << "the kept slot";
    EXPECT_EQ(limits.open(), 3u);

    limits.release(1000);
    EXPECT_EQ(third.wait_for(100ms), std::future_status::timeout)
        << "two open in all leave only the kept slot";
    limits.release(administrator);
    ASSERT_EQ(third.wait_for(5min), std::future_status::ready);
    EXPECT_TRUE(third.get()) << "the first waiter first";
    EXPECT_EQ(fourth.wait_for(100ms), std::future_status::timeout);
    EXPECT_EQ(limits.waiting(), 1u);
    giveUp = true;
    ASSERT_EQ(fourth.wait_for(5min), std::future_status::ready);
    EXPECT_FALSE(fourth.get());
    EXPECT_EQ(limits.waiting(), 0u);
    EXPECT_EQ(limits.open(), 2u);
}

} // namespace
} // namespace korvane::connection_limits_test
