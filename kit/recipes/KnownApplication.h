#pragma once

// An application the recipe set knows by name, bundle identifiers and the
// folder names it keeps its data under. All three JSON keys are required.

#include "support/Json.h"

#include <cstddef>
#include <string>
#include <vector>

namespace korvane {

struct KnownApplication {
    std::string name;
    std::vector<std::string> bundleIDs;
    std::vector<std::string> directoryNames; // patterns ("*" and "?"), matched in order

    bool operator==(const KnownApplication&) const = default;
};

template <> struct JsonCodec<KnownApplication> {
    static Json encode(const KnownApplication& value);
    static KnownApplication decode(const JsonDecoder& decoder);
};

} // namespace korvane

template <> struct std::hash<korvane::KnownApplication> {
    std::size_t operator()(const korvane::KnownApplication& value) const noexcept;
};
