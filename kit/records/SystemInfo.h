#pragma once

#include "support/Json.h"

#include <optional>
#include <string>

namespace korvane {

// The system's version and processor.
struct SystemInfo {
    std::string osVersion; // such as 15.1 or 15.1.1
    std::string osBuild;
    int majorVersion = 0;
    int minorVersion = 0;
    std::optional<bool> isAppleSilicon; // absent when the reading gave no answer

    // "macOS " followed by osVersion.
    std::string displayVersion() const;

    bool operator==(const SystemInfo&) const = default;
};

// "osVersion", "osBuild", "majorVersion", "minorVersion" required;
// "isAppleSilicon" omitted when absent.
template <> struct JsonCodec<SystemInfo> {
    static Json encode(const SystemInfo& value);
    static SystemInfo decode(const JsonDecoder& decoder);
};

} // namespace korvane
