#pragma once

// Sizes written in recipes are decimal megabytes or gigabytes. Their byte
// values are whole numbers of 64 bits, truncated toward zero.

#include "support/CheckedNumber.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace korvane::detail {

inline constexpr double bytesPerMegabyte = 1'000'000.0;
inline constexpr double bytesPerGigabyte = 1'000'000'000.0;

// True when `amount` units is a size the system can hold: finite, not
// negative, and its byte value fits in 64 signed bits.
inline bool isRepresentableSize(double amount, double unit)
{
    return std::isfinite(amount) && amount >= 0 &&
           exactInteger<std::int64_t>(std::trunc(amount * unit)).has_value();
}

// The byte value of `amount` units, truncated toward zero. Total: a value the
// recipe checks refuse (negative, too large, not finite) is clamped into range
// instead of converted with undefined behaviour.
inline std::int64_t decimalBytes(double amount, double unit)
{
    return clampedInteger<std::int64_t>(std::trunc(amount * unit));
}

} // namespace korvane::detail
