#pragma once

// A universally unique identifier: the identity of receipts, operations,
// alerts, watches and the other records the history keeps.
//
// Its text form is the standard one: 32 hexadecimal digits in groups of 8, 4,
// 4, 4 and 12 joined by hyphens. It is always written in upper case; reading
// accepts either case, so identifiers written by other tools still match.

#include "support/Json.h"

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    // A fresh random (version 4) identifier from the kernel's random source.
    static Uuid random();

    // The identifier written as `text` (36 characters, hyphens in place, hex
    // digits of either case), or none for any other text.
    static std::optional<Uuid> fromText(std::string_view text);

    // The upper-case text form, e.g. "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
    std::string text() const;

    auto operator<=>(const Uuid&) const = default;
};

template <> struct JsonCodec<Uuid> {
    static Json encode(const Uuid& value) { return value.text(); }
    // Fails with typeMismatch for a non-text value and dataCorrupted for a text
    // that is not a UUID.
    static Uuid decode(const JsonDecoder& decoder);
};

} // namespace korvane

template <> struct std::hash<korvane::Uuid> {
    std::size_t operator()(const korvane::Uuid& uuid) const noexcept;
};
