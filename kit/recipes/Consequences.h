#pragma once

// What the user loses when a recipe's data is removed.

#include "support/Json.h"

#include <cstddef>
#include <string>
#include <vector>

namespace korvane {

struct Consequences {
    std::vector<std::string> features; // shown to the user; localised by the recipe store
    std::vector<std::string> apps;     // the first names the running app in the in-use reason
    bool rebootRequired = false;
    bool mayReturn = true;
    // Further bundle identifier patterns that must not run during a clean-up;
    // checked before the owner's own.
    std::vector<std::string> quitBundleIDs;

    bool operator==(const Consequences&) const = default;
};

template <> struct JsonCodec<Consequences> {
    static Json encode(const Consequences& value);
    static Consequences decode(const JsonDecoder& decoder);
};

} // namespace korvane

template <> struct std::hash<korvane::Consequences> {
    std::size_t operator()(const korvane::Consequences& value) const noexcept;
};
