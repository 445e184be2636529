#include "helper/ConnectionLimits.h"

#include <gtest/gtest.h>

namespace korvane::connection_limits_test {
namespace {

using Admission = ConnectionLimits::Admission;

TEST(ConnectionLimitsTest, fourPerAccountSixteenInAllAndOneReportPerRunOfRefusals)
{
    ConnectionLimits limits;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(limits.admit(1000), Admission::admitted) << i;
    }
    EXPECT_EQ(limits.admit(1000), Admission::refusedFirst);
    EXPECT_EQ(limits.admit(1000), Admission::refused);
    // Another account is still served; its admission ends the run of refusals.
    EXPECT_EQ(limits.admit(1001), Admission::admitted);
    EXPECT_EQ(limits.admit(1000), Admission::refusedFirst);
    // A closed connection makes room for its account again.
    limits.release(1000);
    EXPECT_EQ(limits.admit(1000), Admission::admitted);

    // Sixteen in all, whoever asks.
    for (std::uint32_t uid = 1002; limits.open() < 16; ++uid) {
        EXPECT_EQ(limits.admit(uid), Admission::admitted) << uid;
    }
    EXPECT_EQ(limits.admit(5000), Admission::refusedFirst);
    limits.release(1001);
    EXPECT_EQ(limits.admit(5000), Admission::admitted);
    EXPECT_EQ(limits.open(), 16u);

    // Releasing what was never admitted changes nothing.
    limits.release(9999);
    EXPECT_EQ(limits.open(), 16u);
}

} // namespace
} // namespace korvane::connection_limits_test
