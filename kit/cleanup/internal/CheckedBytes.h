#pragma once

#include "support/CheckedNumber.h"

#include <cmath>
#include <cstdint>
#include <optional>

namespace korvane::internal {

// `amount` units of `unit` bytes as whole bytes, cut toward zero; none when
// the product is not finite, negative, or beyond a signed 64-bit count.
inline std::optional<std::int64_t> checkedBytes(double amount, double unit)
{
    const double product = std::trunc(amount * unit);
    if (!std::isfinite(product) || product < 0) {
        return std::nullopt;
    }
    return exactInteger<std::int64_t>(product);
}

} // namespace korvane::internal
