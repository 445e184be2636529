#include "helper/CallRates.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane::call_rates_test {
namespace {

// Calls of accounts at given times against a bucket of 3 calls, refilled by one
// every 10 s: "ok", "refused N s" or "refused N s, again" (not the first of a
// run of refusals).
TEST(CallRatesTest, eachAccountHasABucketOfCallsRefilledInTime)
{
    struct Call {
        double at;
        std::uint32_t uid;
        std::string expected;
    };
    const std::vector<Call> calls{
        {0, 1000, "ok"},
        {0, 1000, "ok"},
        {0, 1000, "ok"},
        {0, 1000, "refused 10 s"},
        {1, 1000, "refused 9 s, again"},
        {1, 1001, "ok"}, // another account's bucket is its own
        {5, 1000, "refused 5 s, again"},
        {10, 1000, "ok"}, // one call came back
        {10, 1000, "refused 10 s"},
        {1000, 1000, "ok"}, // refilled up to the burst only
        {1000, 1000, "ok"},
        {1000, 1000, "ok"},
        {1000, 1000, "refused 10 s"},
    };
    double now = 0;
    CallRates rates({3, 10}, [&] { return now; });
    for (const Call& call : calls) {
        now = call.at;
        const auto refusal = rates.take(call.uid);
        const std::string outcome =
            refusal ? "refused " + std::to_string(static_cast<int>(refusal->retryAfter + 0.5)) +
                          " s" + (refusal->first ? "" : ", again")
                    : "ok";
        EXPECT_EQ(outcome, call.expected) << "at " << call.at << " for uid " << call.uid;
    }
    now = 1004;
    EXPECT_DOUBLE_EQ(rates.secondsUntilACallFits(1000), 6);
    EXPECT_DOUBLE_EQ(rates.secondsUntilACallFits(1001), 0) << "calls left";
    EXPECT_DOUBLE_EQ(rates.secondsUntilACallFits(1002), 0) << "no call yet";
    EXPECT_TRUE(rates.take(1000)) << "asking counts no call";
}

// Many accounts at once: the buckets of the quiet ones are dropped, the
// counts of the busy ones kept.
TEST(CallRatesTest, manyAccountsKeepTheCountsOfTheBusyOnes)
{
    double now = 0;
    CallRates rates({1, 1000}, [&] { return now; });
    ASSERT_FALSE(rates.take(7));
    for (std::uint32_t uid = 10'000; uid < 10'200; ++uid) {
        now += 1;
        ASSERT_FALSE(rates.take(uid));
    }
    EXPECT_TRUE(rates.take(7)) << "its call is not back yet: 1000 s";
}

} // namespace
} // namespace korvane::call_rates_test
