#include "support/CheckedNumber.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace korvane::checked_number_test {
namespace {

constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t uint64Max = std::numeric_limits<std::uint64_t>::max();
constexpr double two63 = 9223372036854775808.0;
constexpr double two64 = 18446744073709551616.0;
const double nan = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

TEST(CheckedNumberTest, exactIntegerAcceptsOnlyWholeValuesInRange)
{
    struct Case {
        const char* label;
        double value;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {"-2^63 is the lowest", -two63, int64Min},
        {"2^63 is one past the highest", two63, std::nullopt},
        {"largest double below 2^63", std::nextafter(two63, 0.0), int64Max - 1023},
        {"next double below -2^63", std::nextafter(-two63, -infinity), std::nullopt},
        {"zero", 0.0, 0},
        {"negative zero", -0.0, 0},
        {"fraction", 0.5, std::nullopt},
        {"negative fraction", -1.5, std::nullopt},
        {"not a number", nan, std::nullopt},
        {"infinity", infinity, std::nullopt},
        {"minus infinity", -infinity, std::nullopt},
        {"huge", 1e300, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(exactInteger<std::int64_t>(c.value), c.expected);
    }

    EXPECT_EQ(exactInteger<std::uint64_t>(two64), std::nullopt);
    EXPECT_EQ(exactInteger<std::uint64_t>(std::nextafter(two64, 0.0)), uint64Max - 2047);
    EXPECT_EQ(exactInteger<std::uint64_t>(two63), std::uint64_t{1} << 63);
    EXPECT_EQ(exactInteger<std::uint64_t>(-1.0), std::nullopt);
    EXPECT_EQ(exactInteger<std::int32_t>(2147483647.0), 2147483647);
    EXPECT_EQ(exactInteger<std::int32_t>(2147483648.0), std::nullopt);
    EXPECT_EQ(exactInteger<std::int32_t>(-2147483648.0), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(exactInteger<std::int32_t>(-2147483649.0), std::nullopt);
}

TEST(CheckedNumberTest, clampedIntegerStopsAtTheLimits)
{
    EXPECT_EQ(clampedInteger<std::int64_t>(nan), 0);
    EXPECT_EQ(clampedInteger<std::int64_t>(infinity), int64Max);
    EXPECT_EQ(clampedInteger<std::int64_t>(-infinity), int64Min);
    EXPECT_EQ(clampedInteger<std::int64_t>(two63), int64Max);
    EXPECT_EQ(clampedInteger<std::int64_t>(-two63), int64Min);
    EXPECT_EQ(clampedInteger<std::int64_t>(-2.9), -2);
    EXPECT_EQ(clampedInteger<std::uint64_t>(-5.0), 0u);
    EXPECT_EQ(clampedInteger<std::uint64_t>(1e30), uint64Max);
    EXPECT_EQ(clampedInteger<std::uint8_t>(300.0), 255);
}

TEST(CheckedNumberTest, signedSumsAndDifferencesSaturate)
{
    struct Case {
        const char* label;
        std::int64_t a;
        std::int64_t b;
        std::int64_t sum;
        std::int64_t difference;
    };
    const Case cases[] = {
        {"max and one", int64Max, 1, int64Max, int64Max - 1},
        {"min and minus one", int64Min, -1, int64Min, int64Min + 1},
        {"min and one", int64Min, 1, int64Min + 1, int64Min},
        {"max and minus one", int64Max, -1, int64Max - 1, int64Max},
        {"max and min", int64Max, int64Min, -1, int64Max},
        {"min and max", int64Min, int64Max, -1, int64Min},
        {"zero and min", 0, int64Min, int64Min, int64Max},
        {"minus one and min", -1, int64Min, int64Min, int64Max},
        {"max and max", int64Max, int64Max, int64Max, 0},
        {"ordinary", 5, -7, -2, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(saturatingAdd(c.a, c.b), c.sum);
        EXPECT_EQ(saturatingSubtract(c.a, c.b), c.difference);
    }
    EXPECT_EQ(saturatingSum(std::vector<std::int64_t>{int64Max, 1, 1}), int64Max);
    EXPECT_EQ(saturatingSum(std::vector<std::int64_t>{int64Min, -1}), int64Min);
    EXPECT_EQ(saturatingSum(std::vector<std::int64_t>{}), 0);
    // What lies within the range on the whole is exact, however far the
    // partial sums went beyond it.
    EXPECT_EQ(saturatingSum(std::vector<std::int64_t>{int64Max, int64Max, int64Min}),
              int64Max - 1);
    EXPECT_EQ(saturatingSum(std::vector<std::int64_t>{int64Min, int64Min, int64Max, int64Max}),
              -2);
}

TEST(CheckedNumberTest, unsignedArithmeticAndMagnitudeAtTheLimits)
{
    EXPECT_EQ(saturatingAdd(uint64Max, std::uint64_t{1}), uint64Max);
    EXPECT_EQ(saturatingAdd(uint64Max - 1, std::uint64_t{1}), uint64Max);
    EXPECT_EQ(saturatingMultiply(std::uint64_t{1} << 32, std::uint64_t{1} << 32), uint64Max);
    EXPECT_EQ(saturatingMultiply(std::uint64_t{1} << 31, std::uint64_t{1} << 32),
              std::uint64_t{1} << 63);
    EXPECT_EQ(saturatingMultiply(uint64Max, std::uint64_t{0}), 0u);

    EXPECT_EQ(magnitude(int64Min), std::uint64_t{1} << 63);
    EXPECT_EQ(magnitude(int64Min + 1), std::uint64_t{int64Max});
    EXPECT_EQ(magnitude(int64Max), std::uint64_t{int64Max});
    EXPECT_EQ(magnitude(-1), 1u);
    EXPECT_EQ(magnitude(0), 0u);
}

TEST(CheckedNumberTest, integerCastsCheckOrClampTheRange)
{
    EXPECT_EQ(checkedCast<std::uint32_t>(-1), std::nullopt);
    EXPECT_EQ(checkedCast<std::int32_t>(std::int64_t{1} << 31), std::nullopt);
    EXPECT_EQ(checkedCast<std::int32_t>(-(std::int64_t{1} << 31)),
              std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(checkedCast<std::int64_t>(uint64Max), std::nullopt);
    EXPECT_EQ(checkedCast<std::int64_t>(std::uint64_t{int64Max}), int64Max);

    EXPECT_EQ(clampedCast<std::int32_t>(int64Max), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(clampedCast<std::int32_t>(int64Min), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(clampedCast<std::uint8_t>(-5), 0);
    EXPECT_EQ(clampedCast<std::int64_t>(uint64Max), int64Max);
}

} // namespace
} // namespace korvane::checked_number_test
