#pragma once

// Conversions of numbers read from outside (JSON, property lists, the database,
// tool output) and byte arithmetic that saturates instead of wrapping.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace korvane {

// The integer of type Int equal to `value`, or none when `value` is not finite,
// has a fraction, or lies outside Int's range.
template <std::integral Int> std::optional<Int> exactInteger(double value)
{
    if (!std::isfinite(value) || std::trunc(value) != value) {
        return std::nullopt;
    }
    // The bounds are powers of two (or zero), so they convert to double exactly.
    constexpr double lowest = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double pastHighest =
        2.0 * (static_cast<double>(std::numeric_limits<Int>::max() / 2 + 1));
    if (value < lowest || value >= pastHighest) {
        return std::nullopt;
    }
    return static_cast<Int>(value);
}

// `value` converted to Int, clamped to Int's range; not-a-number gives zero.
template <std::integral Int> Int clampedInteger(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double lowest = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double pastHighest =
        2.0 * (static_cast<double>(std::numeric_limits<Int>::max() / 2 + 1));
    if (value <= lowest) {
        return std::numeric_limits<Int>::min();
    }
    if (value >= pastHighest) {
        return std::numeric_limits<Int>::max();
    }
    return static_cast<Int>(value);
}

// The integer of type To equal to `value`, or none when it does not fit.
template <std::integral To, std::integral From> constexpr std::optional<To> checkedCast(From value)
{
    if (!std::in_range<To>(value)) {
        return std::nullopt;
    }
    return static_cast<To>(value);
}

// `value` clamped into To's range.
template <std::integral To, std::integral From> constexpr To clampedCast(From value)
{
    if (std::cmp_less(value, std::numeric_limits<To>::min())) {
        return std::numeric_limits<To>::min();
    }
    if (std::cmp_greater(value, std::numeric_limits<To>::max())) {
        return std::numeric_limits<To>::max();
    }
    return static_cast<To>(value);
}

// Sums and differences of byte counts that stop at the type's limits.
constexpr std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t result = 0;
    if (__builtin_add_overflow(a, b, &result)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return result;
}

constexpr std::int64_t saturatingSubtract(std::int64_t a, std::int64_t b)
{
    std::int64_t result = 0;
    if (__builtin_sub_overflow(a, b, &result)) {
        return b < 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return result;
}

constexpr std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t result = 0;
    if (__builtin_add_overflow(a, b, &result)) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return result;
}

constexpr std::uint64_t saturatingMultiply(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t result = 0;
    if (__builtin_mul_overflow(a, b, &result)) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return result;
}

// The magnitude of a signed count; the most negative value has a magnitude one
// larger than the largest positive one, which fits in 64 unsigned bits.
constexpr std::uint64_t magnitude(std::int64_t value)
{
    return value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                     : static_cast<std::uint64_t>(value);
}

// Sum of a range of signed counts: the exact sum when it fits in 64 bits,
// else the limit on its side. A run of large values does not stop at a limit
// that later values of the other sign would have come back from: {max, max,
// min} gives max - 1, not -1.
template <class Range> constexpr std::int64_t saturatingSum(const Range& values)
{
    // The sum is low + wraps × 2^64: `low` wraps around, `wraps` counts how
    // often and which way.
    std::int64_t low = 0;
    std::int64_t wraps = 0;
    for (std::int64_t value : values) {
        if (__builtin_add_overflow(low, value, &low)) {
            wraps += value > 0 ? 1 : -1;
        }
    }
    if (wraps > 0) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (wraps < 0) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return low;
}

} // namespace korvane
