#pragma once

// An example location with the verdict its recipe must give on it.

#include "support/EnumText.h"
#include "support/Json.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace korvane {

struct RuleFixture {
    // target: a clean-up target of the recipe; reject: the recipe refuses it;
    // match: one of the recipe's places.
    enum class Expectation { target, reject, match };

    std::string path;
    Expectation expect = Expectation::match;

    bool operator==(const RuleFixture&) const = default;
};

template <> struct EnumRawValues<RuleFixture::Expectation> {
    static constexpr std::array<std::string_view, 3> values{"target", "reject", "match"};
};

template <> struct JsonCodec<RuleFixture> {
    static Json encode(const RuleFixture& value);
    static RuleFixture decode(const JsonDecoder& decoder);
};

} // namespace korvane

template <> struct std::hash<korvane::RuleFixture> {
    std::size_t operator()(const korvane::RuleFixture& value) const noexcept;
};
