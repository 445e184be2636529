#pragma once

// The operating system versions a recipe applies to.

#include "support/Json.h"

#include <cstddef>
#include <optional>
#include <string>

namespace korvane {

struct SupportedVersions {
    std::string macOS = "14.0";                 // earliest version, "major.minor"
    std::optional<std::string> verifiedThrough; // newest version checked against
    std::optional<std::string> apps;            // application versions, carried as text

    bool operator==(const SupportedVersions&) const = default;
};

template <> struct JsonCodec<SupportedVersions> {
    static Json encode(const SupportedVersions& value);
    static SupportedVersions decode(const JsonDecoder& decoder);
};

} // namespace korvane

template <> struct std::hash<korvane::SupportedVersions> {
    std::size_t operator()(const korvane::SupportedVersions& value) const noexcept;
};
