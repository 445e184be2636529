#include "recipes/RulesetVersion.h"

#include <gtest/gtest.h>
#include <string>

namespace korvane::ruleset_version_test {
namespace {

TEST(RulesetVersionTest, digitRunsCompareByValue)
{
    struct Case {
        std::string a;
        std::string b;
        std::weak_ordering order;
    };
    const auto less = std::weak_ordering::less;
    const auto equal = std::weak_ordering::equivalent;
    const auto greater = std::weak_ordering::greater;
    const Case cases[] = {
        {"1.10", "1.9", greater},
        {"1.9", "1.10", less},
        {"10", "9", greater},
        {"1.0", "1.0", equal},
        {"2", "02", equal},
        {"1.0", "1.0.1", less},
        {"2025.1", "2024.12", greater},
        {"1.0a", "1.0b", less},
        {"", "1", less},
        // Longer than any machine integer: compared as digits, never overflowed.
        {"1.99999999999999999999999", "1.100000000000000000000000", less},
        {"1.000000000000000000000000009", "1.9", equal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " against " + c.b);
        EXPECT_EQ(compareRulesetVersions(c.a, c.b), c.order);
        // The order is antisymmetric.
        const auto reversed = c.order == less ? greater : c.order == greater ? less : equal;
        EXPECT_EQ(compareRulesetVersions(c.b, c.a), reversed);
    }
}

} // namespace
} // namespace korvane::ruleset_version_test
