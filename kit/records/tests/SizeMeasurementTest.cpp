/*
 * Checks the arithmetic and the stored form of SizeMeasurement. Tests start mostly from sample(),
 * change the fields in question, then add, subtract or send the value through JSON. Sums stop at
 * the limits of 64 bits and do not wrap, subtraction stops at zero, and the optional cloud bytes
 * and dates keep "absent" apart from zero throughout.
 */
#include "records/SizeMeasurement.h"

#include "ScanRecordTesting.h"

#include <gtest/gtest.h>
#include <limits>

namespace korvane::size_measurement_test {
namespace {

using scantest::errorDecoding;
using scantest::roundTrip;

constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();

// The six counts all differ, so two mixed-up fields cannot cancel out. The optional fields stay
// unset, and 1024 of 4096 gives the clone fraction of 0.25 expected further down.
SizeMeasurement sample()
{
    SizeMeasurement m;
    m.logicalBytes = 1000;
    m.allocatedBytes = 4096;
    m.itemCount = 3;
    m.cloneCandidateBytes = 1024;
    m.hardLinksSkipped = 1;
    m.unreadableCount = 2;
    return m;
}

TEST(SizeMeasurementTest, addSumsCountsAndMergesOptionalFields)
{
    struct Case {
        const char* name;
        std::optional<std::int64_t> receiverCloud, argumentCloud, expectedCloud;
        std::optional<Date> receiverNewest, argumentNewest, expectedNewest;
        std::optional<Date> receiverOldest, argumentOldest, expectedOldest;
    };
    const Date d10{10}, d20{20}, d30{30};
    // For an optional field, one absent side leaves the other's value, and only two absent sides
    // give none: 7 and nothing stay 7, 7 and 5 make 12. Of the dates, the later newest and the
    // earlier oldest win, each independently of the other.
    const Case cases[] = {
        {"nothing optional anywhere", {}, {}, {}, {}, {}, {}, {}, {}, {}},
        {"cloud bytes only in the argument", {}, 5, 5, {}, {}, {}, {}, {}, {}},
        {"cloud bytes only in the receiver stay", 7, {}, 7, {}, {}, {}, {}, {}, {}},
        {"cloud bytes in both add up", 7, 5, 12, {}, {}, {}, {}, {}, {}},
        {"argument without dates keeps the receiver's", {}, {}, {}, d20, {}, d20, d20, {}, d20},
        {"receiver without dates takes the argument's", {}, {}, {}, {}, d20, d20, {}, d10, d10},
        {"an earlier oldest lowers it, a later newest stays",
         {},
         {},
         {},
         d30,
         d20,
         d30,
         d20,
         d10,
         d10},
        {"a later newest raises it, an earlier oldest stays",
         {},
         {},
         {},
         d20,
         d30,
         d30,
         d10,
         d20,
         d10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SizeMeasurement receiver = sample();
        receiver.cloudOnlyBytes = c.receiverCloud;
        receiver.newestModification = c.receiverNewest;
        receiver.oldestModification = c.receiverOldest;
        // Both sides start from the same sample, so the plain counts double in each case, whatever
        // the optional fields do.
        SizeMeasurement argument = sample();
        argument.cloudOnlyBytes = c.argumentCloud;
        argument.newestModification = c.argumentNewest;
        argument.oldestModification = c.argumentOldest;

        receiver.add(argument);

        EXPECT_EQ(receiver.logicalBytes, 2000);
        EXPECT_EQ(receiver.allocatedBytes, 8192);
        EXPECT_EQ(receiver.itemCount, 6);
        EXPECT_EQ(receiver.cloneCandidateBytes, 2048);
        EXPECT_EQ(receiver.hardLinksSkipped, 2);
        EXPECT_EQ(receiver.unreadableCount, 4);
        EXPECT_EQ(receiver.cloudOnlyBytes, c.expectedCloud);
        EXPECT_EQ(receiver.newestModification, c.expectedNewest);
        EXPECT_EQ(receiver.oldestModification, c.expectedOldest);
    }
}

TEST(SizeMeasurementTest, addSaturatesInsteadOfWrapping)
{
    SizeMeasurement big;
    // One below the limit, so that the sum must be clamped even though neither operand is the
    // largest value itself.
    big.logicalBytes = int64Max - 1;
    big.allocatedBytes = int64Max;
    big.itemCount = int64Max;
    big.cloneCandidateBytes = int64Max;
    big.hardLinksSkipped = int64Max;
    big.unreadableCount = int64Max;
    big.cloudOnlyBytes = int64Max;

    SizeMeasurement total = big;
    total.add(big);

    EXPECT_EQ(total.logicalBytes, int64Max);
    EXPECT_EQ(total.allocatedBytes, int64Max);
    EXPECT_EQ(total.itemCount, int64Max);
    EXPECT_EQ(total.cloneCandidateBytes, int64Max);
    EXPECT_EQ(total.hardLinksSkipped, int64Max);
    EXPECT_EQ(total.unreadableCount, int64Max);
    EXPECT_EQ(total.cloudOnlyBytes, int64Max);
}

TEST(SizeMeasurementTest, subtractNeverGoesBelowZeroAndTouchesNothingElse)
{
    struct Case {
        const char* name;
        std::int64_t allocated, logical;
        std::int64_t expectedAllocated, expectedLogical;
    };
    // Each amount is taken off its own field: 4096 - 96 = 4000 and 1000 - 1000 = 0. Subtracting
    // the most negative value means adding 2^63, which exceeds the range, so the result stops at
    // the largest value.
    const Case cases[] = {
        {"part of it", 96, 1000, 4000, 0},
        {"more than it holds", 5000, 5000, 0, 0},
        {"nothing", 0, 0, 4096, 1000},
        {"the most negative amount does not overflow", int64Min, 0, int64Max, 1000},
        {"the largest amount", int64Max, int64Max, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SizeMeasurement m = sample();
        m.subtract(c.allocated, c.logical);
        EXPECT_EQ(m.allocatedBytes, c.expectedAllocated);
        EXPECT_EQ(m.logicalBytes, c.expectedLogical);
        // Only the two byte totals change; the item count and the clone bytes stay as sampled.
        EXPECT_EQ(m.itemCount, 3);
        EXPECT_EQ(m.cloneCandidateBytes, 1024);
    }
}

TEST(SizeMeasurementTest, cloneCandidateFraction)
{
    // With nothing allocated the answer is 0.0; dividing zero by zero would give NaN, which is not
    // even equal to itself.
    EXPECT_EQ(SizeMeasurement::zero().cloneCandidateFraction(), 0.0);
    EXPECT_DOUBLE_EQ(sample().cloneCandidateFraction(), 0.25);
    SizeMeasurement negative = sample();
    // A negative total gives 0.0 as well, not a negative share.
    negative.allocatedBytes = -1;
    EXPECT_EQ(negative.cloneCandidateFraction(), 0.0);
}

TEST(SizeMeasurementTest, zeroHasNoCountsAndNoOptionalFields)
{
    const SizeMeasurement zero = SizeMeasurement::zero();
    EXPECT_EQ(zero, SizeMeasurement{});
    // The whole object is compared, so it also shows that the absent cloud bytes and dates write
    // no keys, not even null ones.
    EXPECT_EQ(toJson(zero),
              Json::parse(R"({"allocatedBytes":0,"cloneCandidateBytes":0,"hardLinksSkipped":0,
                              "itemCount":0,"logicalBytes":0,"unreadableCount":0})"));
}

TEST(SizeMeasurementTest, roundTripsWithAndWithoutOptionalFields)
{
    SizeMeasurement full = sample();
    // Both dates have fractions with an exact binary form, so equality after the round trip is a
    // fair demand. The second lies before 1970 and must keep its sign.
    full.newestModification = Date{1'700'000'000.25};
    full.oldestModification = Date{-86'400.5};
    full.cloudOnlyBytes = 0;
    EXPECT_EQ(roundTrip(full), full);
    EXPECT_EQ(roundTrip(sample()), sample());

    const Json json = toJson(full);
    EXPECT_EQ(json["cloudOnlyBytes"], 0) << "a zero is present, not absent";
    EXPECT_EQ(json["newestModification"], 1'700'000'000.25);
}

TEST(SizeMeasurementTest, decodingRefusesMissingKeysAndBadCounts)
{
    const Json good = toJson(sample());
    struct Case {
        const char* name;
        Json json;
        DecodingError::Kind kind;
        const char* path;
    };
    // The kinds are kept apart: a missing key, a null, a value of the wrong type, and a number
    // that cannot be a count. 1e19 is whole but above the 64-bit limit of about 9.22e18, so it is
    // bad data and must not be clamped, unlike a sum in add().
    const Case cases[] = {
        {"missing itemCount", scantest::without(good, "itemCount"),
         DecodingError::Kind::keyNotFound, "itemCount"},
        {"null allocatedBytes", scantest::with(good, "allocatedBytes", nullptr),
         DecodingError::Kind::valueNotFound, "allocatedBytes"},
        {"negative allocatedBytes", scantest::with(good, "allocatedBytes", -1),
         DecodingError::Kind::dataCorrupted, "allocatedBytes"},
        {"negative cloud-only bytes", scantest::with(good, "cloudOnlyBytes", -5),
         DecodingError::Kind::dataCorrupted, "cloudOnlyBytes"},
        {"fractional count", scantest::with(good, "itemCount", 1.5),
         DecodingError::Kind::dataCorrupted, "itemCount"},
        {"beyond 64 bits", scantest::with(good, "logicalBytes", 1e19),
         DecodingError::Kind::dataCorrupted, "logicalBytes"},
        {"text for a count", scantest::with(good, "logicalBytes", "1"),
         DecodingError::Kind::typeMismatch, "logicalBytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = errorDecoding<SizeMeasurement>(c.json.dump());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, c.kind);
        // The path has to name the offending key, since the kind alone would not tell one count
        // from another.
        EXPECT_EQ(error->codingPath, c.path);
    }
}

} // namespace
} // namespace korvane::size_measurement_test
