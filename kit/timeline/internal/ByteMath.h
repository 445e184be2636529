#pragma once

// Signed byte arithmetic of the timeline's computations. Stored sizes are read
// from outside and may lie anywhere in the 64-bit range, so every step here
// stays defined: signs are taken apart, magnitudes live in unsigned 64 bits and
// results that leave the range stop at its limits.

#include "support/CheckedNumber.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace korvane::internal {

// -1, 0 or 1.
constexpr int signOf(std::int64_t value)
{
    return (value > 0) - (value < 0);
}

// -value; the most negative count gives the largest positive one.
constexpr std::int64_t negated(std::int64_t value)
{
    return value == std::numeric_limits<std::int64_t>::min()
               ? std::numeric_limits<std::int64_t>::max()
               : -value;
}

// `value` with the sign of `sign` applied (sign -1, 0 or 1).
constexpr std::int64_t timesSign(int sign, std::int64_t value)
{
    return sign > 0 ? value : sign < 0 ? negated(value) : 0;
}

// A magnitude back as a signed count, stopping at the largest one.
constexpr std::int64_t clampedMagnitude(std::uint64_t magnitude)
{
    return clampedCast<std::int64_t>(magnitude);
}

// |a| + b in unsigned 64 bits, saturating.
constexpr std::uint64_t magnitudePlus(std::int64_t a, std::uint64_t b)
{
    return saturatingAdd(magnitude(a), b);
}

// A computed share in bytes: rounded to the nearest whole number, halves away
// from zero, and kept within the 64-bit range.
inline std::int64_t roundedBytes(double value)
{
    return clampedInteger<std::int64_t>(std::round(value));
}

} // namespace korvane::internal
