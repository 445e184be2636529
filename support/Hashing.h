#pragma once

// Hashing of records field by field, in declaration order, so that equal
// records hash alike (for the std::hash specialisations of records). An absent optional hashes
// differently from every present value, and a list's length takes part so that moving an element
// between two neighbouring lists changes the hash.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace korvane {

inline void hashCombine(std::size_t& seed, std::size_t value)
{
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <class T> std::size_t hashOf(const T& value);
template <class T> std::size_t hashOf(const std::optional<T>& value);
template <class T> std::size_t hashOf(const std::vector<T>& values);

template <class T> std::size_t hashOf(const std::optional<T>& value)
{
    std::size_t seed = value ? 1 : 0;
    if (value) {
        hashCombine(seed, hashOf(*value));
    }
    return seed;
}

template <class T> std::size_t hashOf(const std::vector<T>& values)
{
    std::size_t seed = values.size();
    for (const auto& value : values) {
        hashCombine(seed, hashOf(value));
    }
    return seed;
}

template <class T> std::size_t hashOf(const T& value)
{
    if constexpr (std::is_enum_v<T>) {
        return std::hash<std::underlying_type_t<T>>{}(
            static_cast<std::underlying_type_t<T>>(value));
    } else {
        return std::hash<T>{}(value);
    }
}

template <class... Fields> std::size_t hashFields(const Fields&... fields)
{
    std::size_t seed = 0;
    (hashCombine(seed, hashOf(fields)), ...);
    return seed;
}

} // namespace korvane
