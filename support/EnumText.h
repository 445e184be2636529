#pragma once

// Text forms of enumerations without payloads.
//
// An enumeration takes part by specialising EnumRawValues with its cases' text
// forms in declaration order; its cases must be numbered 0, 1, 2, ... in that
// order. The text form is also the JSON form (see Json.h).
//
//   enum class ScanCost { cheap, moderate, expensive };
//   template <> struct EnumRawValues<ScanCost> {
//       static constexpr std::array<std::string_view, 3> values{"cheap", "moderate", "expensive"};
//   };

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace korvane {

template <class E> struct EnumRawValues;

template <class E>
concept RawValueEnum = std::is_enum_v<E> && requires
{
    EnumRawValues<E>::values;
};

template <RawValueEnum E> constexpr std::size_t caseCount()
{
    return EnumRawValues<E>::values.size();
}

// The text form of a case.
template <RawValueEnum E> constexpr std::string_view rawValue(E value)
{
    return EnumRawValues<E>::values[static_cast<std::size_t>(value)];
}

// The case whose text form is exactly `text` (letter case included), or none.
template <RawValueEnum E> constexpr std::optional<E> enumFromRawValue(std::string_view text)
{
    const auto& values = EnumRawValues<E>::values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == text) {
            return static_cast<E>(i);
        }
    }
    return std::nullopt;
}

// Every case in declaration order.
template <RawValueEnum E> constexpr std::array<E, caseCount<E>()> allCases()
{
    std::array<E, caseCount<E>()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        cases[i] = static_cast<E>(i);
    }
    return cases;
}

// Position in declaration order, for enumerations ordered by it.
template <RawValueEnum E> constexpr std::size_t caseIndex(E value)
{
    return static_cast<std::size_t>(value);
}

} // namespace korvane
