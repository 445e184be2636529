#pragma once

#include "support/Json.h"

#include <optional>
#include <string>

namespace korvane {

// The system's version and processor.
//
// Recipes, the availability of on-device models and the guides compare macOS
// releases. A system that names a distribution is not macOS: it has no macOS
// release (majorVersion and minorVersion stay 0), meets every recipe minimum,
// and shows the distribution's name and version to the user.
struct SystemInfo {
    std::string osVersion; // macOS: such as 15.1 or 15.1.1; else the distribution's ("12")
    std::string osBuild;
    int majorVersion = 0; // the macOS release; 0 without one
    int minorVersion = 0;
    std::optional<bool> isAppleSilicon; // absent when the reading gave no answer
    // The distribution's name ("Debian GNU/Linux") on a system other than
    // macOS; none on macOS.
    std::optional<std::string> distributionName;

    bool hasMacOSVersion() const { return !distributionName.has_value(); }

    // "macOS 15.1"; elsewhere the distribution's name and version
    // ("Debian GNU/Linux 12", the name alone without a version).
    std::string displayVersion() const;

    bool operator==(const SystemInfo&) const = default;
};

// "osVersion", "osBuild", "majorVersion", "minorVersion" required;
// "isAppleSilicon" and "distributionName" omitted when absent.
template <> struct JsonCodec<SystemInfo> {
    static Json encode(const SystemInfo& value);
    static SystemInfo decode(const JsonDecoder& decoder);
};

} // namespace korvane
