/*
 * Pins down the exact sentence that each listed availability value gives, that only the enabled
 * kind counts as enabled, and which values compare equal.
 */
#include "operations/PrivilegedHelperAvailability.h"

#include <gtest/gtest.h>

namespace korvane::privileged_helper_availability_test {
namespace {

using Availability = PrivilegedHelperAvailability;

TEST(PrivilegedHelperAvailabilityTest, sentencesAndEquality)
{
    // Sentences are compared whole, so any rewording must be made here too. The order of arguments
    // matters: outdated("1.0", "2.1") reads "version 1.0, expected 2.1".
    const std::vector<std::pair<Availability, std::string>> sentences{
        {Availability::enabled("2.1"), "Korvane's administrator helper is on."},
        {Availability::outdated("1.0", "2.1"),
         "Korvane's administrator helper is out of date (version 1.0, expected 2.1). Quit and "
         "reopen Korvane, then try again."},
        {Availability::of(Availability::Kind::notRegistered),
         "Korvane's administrator helper is off. Turn it on in Settings › Advanced to remove "
         "apps that need administrator access."},
        {Availability::of(Availability::Kind::requiresApproval),
         "Korvane's administrator helper is waiting for an administrator to approve it."},
        {Availability::unsupported("Not in this copy."), "Not in this copy."},
        {Availability::unavailable(""), ""},
    };
    for (const auto& [availability, sentence] : sentences) {
        EXPECT_EQ(availability.sentence(), sentence);
        // The expected flag comes from the row's kind, so a new row needs none of its own.
        EXPECT_EQ(availability.isEnabled(), availability.kind == Availability::Kind::enabled);
    }
    // The version takes part in equality though the sentence leaves it out, so equal sentences do
    // not mean equal values.
    EXPECT_NE(Availability::enabled("1"), Availability::enabled("2"));
    EXPECT_EQ(Availability::enabled("1").sentence(), Availability::enabled("2").sentence());
    EXPECT_NE(Availability::of(Availability::Kind::notRegistered),
              Availability::of(Availability::Kind::requiresApproval));
    // Only the expected version differs here, and that alone must make the values unequal.
    EXPECT_NE(Availability::outdated("1", "2"), Availability::outdated("1", "3"));
    EXPECT_EQ(Availability::outdated("1", "2"), Availability::outdated("1", "2"));
}

} // namespace
} // namespace korvane::privileged_helper_availability_test
