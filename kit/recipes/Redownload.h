#pragma once

// Whether removing a recipe's data means downloading it again.

#include "support/Json.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

struct Redownload {
    bool required = false;             // required inside the JSON object: {} fails to read
    std::optional<double> estimatedGB; // decimal gigabytes
    std::optional<std::string> note;   // localised by the recipe store

    // estimatedGB × 1,000,000,000, truncated toward zero; absent when it is.
    std::optional<std::int64_t> estimatedBytes() const;

    bool operator==(const Redownload&) const = default;
};

template <> struct JsonCodec<Redownload> {
    static Json encode(const Redownload& value);
    static Redownload decode(const JsonDecoder& decoder);
};

} // namespace korvane

template <> struct std::hash<korvane::Redownload> {
    std::size_t operator()(const korvane::Redownload& value) const noexcept;
};
